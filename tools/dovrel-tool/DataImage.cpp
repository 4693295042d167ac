#include "DataImage.h"

#include <algorithm>
#include <memory>

#include "format/DataDirectory.h"

namespace dovrel::tool {
namespace {

EntryImage ExplodeAt(std::span<const uint8_t> file, codec::EntryId id, uint32_t offset) {
  EntryImage entry;
  entry.id = id;
  entry.fileOffset = offset;
  const std::span<const uint8_t> rest =
      offset < file.size() ? file.subspan(offset) : std::span<const uint8_t>{};
  if (rest.size() >= 2 && rest[0] <= 1 && rest[1] >= 4 && rest[1] <= 6) {
    entry.implode = codec::ImplodeOptions{static_cast<codec::LiteralCoding>(rest[0]), 64U << rest[1]};
  }
  size_t read = 0;
  const auto work = std::make_unique<std::array<uint8_t, store::kExplodeWorkAreaSize>>();
  entry.status = store::Explode(
      [&](std::span<uint8_t> buffer) -> uint16_t {
        const size_t count = std::min(buffer.size(), rest.size() - read);
        std::copy_n(rest.begin() + static_cast<std::ptrdiff_t>(read), count, buffer.begin());
        read += count;
        return static_cast<uint16_t>(count);
      },
      [&](std::span<const uint8_t> piece) {
        entry.explodedSize += piece.size();
        const size_t room = kMaxKeptBytes - std::min(kMaxKeptBytes, entry.exploded.size());
        entry.exploded.insert(entry.exploded.end(), piece.begin(),
                              piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
      },
      *work);
  entry.streamBytes = static_cast<uint32_t>(read);
  return entry;
}

}  // namespace

const EntryImage* DataImage::Find(codec::EntryId id) const {
  const auto it =
      std::find_if(entries.begin(), entries.end(), [&](const EntryImage& e) { return e.id == id; });
  return it == entries.end() ? nullptr : &*it;
}

uint64_t DataImage::ExplodedTotal() const {
  uint64_t total = 0;
  for (const EntryImage& entry : entries) {
    total += entry.explodedSize;
  }
  return total;
}

DataImage ReadDataImage(std::span<const uint8_t> file) {
  DataImage image;
  image.fileSize = file.size();
  std::copy_n(file.begin(), std::min<size_t>(file.size(), format::kMagicSize), image.magic.begin());
  if (file.size() < format::kHeadSize) {
    return image;
  }
  image.headComplete = true;
  image.directory = format::ParseDirectory(file.subspan<format::kMagicSize, format::kDirectorySize>());
  std::copy_n(file.begin() + format::kMagicSize + format::kDirectorySize, format::kRawFontSize,
              image.font.begin());
  const format::DataDirectory& d = image.directory;
  image.entries.push_back(ExplodeAt(file, codec::kSpriteBankEntry, d.spriteBank.offset));
  // A table whose count passes its capacity makes the viewer refuse the
  // file; its records are not read as entries.
  auto count = [](uint16_t value, int capacity) { return value <= capacity ? int{value} : 0; };
  for (int n = 1; n <= count(d.pictureCount, format::kPictureCapacity); ++n) {
    image.entries.push_back(ExplodeAt(file, codec::PictureEntry(n), d.Picture(n).offset));
  }
  for (int n = 1; n <= count(d.galleryCount, format::kGalleryCapacity); ++n) {
    image.entries.push_back(ExplodeAt(file, codec::GalleryEntry(n), d.GalleryEntry(n).offset));
  }
  for (int n = 1; n <= count(d.textCount, format::kTextCapacity); ++n) {
    image.entries.push_back(ExplodeAt(file, codec::TextEntryId(n), d.Text(n).offset));
  }
  return image;
}

}  // namespace dovrel::tool
