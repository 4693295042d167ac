/*
 * Converts the directory between its file bytes and a `DataDirectory`, and lists the offsets a
 * load needs. Parsing and serialising visit the same fields at the same `layout` positions, so a
 * change to one must be mirrored in the other; together they preserve all 1750 bytes. Both convert
 * whole tables whatever the counts say, and only `LoadedEntryOffsets` applies the counts.
 */
#include "format/DataDirectory.h"

#include <algorithm>

#include "format/LittleEndian.h"

namespace dovrel::format {

using namespace layout;

// Each table must end where the next begins, for instance 22 + 12 × 40 = 502 for the pictures.
// Changing a capacity without moving the later offsets stops the build here.
static_assert(kPicturesAt + kEntrySize * kPictureCapacity == kGalleriesAt);
static_assert(kGalleriesAt + kEntrySize * kGalleryCapacity == kTextsAt);
static_assert(kTextsAt + kEntrySize * kTextCapacity == kTextLeftAt);
static_assert(kTextTopAt + 2 * kTextCapacity == kDirectorySize);

namespace {

DirectoryEntry ReadEntry(std::span<const uint8_t> bytes, size_t at) {
  DirectoryEntry entry;
  // The reserved bytes are carried along so that writing the directory back reproduces them.
  for (size_t i = 0; i < entry.reserved.size(); ++i) {
    entry.reserved[i] = bytes[at + i];
  }
  entry.offset = ReadU32(bytes, at + kEntryOffsetAt);
  return entry;
}

void WriteEntry(std::span<uint8_t> bytes, size_t at, const DirectoryEntry& entry) {
  for (size_t i = 0; i < entry.reserved.size(); ++i) {
    bytes[at + i] = entry.reserved[i];
  }
  WriteU32(bytes, at + kEntryOffsetAt, entry.offset);
}

}  // namespace

DataDirectory ParseDirectory(std::span<const uint8_t, kDirectorySize> bytes) {
  DataDirectory d;
  d.pictureCount = ReadU16(bytes, kPictureCountAt);
  d.galleryCount = ReadU16(bytes, kGalleryCountAt);
  d.textCount = ReadU16(bytes, kTextCountAt);
  d.spriteBank = ReadEntry(bytes, kSpriteBankAt);
  d.totalSize = ReadU32(bytes, kTotalSizeAt);
  // Slot n holds record n + 1: picture 3 is read from 22 + 12 × 2 = 46.
  for (size_t n = 0; n < d.pictures.size(); ++n) {
    d.pictures[n] = ReadEntry(bytes, kPicturesAt + kEntrySize * n);
  }
  for (size_t n = 0; n < d.galleries.size(); ++n) {
    d.galleries[n] = ReadEntry(bytes, kGalleriesAt + kEntrySize * n);
  }
  // Each text's position lies in two separate arrays of 16-bit values, hence the step of 2 rather
  // than the entry size.
  for (size_t n = 0; n < d.texts.size(); ++n) {
    d.texts[n] = ReadEntry(bytes, kTextsAt + kEntrySize * n);
    d.textLeft[n] = ReadU16(bytes, kTextLeftAt + 2 * n);
    d.textTop[n] = ReadU16(bytes, kTextTopAt + 2 * n);
  }
  return d;
}

std::array<uint8_t, kDirectorySize> SerializeDirectory(const DataDirectory& d) {
  std::array<uint8_t, kDirectorySize> bytes{};
  WriteU16(bytes, kPictureCountAt, d.pictureCount);
  WriteU16(bytes, kGalleryCountAt, d.galleryCount);
  WriteU16(bytes, kTextCountAt, d.textCount);
  WriteEntry(bytes, kSpriteBankAt, d.spriteBank);
  WriteU32(bytes, kTotalSizeAt, d.totalSize);
  for (size_t n = 0; n < d.pictures.size(); ++n) {
    WriteEntry(bytes, kPicturesAt + kEntrySize * n, d.pictures[n]);
  }
  for (size_t n = 0; n < d.galleries.size(); ++n) {
    WriteEntry(bytes, kGalleriesAt + kEntrySize * n, d.galleries[n]);
  }
  for (size_t n = 0; n < d.texts.size(); ++n) {
    WriteEntry(bytes, kTextsAt + kEntrySize * n, d.texts[n]);
    WriteU16(bytes, kTextLeftAt + 2 * n, d.textLeft[n]);
    WriteU16(bytes, kTextTopAt + 2 * n, d.textTop[n]);
  }
  return bytes;
}

std::vector<uint32_t> LoadedEntryOffsets(const DataDirectory& directory) {
  std::vector<uint32_t> offsets = {directory.spriteBank.offset};
  const auto add = [&offsets](const auto& table, size_t count) {
    // A count comes from the file and may exceed its table, so it is capped: a picture count of 60
    // adds 40 offsets. A count of 0 adds none.
    for (size_t n = 0; n < std::min(count, table.size()); ++n) {
      offsets.push_back(table[n].offset);
    }
  };
  add(directory.pictures, directory.pictureCount);
  add(directory.galleries, directory.galleryCount);
  add(directory.texts, directory.textCount);
  return offsets;
}

}  // namespace dovrel::format
