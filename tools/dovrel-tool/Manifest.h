#pragma once
// The manifest of an issue source, issue.txt (docs/issue-format.md):
// sections "[issue]", "[sprites]", "[sprite N]", "[picture N]",
// "[gallery N]", "[text N]" of "key = value" lines. It holds what the data
// file holds besides the entries' content: the counts, the text columns,
// every directory record's reserved bytes, the sprite index's unnamed word,
// each entry's implode options, and keep files for exact round trips.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Diagnostics.h"
#include "authoring/Implode.h"
#include "authoring/IssueContent.h"
#include "format/DataDirectory.h"

namespace dovrel::tool {

inline constexpr const char* kManifestName = "issue.txt";
inline constexpr int kFormatVersion = 1;

// A directory record and, for a loaded one, the entry it names.
struct RecordSettings {
  std::string file;                   // source file, relative to the folder
  authoring::ImplodeOptions implode;  // literal coding and dictionary size
  std::array<uint8_t, 8> reserved{};
  std::optional<uint32_t> offset;  // only for a record beyond its count: its file offset, kept
  std::string keep;                // keep file, relative to the folder; empty if none
  uint32_t keepCrc = 0;            // CRC-32 of pack's own build when the keep file was written
  int line = 0;                    // the section's manifest line, 0 if it has none
};

struct SpriteSettings {
  std::string file;        // PNG, relative to the folder (ignored for an empty sprite)
  bool empty = false;      // width 0: no pixels, no PNG
  uint32_t emptyRows = 1;  // lastRow + 1 of an empty sprite
  int line = 0;
};

struct Manifest {
  uint32_t pictureCount = 0;
  uint32_t galleryCount = 0;
  uint32_t textCount = 0;
  std::optional<uint32_t> totalSize;  // nullopt: "auto", the sum of the exploded entries
  std::string font = "font.png";
  uint16_t unnamed = 0;
  RecordSettings spriteBank;
  std::array<SpriteSettings, authoring::kIssueSprites> sprites;
  std::array<RecordSettings, format::kPictureCapacity> pictures;
  std::array<RecordSettings, format::kGalleryCapacity> galleries;
  std::array<RecordSettings, format::kTextCapacity> texts;
  std::array<uint16_t, format::kTextCapacity> textLeft{};
  std::array<uint16_t, format::kTextCapacity> textTop{};
  int countsLine = 0;  // line of "[issue]"

  Manifest();  // default file names
};

// Default source file names.
std::string PictureFile(int n);
std::string SpriteFile(int n);
std::string GalleryFile(int n);
std::string TextFile(int n);

// Reads issue.txt; problems go into the report at their lines.
Manifest ReadManifest(std::string_view text, const std::string& file, Report& report);
std::string WriteManifest(const Manifest& manifest);

std::string ImplodeText(const authoring::ImplodeOptions& options);

}  // namespace dovrel::tool
