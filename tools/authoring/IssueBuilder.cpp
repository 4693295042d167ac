/*
 * Assembles an issue file in memory from its content: a head, then one imploded stream for each
 * entry. BuildIssue first rejects counts and override ids that don't fit the content, then walks
 * the entries in loading order, obtaining each stream and giving it the next free offset. The
 * directory is filled in only after that walk, because it stores those offsets, and the bytes are
 * written out last. Offsets count from kHeadSize, so they hold only if the magic, directory and
 * font together take exactly that many bytes.
 */
#include "authoring/IssueBuilder.h"

#include <limits>
#include <stdexcept>

#include "authoring/Implode.h"
#include "authoring/IssueEntries.h"
#include "format/DataDirectory.h"
#include "format/SpriteIndex.h"

namespace dovrel::authoring {

namespace {

constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

// The entries in loading order.
std::vector<EntryId> LoadingOrder(const IssueContent& content) {
  // This order is also the order of the streams in the file, as BuildIssue assigns offsets while
  // walking it. Numbers start at 1 in each kind.
  std::vector<EntryId> order = {kSpriteBankEntry};
  for (size_t n = 1; n <= content.pictures.size(); ++n) {
    order.push_back(PictureEntry(static_cast<int>(n)));
  }
  for (size_t n = 1; n <= content.galleries.size(); ++n) {
    order.push_back(GalleryEntry(static_cast<int>(n)));
  }
  for (size_t n = 1; n <= content.texts.size(); ++n) {
    order.push_back(TextEntryId(static_cast<int>(n)));
  }
  return order;
}

// The lower bound is tested before the cast, so a zero or negative number is refused instead of
// wrapping to a huge size. The sprite bank's number is ignored.
bool Exists(const IssueContent& content, EntryId id) {
  const auto within = [&](size_t count) { return id.number >= 1 && static_cast<size_t>(id.number) <= count; };
  switch (id.kind) {
    case EntryKind::kSpriteBank:
      return true;
    case EntryKind::kPicture:
      return within(content.pictures.size());
    case EntryKind::kGallery:
      return within(content.galleries.size());
    case EntryKind::kText:
      return within(content.texts.size());
  }
  return false;
}

// Number 1 is element 0. A number below 1 would wrap to a huge index, so pass only ids that come
// from LoadingOrder or have passed Exists.
size_t Index(EntryId id) {
  return static_cast<size_t>(id.number - 1);
}

ImplodeOptions OptionsOf(const IssueContent& content, EntryId id) {
  switch (id.kind) {
    case EntryKind::kSpriteBank:
      return content.spriteBankImplode;
    case EntryKind::kPicture:
      return content.pictures[Index(id)].implode;
    case EntryKind::kGallery:
      return content.galleries[Index(id)].implode;
    case EntryKind::kText:
      return content.texts[Index(id)].implode;
  }
  return {};
}

// The content's own exploded bytes of an entry; messages name the entry.
std::vector<uint8_t> ExplodedOf(const IssueContent& content, EntryId id) {
  // Only invalid_argument gets the entry's name put in front; other exceptions pass through
  // unchanged.
  try {
    switch (id.kind) {
      case EntryKind::kSpriteBank:
        return BuildSpriteBank(content.sprites, content.spriteIndexUnnamed).bytes;
      case EntryKind::kPicture:
        return PictureBytes(content.pictures[Index(id)]);
      case EntryKind::kGallery:
        return GalleryBytes(content.galleries[Index(id)]);
      case EntryKind::kText:
        return TextEntryBytes(content.texts[Index(id)]);
    }
  } catch (const std::invalid_argument& error) {
    throw std::invalid_argument(EntryName(id) + ": " + error.what());
  }
  return {};
}

// A count equal to the capacity passes.
void CheckCount(size_t count, size_t capacity, const char* table) {
  if (count > capacity) {
    throw std::invalid_argument("the issue has " + std::to_string(count) + " " + table +
                                "; the directory holds " + std::to_string(capacity));
  }
}

}  // namespace

std::string EntryName(EntryId id) {
  switch (id.kind) {
    case EntryKind::kSpriteBank:
      return "the sprite bank";
    case EntryKind::kPicture:
      return "picture " + std::to_string(id.number);
    case EntryKind::kGallery:
      return "gallery " + std::to_string(id.number);
    case EntryKind::kText:
      return "text " + std::to_string(id.number);
  }
  return "an unknown entry";
}

BuiltIssue BuildIssue(const IssueContent& content, const BuildOptions& options) {
  CheckCount(content.pictures.size(), format::kPictureCapacity, "pictures");
  CheckCount(content.galleries.size(), format::kGalleryCapacity, "galleries");
  CheckCount(content.texts.size(), format::kTextCapacity, "texts");
  // The main loop looks overrides up by the ids it walks, so one for an absent entry would be
  // ignored silently if it weren't refused here.
  for (const auto& [id, bytes] : options.exploded) {
    if (!Exists(content, id)) {
      throw std::invalid_argument("exploded bytes are given for " + EntryName(id) +
                                  ", which the issue does not have");
    }
  }
  for (const auto& [id, stream] : options.streams) {
    if (!Exists(content, id)) {
      throw std::invalid_argument("a stream is given for " + EntryName(id) +
                                  ", which the issue does not have");
    }
  }

  BuiltIssue built;
  std::vector<std::vector<uint8_t>> streams;
  uint64_t totalSize = 0;
  // Both sums are 64-bit so that they can pass the 32-bit limit and be caught below, rather than
  // wrap.
  uint64_t fileOffset = format::kHeadSize;
  for (const EntryId id : LoadingOrder(content)) {
    BuiltEntry entry;
    entry.id = id;
    std::vector<uint8_t> stream;
    uint64_t explodedSize = 0;
    // A given stream wins over given exploded bytes and is stored as it is. Its explodedSize is
    // taken on the caller's word, and entry.exploded stays empty.
    if (const auto raw = options.streams.find(id); raw != options.streams.end()) {
      stream = raw->second.bytes;
      explodedSize = raw->second.explodedSize;
    } else {
      if (const auto given = options.exploded.find(id); given != options.exploded.end()) {
        entry.exploded = given->second;
      } else {
        entry.exploded = ExplodedOf(content, id);
      }
      ImplodeOptions implode = OptionsOf(content, id);
      // The build's effort replaces the entry's own; coding and dictionary size stay the entry's.
      implode.effort = options.effort;
      stream = Implode(entry.exploded, implode);
      explodedSize = entry.exploded.size();
    }
    // The size test also covers first<>, which needs that many bytes present. With a given sprite
    // bank stream nothing is exploded here, so built.sprites keeps its initial value.
    if (id.kind == EntryKind::kSpriteBank && entry.exploded.size() >= format::kSpriteIndexSize) {
      built.sprites = format::ParseSpriteIndex(
          std::span<const uint8_t>(entry.exploded).first<format::kSpriteIndexSize>());
    }
    // An entry of 1000 bytes that implodes to 400 adds 1000 to totalSize but 400 to fileOffset.
    totalSize += explodedSize;
    // Tests the stream's end, so its start and size fit the casts below too.
    if (totalSize > kMaxU32 || fileOffset + stream.size() > kMaxU32) {
      throw std::invalid_argument("the issue is too big: offsets and totalSize are 32-bit");
    }
    entry.fileOffset = static_cast<uint32_t>(fileOffset);
    // The size must be read before the stream is moved from below.
    entry.streamSize = static_cast<uint32_t>(stream.size());
    fileOffset += stream.size();
    streams.push_back(std::move(stream));
    built.entries.push_back(std::move(entry));
  }

  format::DataDirectory& d = built.directory;
  d.pictureCount = static_cast<uint16_t>(content.pictures.size());
  d.galleryCount = static_cast<uint16_t>(content.galleries.size());
  d.textCount = static_cast<uint16_t>(content.texts.size());
  d.totalSize = static_cast<uint32_t>(totalSize);
  // The records supply every field but the offsets, which the loop below overwrites for each built
  // entry.
  d.spriteBank = content.spriteBankRecord;
  d.pictures = content.pictureRecords;
  d.galleries = content.galleryRecords;
  d.texts = content.textRecords;
  d.textLeft = content.textLeft;
  d.textTop = content.textTop;
  for (const BuiltEntry& entry : built.entries) {
    switch (entry.id.kind) {
      case EntryKind::kSpriteBank:
        d.spriteBank.offset = entry.fileOffset;
        break;
      case EntryKind::kPicture:
        d.pictures[Index(entry.id)].offset = entry.fileOffset;
        break;
      case EntryKind::kGallery:
        d.galleries[Index(entry.id)].offset = entry.fileOffset;
        break;
      case EntryKind::kText:
        d.texts[Index(entry.id)].offset = entry.fileOffset;
        break;
    }
  }
  // Runs after the offsets are set, so it can override any field; the streams keep their places
  // whatever it changes.
  if (options.patchDirectory) {
    options.patchDirectory(d);
  }

  std::vector<uint8_t>& file = built.file;
  // By now fileOffset is the head plus all streams, the full file's size.
  file.reserve(static_cast<size_t>(fileOffset));
  file.insert(file.end(), options.magic.begin(), options.magic.end());
  const auto directory = format::SerializeDirectory(d);
  file.insert(file.end(), directory.begin(), directory.end());
  file.insert(file.end(), content.font.begin(), content.font.end());
  for (const std::vector<uint8_t>& stream : streams) {
    file.insert(file.end(), stream.begin(), stream.end());
  }
  // Can only shorten the file. The directory and entries still describe the full one.
  if (options.truncateTo && *options.truncateTo < file.size()) {
    file.resize(*options.truncateTo);
  }
  return built;
}

}  // namespace dovrel::authoring
