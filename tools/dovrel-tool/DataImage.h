#pragma once
// A data file read the way the loader reads it, but entry by entry and
// without ever giving up: the head, the directory, the font, and every
// loaded entry exploded on its own with its status, so that check and
// unpack can say which entry is damaged and still use the others.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "authoring/Implode.h"
#include "authoring/IssueBuilder.h"
#include "format/DataDirectory.h"
#include "store/Explode.h"

namespace dovrel::tool {

// The viewer's store is at most 65535 KB: no file it can load explodes to
// more, so all entries together keep at most this much, and decoding stops
// once it is passed (such a file is damaged for the viewer too).
inline constexpr size_t kMaxKeptBytes = size_t{65535} * 1024;

struct EntryImage {
  authoring::EntryId id;
  uint32_t fileOffset = 0;
  std::vector<uint8_t> exploded;  // as far as decoding went, within kMaxKeptBytes for the file
  uint64_t explodedSize = 0;      // the bytes the stream decoded to (up to where decoding stopped)
  store::ExplodeStatus status = store::ExplodeStatus::kOk;
  std::optional<authoring::ImplodeOptions> implode;  // from the stream's two header bytes, when valid
  uint32_t streamBytes = 0;  // bytes the decoder consumed (an upper bound: it reads ahead)
  bool cutAtStore = false;   // kTruncated because all entries together passed kMaxKeptBytes

  // Decoded to its end-of-stream code; the content of other entries is not
  // checked, their damage being the one problem to fix.
  [[nodiscard]] bool Ok() const { return status == store::ExplodeStatus::kOk; }
};

struct DataImage {
  size_t fileSize = 0;
  bool headComplete = false;  // the file holds magic, directory and font
  std::array<char, format::kMagicSize> magic{};
  format::DataDirectory directory;  // as in the file (file offsets)
  std::array<uint8_t, format::kRawFontSize> font{};
  std::vector<EntryImage> entries;  // loading order; none of a table whose count passes its capacity

  [[nodiscard]] const EntryImage* Find(authoring::EntryId id) const;
  [[nodiscard]] bool MagicOk() const { return magic == std::array<char, 3>{'D', 'V', '3'}; }
  [[nodiscard]] uint64_t ExplodedTotal() const;
};

// Reads a whole file's bytes; entries are read only when the head is complete.
DataImage ReadDataImage(std::span<const uint8_t> file);

}  // namespace dovrel::tool
