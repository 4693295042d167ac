#include "DataImage.h"

#include <algorithm>
#include <map>
#include <memory>

#include "format/DataDirectory.h"

namespace dovrel::tool {
namespace {

// Decodes one stream; keeps at most `budget` bytes and stops decoding once
// the stream passes it, so a file of many entries that share one huge stream
// costs no more than the viewer's store.
EntryImage ExplodeAt(std::span<const uint8_t> file, authoring::EntryId id, uint32_t offset, size_t& budget) {
  EntryImage entry;
  entry.id = id;
  entry.fileOffset = offset;
  const std::span<const uint8_t> rest =
      offset < file.size() ? file.subspan(offset) : std::span<const uint8_t>{};
  if (rest.size() >= 2 && rest[0] <= 1 && rest[1] >= 4 && rest[1] <= 6) {
    entry.implode = authoring::ImplodeOptions{static_cast<authoring::LiteralCoding>(rest[0]), 64U << rest[1]};
  }
  size_t read = 0;
  const auto work = std::make_unique<std::array<uint8_t, store::kExplodeWorkAreaSize>>();
  entry.status = store::Explode(
      [&](std::span<uint8_t> buffer) -> uint16_t {
        if (entry.explodedSize > budget) {
          entry.cutAtStore = true;
          return 0;  // the end of input ends the decoding, as damaged
        }
        const size_t count = std::min(buffer.size(), rest.size() - read);
        std::copy_n(rest.begin() + static_cast<std::ptrdiff_t>(read), count, buffer.begin());
        read += count;
        return static_cast<uint16_t>(count);
      },
      [&](std::span<const uint8_t> piece) {
        entry.explodedSize += piece.size();
        const size_t room = budget - std::min(budget, entry.exploded.size());
        const size_t wanted = entry.exploded.size() + std::min(room, piece.size());
        if (wanted > entry.exploded.capacity()) {
          // Grown by doubling, but never past the budget: the spare capacity
          // of a stream cut at the store's size would be held for nothing.
          entry.exploded.reserve(std::min(std::max(wanted, 2 * entry.exploded.capacity()), budget));
        }
        entry.exploded.insert(entry.exploded.end(), piece.begin(),
                              piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
      },
      *work);
  entry.streamBytes = static_cast<uint32_t>(read);
  budget -= entry.exploded.size();
  return entry;
}

// Entries in loading order; a stream that several records share is decoded
// once.
class EntryReader {
 public:
  EntryReader(std::span<const uint8_t> file, std::vector<EntryImage>& entries)
      : file_(file), entries_(entries) {}

  void Add(authoring::EntryId id, uint32_t offset) {
    const auto seen = decodedAt_.find(offset);
    if (seen == decodedAt_.end()) {
      decodedAt_.emplace(offset, entries_.size());
      entries_.push_back(ExplodeAt(file_, id, offset, budget_));
      return;
    }
    // Only the part that still fits is copied: a copy of the whole vector
    // would keep its capacity, and a hundred records sharing one stream
    // would hold a hundred times the store.
    const EntryImage& shared = entries_[seen->second];
    EntryImage copy;
    copy.id = id;
    copy.fileOffset = shared.fileOffset;
    copy.explodedSize = shared.explodedSize;
    copy.status = shared.status;
    copy.implode = shared.implode;
    copy.streamBytes = shared.streamBytes;
    copy.cutAtStore = shared.cutAtStore;
    const size_t kept = std::min(shared.exploded.size(), budget_);
    copy.exploded.assign(shared.exploded.begin(),
                         shared.exploded.begin() + static_cast<std::ptrdiff_t>(kept));
    if (copy.exploded.size() < copy.explodedSize && copy.status == store::ExplodeStatus::kOk) {
      copy.status = store::ExplodeStatus::kTruncated;  // cut at the store's size, as the viewer would
      copy.cutAtStore = true;
    }
    budget_ -= copy.exploded.size();
    entries_.push_back(std::move(copy));
  }

 private:
  std::span<const uint8_t> file_;
  std::vector<EntryImage>& entries_;
  std::map<uint32_t, size_t> decodedAt_;
  size_t budget_ = kMaxKeptBytes;
};

}  // namespace

const EntryImage* DataImage::Find(authoring::EntryId id) const {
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
  EntryReader reader(file, image.entries);
  reader.Add(authoring::kSpriteBankEntry, d.spriteBank.offset);
  // A table whose count passes its capacity makes the viewer refuse the
  // file; its records are not read as entries.
  auto count = [](uint16_t value, int capacity) { return value <= capacity ? int{value} : 0; };
  for (int n = 1; n <= count(d.pictureCount, format::kPictureCapacity); ++n) {
    reader.Add(authoring::PictureEntry(n), d.Picture(n).offset);
  }
  for (int n = 1; n <= count(d.galleryCount, format::kGalleryCapacity); ++n) {
    reader.Add(authoring::GalleryEntry(n), d.GalleryEntry(n).offset);
  }
  for (int n = 1; n <= count(d.textCount, format::kTextCapacity); ++n) {
    reader.Add(authoring::TextEntryId(n), d.Text(n).offset);
  }
  return image;
}

}  // namespace dovrel::tool
