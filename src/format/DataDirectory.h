#pragma once
// The data file's directory, as it lies in the file (little-endian) and as
// the viewer keeps it in memory. After loading, the `offset` of every loaded
// record is a store offset into the ResourceStore; records beyond a count
// keep their file offsets, which mean nothing in memory.
//
// File layout:
//   0     3     magic "DV3"
//   3     1750  DataDirectory
//   1753  4096  RawFont (256 glyphs × 16 rows, bit 7 leftmost)
//   5849  ...   compressed entries, each at the file offset its record gives

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dovrel::format {

inline constexpr uint32_t kMagicSize = 3;
inline constexpr uint32_t kDirectorySize = 1750;
inline constexpr uint32_t kRawFontSize = 4096;
inline constexpr uint32_t kHeadSize = kMagicSize + kDirectorySize + kRawFontSize;  // 5849

inline constexpr int kPictureCapacity = 40;
inline constexpr int kGalleryCapacity = 100;
inline constexpr int kTextCapacity = 3;

// 12 bytes.
struct DirectoryEntry {
  std::array<uint8_t, 8> reserved{};  // 0: not read by the viewer; kept by the tools
  uint32_t offset = 0;                // 8: file offset of the stream; store offset after loading
};

// 1750 bytes; offsets relative to the directory's first byte (file offset 3).
struct DataDirectory {
  uint16_t pictureCount = 0;                                 //    0: pictures records loaded
  uint16_t galleryCount = 0;                                 //    2: galleries records loaded
  uint16_t textCount = 0;                                    //    4: texts records loaded
  DirectoryEntry spriteBank;                                 //    6: the sprite bank, always loaded
  uint32_t totalSize = 0;                                    //   18: bytes of all entries once exploded
  std::array<DirectoryEntry, kPictureCapacity> pictures{};   //   22: numbered 1..40
  std::array<DirectoryEntry, kGalleryCapacity> galleries{};  //  502: numbered 1..100
  std::array<DirectoryEntry, kTextCapacity> texts{};         // 1702: numbered 1..3
  std::array<uint16_t, kTextCapacity> textLeft{};            // 1738: screen x of text entry 1..3
  std::array<uint16_t, kTextCapacity> textTop{};             // 1744: screen y of its top line

  // Record n (1-based) of a table.
  [[nodiscard]] const DirectoryEntry& Picture(int n) const { return pictures.at(static_cast<size_t>(n - 1)); }
  [[nodiscard]] const DirectoryEntry& GalleryEntry(int n) const {
    return galleries.at(static_cast<size_t>(n - 1));
  }
  [[nodiscard]] const DirectoryEntry& Text(int n) const { return texts.at(static_cast<size_t>(n - 1)); }
};

// Byte offsets of the fields above, for the readers and writers of the file.
namespace layout {
// DataDirectory fields.
inline constexpr size_t kPictureCountAt = 0;
inline constexpr size_t kGalleryCountAt = 2;
inline constexpr size_t kTextCountAt = 4;
inline constexpr size_t kSpriteBankAt = 6;
inline constexpr size_t kTotalSizeAt = 18;
inline constexpr size_t kPicturesAt = 22;
inline constexpr size_t kGalleriesAt = 502;
inline constexpr size_t kTextsAt = 1702;
inline constexpr size_t kTextLeftAt = 1738;
inline constexpr size_t kTextTopAt = 1744;
// DirectoryEntry fields.
inline constexpr size_t kEntrySize = 12;
inline constexpr size_t kEntryOffsetAt = 8;

}  // namespace layout

DataDirectory ParseDirectory(std::span<const uint8_t, kDirectorySize> bytes);
std::array<uint8_t, kDirectorySize> SerializeDirectory(const DataDirectory& directory);
// The offsets of the entries a load reads, in loading order: the sprite
// bank, then the counted pictures, galleries and texts.
std::vector<uint32_t> LoadedEntryOffsets(const DataDirectory& directory);

}  // namespace dovrel::format
