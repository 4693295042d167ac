#pragma once
// Single entries of a data file, exploded: content to bytes (what the
// builder implodes) and bytes back to content (for the toolkit's unpack and
// check; the viewer's screens read the store themselves).
//
// Writers throw std::invalid_argument, naming what does not fit the format.
// Readers throw EntryParseError when the bytes cannot be read as content;
// they read nothing outside the span they are given. A reader keeps what
// the viewer shows; bytes without meaning (line bytes after a length, tags,
// pages beyond a gallery's count, a text's terminator block) are not kept,
// so a foreign entry may come back as different bytes (the toolkit keeps
// such entries in keep files).
//
// Exploded layouts:
//   picture      768-byte palette, 480 rows of 640 pixels: 307968 bytes
//   sprite bank  the 202-byte SpriteIndex, then the sprites' run-length data
//                back to back, sprite 1 first
//   gallery      format/Gallery.h
//   text         format/TextBlock.h: the page header, then blocks ending with
//                a terminator block (slot 0 empty)

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/IssueContent.h"
#include "format/Gallery.h"
#include "format/SpriteIndex.h"
#include "format/TextBlock.h"

namespace dovrel::authoring {

struct EntryParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kPictureEntrySize = kPaletteBytes + kPicturePixels;  // 307968

std::vector<uint8_t> PictureBytes(const Picture& picture);
// Reads the first 307968 bytes.
Picture ParsePicture(std::span<const uint8_t> bytes);

struct BuiltSpriteBank {
  std::vector<uint8_t> bytes;  // index and data
  format::SpriteIndex index;   // as written: offsets from byte 202
};
// Run-length codes every sprite (by its `transparent` flag) and lays them
// out back to back after the index. A sprite whose data would not fit the
// index's 16-bit packedSize is refused; whether the viewer's drawer can take
// it (15767 bytes for a band frame, 10767 for a transparent sprite) is for
// the checker to say.
BuiltSpriteBank BuildSpriteBank(const std::array<Sprite, kIssueSprites>& sprites, uint16_t unnamed);

struct ParsedSpriteBank {
  std::array<Sprite, kIssueSprites> sprites = DefaultSprites();
  uint16_t unnamed = 0;
};
// Decodes each sprite from its offset, packedSize bytes, in its pixel order
// (a run continuing into the next row fills it, as the band drawer does);
// `transparent` follows the sprite's number.
ParsedSpriteBank ParseSpriteBank(std::span<const uint8_t> bytes);

std::vector<uint8_t> GalleryBytes(const Gallery& gallery);
// Reads the first 41312 bytes: min(pageCount, 30) pages; each page's lines
// are its slots up to the last non-empty one (length bytes above 85 read as
// 85), and lineCount is set where the stored count differs from that.
Gallery ParseGallery(std::span<const uint8_t> bytes);

// Block tags 1, 2, 3, ... in reading order (the terminator included), each
// block's next = the following block's tag (the terminator's 0), mark k =
// the tag of the first block of page k (0 for missing pages); unused slot
// bytes are 0.
std::vector<uint8_t> TextEntryBytes(const TextEntry& text);
// Reads blocks up to the terminator and finds the pages as the viewer does
// (a block follows a page break when the previous block's stored next is
// non-zero and equals one of marks 1..pageCount). Each paragraph keeps its
// slots up to the last non-empty one.
TextEntry ParseTextEntry(std::span<const uint8_t> bytes);

}  // namespace dovrel::authoring
