#pragma once
// Writes a whole data file from an IssueContent:
//
//   0     "DV3"
//   3     the directory: counts = the content's table sizes, totalSize = the
//         sum of the exploded entries, each loaded record's offset = where
//         its stream lies in this file (records beyond the counts keep the
//         content's offsets), reserved bytes and text columns as given
//   1753  the font
//   5849  the imploded entries back to back in loading order: sprite bank,
//         pictures 1.., galleries 1.., texts 1..; each with its own
//         ImplodeOptions
//
// Exploded entries are laid out as IssueEntries.h says (sprite index and
// run-length data, the 41312-byte gallery record, text tags and page marks).
//
// BuildOptions adds the hooks that tests and the toolkit need for files the
// content model cannot express: an entry's exploded bytes or its whole
// compressed stream given as they are, another magic, a patch of the
// finished directory (counts, totalSize, offsets), and a cut of the file.
//
// Content that does not fit the format throws std::invalid_argument, naming
// the entry and what does not fit.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/IssueContent.h"
#include "format/DataDirectory.h"
#include "format/SpriteIndex.h"

namespace dovrel::authoring {

enum class EntryKind : uint8_t { kSpriteBank, kPicture, kGallery, kText };

// An entry of the file: the sprite bank (number unused) or record `number`
// (1-based) of a table.
struct EntryId {
  EntryKind kind = EntryKind::kSpriteBank;
  int number = 0;
  auto operator<=>(const EntryId&) const =
      default;  // NOLINT(modernize-use-nullptr): a clang-tidy 14 misreading of <=>
};

inline constexpr EntryId kSpriteBankEntry{EntryKind::kSpriteBank, 0};
inline EntryId PictureEntry(int n) {
  return {EntryKind::kPicture, n};
}
inline EntryId GalleryEntry(int n) {
  return {EntryKind::kGallery, n};
}
inline EntryId TextEntryId(int n) {
  return {EntryKind::kText, n};
}

// "picture 3", "the sprite bank", ...
std::string EntryName(EntryId id);

// An entry's compressed stream written as it is (it may be damaged);
// `explodedSize` is what it adds to totalSize.
struct RawStream {
  std::vector<uint8_t> bytes;
  uint32_t explodedSize = 0;
};

struct BuildOptions {
  // These bytes instead of the content's own build of the entry, imploded
  // with the entry's options (the toolkit's keep files; entries of sizes
  // and shapes the content model has no words for).
  std::map<EntryId, std::vector<uint8_t>> exploded;
  // This stream instead of the imploded entry.
  std::map<EntryId, RawStream> streams;
  std::array<char, format::kMagicSize> magic = {'D', 'V', '3'};
  // Called with the finished directory just before it is written.
  std::function<void(format::DataDirectory&)> patchDirectory;
  // Cut the file after this many bytes.
  std::optional<size_t> truncateTo;
  // How hard every entry's encoder searches.
  ImplodeEffort effort = ImplodeEffort::kFast;
};

struct BuiltEntry {
  EntryId id;
  uint32_t fileOffset = 0;        // where its stream starts
  uint32_t streamSize = 0;        // bytes of the stream
  std::vector<uint8_t> exploded;  // what the loader should make of it (empty for a raw stream)
};

struct BuiltIssue {
  std::vector<uint8_t> file;
  format::DataDirectory directory;  // as written, after patchDirectory
  format::SpriteIndex sprites;  // the bank's index as written (offsets from byte 202); zero for a raw stream
  std::vector<BuiltEntry> entries;  // in loading order
};

// Throws std::invalid_argument for content that does not fit, or a hook
// that names an entry the content does not have.
BuiltIssue BuildIssue(const IssueContent& content, const BuildOptions& options = {});

// Just the file's bytes.
inline std::vector<uint8_t> BuildDataFile(const IssueContent& content, const BuildOptions& options = {}) {
  return BuildIssue(content, options).file;
}

}  // namespace dovrel::authoring
