/*
 * Turns single entries of an issue into their exploded bytes and reads such bytes back. The
 * writers check sizes before they copy or narrow a value, so an oversized line or count is refused
 * instead of cut. They start from zeroed buffers or append in order, and collect page marks and
 * sprite offsets while they walk the content. The readers check that the bytes reach far enough,
 * clamp stored counts and lengths to the format's limits, and rebuild the content from what the
 * slots hold. Nothing is shared between calls, and the ImplodeOptions of a parsed entry stay at
 * their defaults because exploded bytes do not carry them.
 */
#include "authoring/IssueEntries.h"

#include <algorithm>
#include <limits>

#include "authoring/SpriteRle.h"
#include "format/LittleEndian.h"
#include "format/SpriteIndex.h"

namespace dovrel::authoring {

namespace {

// The index stores lastRow, which is rows - 1, in 16 bits: 65536 rows become 65535, the largest
// value that fits.
constexpr uint32_t kMaxSpriteRows = 65536;

std::string Number(size_t n) {
  return std::to_string(n);
}

// Writes a length byte and then the characters. It checks nothing itself: the caller must have
// compared the line with the slot's capacity, or the copy would run into the next slot. Bytes
// after the line keep the zeros of the fresh buffer.
void PutSlot(std::span<uint8_t> bytes, size_t at, const std::string& line) {
  bytes[at] = static_cast<uint8_t>(line.size());
  std::copy(line.begin(), line.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

// Reads a slot written as length byte plus characters. The length is clamped because foreign bytes
// may hold any value: a stored 200 with maxLength 85 gives 85 characters. The caller must make
// sure that the whole slot lies inside the span.
std::string GetSlot(std::span<const uint8_t> bytes, size_t at, size_t maxLength) {
  const size_t length = std::min<size_t>(bytes[at], maxLength);
  return {reinterpret_cast<const char*>(bytes.data() + at + 1), length};
}

}  // namespace

std::vector<uint8_t> PictureBytes(const Picture& picture) {
  // The palette is an array of fixed size, but pixels is a vector that a caller can resize, so
  // only its size needs a check.
  if (picture.pixels.size() != kPicturePixels) {
    throw std::invalid_argument("a picture has " + Number(picture.pixels.size()) +
                                " pixels instead of 640 × 480");
  }
  std::vector<uint8_t> bytes(picture.palette.begin(), picture.palette.end());
  bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  return bytes;
}

Picture ParsePicture(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPictureEntrySize) {
    throw EntryParseError("a picture entry has " + Number(bytes.size()) + " bytes, fewer than its " +
                          Number(kPictureEntrySize));
  }
  Picture picture;
  std::copy_n(bytes.begin(), kPaletteBytes, picture.palette.begin());
  // The default Picture already has room for all its pixels, so the copy needs no resize.
  std::copy_n(bytes.begin() + kPaletteBytes, kPicturePixels, picture.pixels.begin());
  return picture;
}

// Codes the sprites in order into one data block and fills the index on the way. The index goes in
// front only at the end, when every offset and size is known; this works because offsets count
// from the start of the data and not of the bank. If sprite 1 codes to 100 bytes, sprite 2 gets
// offset 100 and lies at byte 302 of the bank.
BuiltSpriteBank BuildSpriteBank(const std::array<Sprite, kIssueSprites>& sprites, uint16_t unnamed) {
  BuiltSpriteBank bank;
  bank.index.unnamed = unnamed;
  std::vector<uint8_t> data;
  for (size_t s = 0; s < sprites.size(); ++s) {
    const Sprite& sprite = sprites[s];
    const std::string name = "sprite " + Number(s + 1);
    if (sprite.rows > kMaxSpriteRows) {
      throw std::invalid_argument(name + " has " + Number(sprite.rows) +
                                  " rows; lastRow holds at most 65536");
    }
    // A sprite of width 0 must have no pixels, whatever its rows say.
    if (sprite.pixels.size() != static_cast<size_t>(sprite.width) * sprite.rows) {
      throw std::invalid_argument(name + " has " + Number(sprite.pixels.size()) + " pixels, not width " +
                                  Number(sprite.width) + " × rows " + Number(sprite.rows));
    }
    const std::vector<uint8_t> coded = EncodeSpriteRle(
        sprite.pixels, sprite.width, sprite.transparent ? SpriteKind::kTransparent : SpriteKind::kBandFrame);
    // Must come before the cast to 16 bits below, which would silently store 65536 as 0.
    if (coded.size() > std::numeric_limits<uint16_t>::max()) {
      throw std::invalid_argument(name + " codes to " + Number(coded.size()) +
                                  " bytes; packedSize holds at most 65535 (use fewer colour changes)");
    }
    // Taken before this sprite's bytes are appended, so it is the sum of the sizes of the sprites
    // before it. Twenty sprites of at most 65535 bytes stay far below the 32-bit limit.
    bank.index.spriteOffset[s] = static_cast<uint32_t>(data.size());
    bank.index.packedSize[s] = static_cast<uint16_t>(coded.size());
    bank.index.spriteWidth[s] = sprite.width;
    // Rows 0 needs its own case: 0 - 1 would wrap and be stored as 65535. Rows 0 and rows 1 both
    // give lastRow 0.
    bank.index.lastRow[s] = static_cast<uint16_t>(sprite.rows == 0 ? 0 : sprite.rows - 1);
    data.insert(data.end(), coded.begin(), coded.end());
  }
  const auto index = format::SerializeSpriteIndex(bank.index);
  bank.bytes.assign(index.begin(), index.end());
  bank.bytes.insert(bank.bytes.end(), data.begin(), data.end());
  return bank;
}

// Each sprite is found through its own offset, so the data may lie in another order or with gaps.
// The `transparent` flags are not read from the bytes; they stay as DefaultSprites() set them.
ParsedSpriteBank ParseSpriteBank(std::span<const uint8_t> bytes) {
  if (bytes.size() < format::kSpriteIndexSize) {
    throw EntryParseError("the sprite bank has " + Number(bytes.size()) +
                          " bytes, fewer than its 202-byte index");
  }
  const format::SpriteIndex index = format::ParseSpriteIndex(bytes.first<format::kSpriteIndexSize>());
  ParsedSpriteBank bank;
  bank.unnamed = index.unnamed;
  for (size_t s = 0; s < bank.sprites.size(); ++s) {
    Sprite& sprite = bank.sprites[s];
    const std::string name = "sprite " + Number(s + 1);
    sprite.width = index.spriteWidth[s];
    // Widened before adding, so that lastRow 65535 gives 65536 rows and not 0.
    sprite.rows = uint32_t{index.lastRow[s]} + 1;
    // Handled before the range check, so an empty sprite's offset and packedSize may hold
    // anything.
    if (sprite.width == 0) {
      // An empty sprite's lastRow 0 reads as the model's default, rows 0.
      sprite.rows = index.lastRow[s] == 0 ? 0 : sprite.rows;
      continue;
    }
    // The sum is made in 64 bits because an offset near the 32-bit limit would otherwise wrap
    // round and pass the check against the bank's size.
    const uint64_t start = uint64_t{format::kSpriteIndexSize} + index.spriteOffset[s];
    const uint64_t end = start + index.packedSize[s];
    if (end > bytes.size()) {
      throw EntryParseError(name + "'s data (" + Number(index.packedSize[s]) + " bytes from offset " +
                            Number(index.spriteOffset[s]) + ") reaches past the end of the sprite bank");
    }
    DecodedSprite decoded = DecodeSpriteRle(bytes.subspan(static_cast<size_t>(start), index.packedSize[s]),
                                            sprite.width, sprite.rows, SpriteKind::kBandFrame);
    if (decoded.error == SpriteRleError::kTruncated) {
      throw EntryParseError(name + "'s data ends before its last row");
    }
    if (decoded.error == SpriteRleError::kZeroRun) {
      throw EntryParseError(name + "'s data holds a run of length 0 (byte C0h)");
    }
    sprite.pixels = std::move(decoded.pixels);
  }
  return bank;
}

// The record always has its full size. Pages and lines that the content lacks keep length bytes of
// 0, which ParseGallery reads as empty.
std::vector<uint8_t> GalleryBytes(const Gallery& gallery) {
  if (gallery.pages.size() > format::kGalleryPages) {
    throw std::invalid_argument("a gallery has " + Number(gallery.pages.size()) + " pages; at most 30 fit");
  }
  std::vector<uint8_t> bytes(format::kGallerySize, 0);
  format::WriteU16(bytes, 0, static_cast<uint16_t>(gallery.pages.size()));
  for (size_t p = 1; p <= gallery.pages.size(); ++p) {
    const GalleryPage& page = gallery.pages[p - 1];
    if (page.lines.size() > format::kGalleryLinesPerPage) {
      throw std::invalid_argument("page " + Number(p) + " of a gallery has " + Number(page.lines.size()) +
                                  " lines; at most 16 fit");
    }
    // A lineCount given by the content changes only this stored byte; the slots below are still
    // filled from lines.
    bytes[format::kGalleryLineCountsAt + p - 1] =
        page.lineCount.value_or(static_cast<uint8_t>(page.lines.size()));
    for (size_t i = 1; i <= page.lines.size(); ++i) {
      const std::string& line = page.lines[i - 1];
      if (line.size() > format::kGalleryLineLength) {
        throw std::invalid_argument("line " + Number(i) + " of page " + Number(p) + " of a gallery has " +
                                    Number(line.size()) + " characters; at most 85 fit");
      }
      PutSlot(bytes, format::GalleryLineAt(static_cast<uint32_t>(i), static_cast<uint32_t>(p)), line);
    }
  }
  return bytes;
}

Gallery ParseGallery(std::span<const uint8_t> bytes) {
  if (bytes.size() < format::kGallerySize) {
    throw EntryParseError("a gallery entry has " + Number(bytes.size()) + " bytes, fewer than its 41312");
  }
  Gallery gallery;
  // A stored count of 40 is read as 30, which keeps every page access inside the record checked
  // above.
  const size_t pageCount = std::min<size_t>(format::ReadU16(bytes, 0), format::kGalleryPages);
  gallery.pages.resize(pageCount);
  for (size_t p = 1; p <= pageCount; ++p) {
    GalleryPage& page = gallery.pages[p - 1];
    size_t last = 0;
    // All slots are scanned instead of stopping at the first empty one, so that blank lines
    // between others survive: slots "A", "", "B" give last = 3 and three lines.
    for (size_t i = 1; i <= format::kGalleryLinesPerPage; ++i) {
      if (bytes[format::GalleryLineAt(static_cast<uint32_t>(i), static_cast<uint32_t>(p))] != 0) {
        last = i;
      }
    }
    for (size_t i = 1; i <= last; ++i) {
      page.lines.push_back(GetSlot(bytes,
                                   format::GalleryLineAt(static_cast<uint32_t>(i), static_cast<uint32_t>(p)),
                                   format::kGalleryLineLength));
    }
    const uint8_t stored = bytes[format::kGalleryLineCountsAt + p - 1];
    // Keeps the stored count when the slots do not explain it. Lines "A" and "" are written with
    // count 2, come back as one line with lineCount 2, and so give the same bytes when written
    // again.
    if (stored != page.lines.size()) {
      page.lineCount = stored;
    }
  }
  return gallery;
}

// Lays out the header and one block per paragraph, plus a last block left all zero, whose empty
// slot 0 is the terminator. A text without paragraphs still gets page count 1, mark 1 and that one
// block.
std::vector<uint8_t> TextEntryBytes(const TextEntry& text) {
  const size_t blocks = text.paragraphs.size() + 1;  // and the terminator
  if (blocks > std::numeric_limits<uint32_t>::max()) {
    throw std::invalid_argument("a text entry has too many paragraphs for its 32-bit tags");
  }
  std::vector<uint8_t> bytes(format::kPageHeaderSize + format::kTextBlockSize * blocks, 0);
  std::vector<uint32_t> marks = {1};  // page 1 opens with block 1
  for (size_t b = 0; b < text.paragraphs.size(); ++b) {
    const Paragraph& paragraph = text.paragraphs[b];
    const std::string name = "paragraph " + Number(b + 1) + " of a text entry";
    // The reader stops at the first block with an empty slot 0, so such a paragraph would hide
    // itself and all that follow.
    if (paragraph.lines.empty() || paragraph.lines[0].empty()) {
      throw std::invalid_argument(name + " has an empty first line, which would end the entry");
    }
    if (paragraph.lines.size() > format::kLineSlots) {
      throw std::invalid_argument(name + " has " + Number(paragraph.lines.size()) + " lines; at most 12 fit");
    }
    // Paragraph 1 is skipped because its mark is already there. With newPage on paragraph 4 alone,
    // marks becomes 1, 4 and the page count 2.
    if (b > 0 && paragraph.newPage) {
      marks.push_back(static_cast<uint32_t>(b + 1));
    }
    const size_t block = format::kPageHeaderSize + format::kTextBlockSize * b;
    for (size_t s = 0; s < paragraph.lines.size(); ++s) {
      if (paragraph.lines[s].size() > format::kTextLineLength) {
        throw std::invalid_argument("line " + Number(s) + " of " + name + " has " +
                                    Number(paragraph.lines[s].size()) + " characters; at most 80 fit");
      }
      PutSlot(bytes, block + format::kLineSlotSize * s, paragraph.lines[s]);
    }
    for (size_t k = 0; k < format::kLinkWords; ++k) {
      format::WriteU16(bytes, block + format::kLinksOffset + 2 * k, paragraph.links[k]);
    }
  }
  // Checked before the marks are written: a fifth one would land past the header, in the first
  // block.
  if (marks.size() > format::kMaxTextPages) {
    throw std::invalid_argument("a text entry has " + Number(marks.size()) + " pages; at most 4 fit");
  }
  format::WriteU16(bytes, 0, static_cast<uint16_t>(marks.size()));
  for (size_t k = 0; k < marks.size(); ++k) {
    format::WriteU32(bytes, format::kPageMarksAt + 4 * k, marks[k]);
  }
  // Block b has tag b + 1; its next names the following block, the
  // terminator's nothing.
  for (size_t b = 0; b + 1 < blocks; ++b) {
    format::WriteU32(bytes, format::kPageHeaderSize + format::kTextBlockSize * b + format::kNextOffset,
                     static_cast<uint32_t>(b + 2));
  }
  return bytes;
}

// Walks the blocks by position, one block size at a time; the next links serve only to find page
// breaks and are not followed.
TextEntry ParseTextEntry(std::span<const uint8_t> bytes) {
  if (bytes.size() < format::kPageHeaderSize) {
    throw EntryParseError("a text entry has " + Number(bytes.size()) +
                          " bytes, fewer than its 18-byte header");
  }
  const size_t pageCount = std::min<size_t>(format::ReadU16(bytes, 0), format::kMaxTextPages);
  std::array<uint32_t, format::kMaxTextPages> marks{};
  for (size_t k = 0; k < format::kMaxTextPages; ++k) {
    marks[k] = format::ReadU32(bytes, format::kPageMarksAt + 4 * k);
  }
  TextEntry text;
  uint32_t previousNext = 0;
  for (size_t block = format::kPageHeaderSize;; block += format::kTextBlockSize) {
    // The subtraction cannot wrap: the header check covers the first block position, and a later
    // one is reached only after a whole block was found there. The terminator too must be
    // complete, not just its first byte.
    if (bytes.size() - block < format::kTextBlockSize) {
      throw EntryParseError("a text entry ends after " + Number(text.paragraphs.size()) +
                            " blocks, before its terminator block");
    }
    if (bytes[block] == 0) {
      break;
    }
    Paragraph paragraph;
    // Slot 0 is known to be non-empty here, so last = 0 already stands for one line.
    size_t last = 0;
    for (size_t s = 0; s < format::kLineSlots; ++s) {
      if (bytes[block + format::kLineSlotSize * s] != 0) {
        last = s;
      }
    }
    for (size_t s = 0; s <= last; ++s) {
      paragraph.lines.push_back(GetSlot(bytes, block + format::kLineSlotSize * s, format::kTextLineLength));
    }
    for (size_t k = 0; k < format::kLinkWords; ++k) {
      paragraph.links[k] = format::ReadU16(bytes, block + format::kLinksOffset + 2 * k);
    }
    // With page count 2 and marks 1, 4, the block after one whose next is 4 opens page 2. Marks
    // beyond the page count are not consulted, and a next of 0 never matches, even if a mark in
    // use is 0.
    paragraph.newPage = !text.paragraphs.empty() && previousNext != 0 &&
                        std::find(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(pageCount),
                                  previousNext) != marks.begin() + static_cast<std::ptrdiff_t>(pageCount);
    // Must follow the newPage test, which needs the next of the block before this one.
    previousNext = format::ReadU32(bytes, block + format::kNextOffset);
    text.paragraphs.push_back(std::move(paragraph));
  }
  return text;
}

}  // namespace dovrel::authoring
