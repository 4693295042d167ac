/*
 * Loads an issue's source folder into memory and maps places in the issue back to source lines.
 * ReadIssueSource reads the manifest first, since it names the other files and says how many
 * entries there are, then the font, sprites, pictures, galleries and texts. FileAt checks each
 * name before its file is opened. Entries that fail are reported and stay in the lists as
 * defaults, so entry n is at index n - 1 throughout. The line numbers kept with galleries and
 * texts let PositionOf answer later, after loading is done.
 */
#include "IssueSource.h"

#include <algorithm>

#include "Cli.h"
#include "FileIo.h"
#include "Images.h"
#include "authoring/IssueEntries.h"
#include "codec/ConfinedPath.h"
#include "codec/Escaped.h"

namespace dovrel::tool {
namespace {

// The count of a table, capped at its capacity with an error at the manifest.
size_t Count(uint32_t count, int capacity, const char* what, const SourcePosition& at, Report& report) {
  // The capped value is what the loading loops run to, so they stay inside the manifest's record
  // tables even when the manifest asks for more.
  if (count > static_cast<uint32_t>(capacity)) {
    report.ErrorAt(at, Place::Directory(),
                   std::string{what} + " = " + std::to_string(count) + ": the directory holds at most " +
                       std::to_string(capacity));
    return static_cast<size_t>(capacity);
  }
  return count;
}

}  // namespace

// Joins without checking; FileAt is where a name is held to the folder.
std::string IssueSource::PathOf(const std::string& relative) const {
  return (folder / relative).string();
}

// Returns the path to open, or reports one error and returns nullopt. The checks run in order: the
// name stays inside the folder, something exists there, and it is a regular file. With atFile the
// last two errors are placed at the file itself, otherwise at `at`, the caller's position.
// `missing` is added to the "no such file" message.
std::optional<std::string> IssueSource::FileAt(const std::string& name, const SourcePosition& at,
                                               const Place& place, const std::string& missing, Report& report,
                                               bool atFile) const {
  std::string why;
  const std::optional<std::filesystem::path> inside = codec::ConfinedPath(folder, name, why);
  if (!inside) {
    // Reported at `at` even with atFile set, because the fault is in the name and not in a file.
    report.ErrorAt(at, place,
                   "'" + codec::Escaped(name) + "' " + why + ": a source names files inside its folder");
    return std::nullopt;
  }
  const std::string path = PathOf(name);
  const SourcePosition where = atFile ? SourcePosition{path, 0} : at;
  std::error_code error;
  // One status call serves both checks below. It follows symbolic links, so a link to a regular
  // file is accepted, and with the error_code it does not throw.
  const std::filesystem::file_status status = std::filesystem::status(*inside, error);
  if (!std::filesystem::exists(status)) {
    report.ErrorAt(where, place, codec::Escaped(path) + ": no such file" + missing);
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    report.ErrorAt(where, place,
                   codec::Escaped(path) + ": is " +
                       (std::filesystem::is_directory(status)        ? std::string{"a folder"}
                        : std::filesystem::is_fifo(status)           ? std::string{"a FIFO"}
                        : std::filesystem::is_character_file(status) ? std::string{"a device"}
                                                                     : std::string{"a special file"}) +
                       ", not a regular file");
    return std::nullopt;
  }
  return path;
}

RecordSettings& RecordOf(Manifest& manifest, authoring::EntryId id) {
  // Entry numbers start at 1. The max turns 0 or less into index 0, where a plain subtraction
  // would wrap to a huge size_t.
  const size_t index = static_cast<size_t>(std::max(id.number, 1) - 1);
  switch (id.kind) {
    case authoring::EntryKind::kPicture:
      return manifest.pictures.at(index);
    case authoring::EntryKind::kGallery:
      return manifest.galleries.at(index);
    case authoring::EntryKind::kText:
      return manifest.texts.at(index);
    case authoring::EntryKind::kSpriteBank:
      // The bank has a single record and no number, so it leaves the switch for the return below.
      break;
  }
  return manifest.spriteBank;
}

const RecordSettings& RecordOf(const Manifest& manifest, authoring::EntryId id) {
  // The cast lets both overloads share one switch; nothing is modified, and the result goes out as
  // const again.
  return RecordOf(const_cast<Manifest&>(manifest), id);
}

// Lists the entries that content holds: the sprite bank first, then pictures, galleries and texts,
// each numbered from 1. The counts are those of the loaded vectors, not of the manifest's tables.
std::vector<authoring::EntryId> EntriesOf(const authoring::IssueContent& content) {
  std::vector<authoring::EntryId> ids{authoring::kSpriteBankEntry};
  for (size_t n = 1; n <= content.pictures.size(); ++n) {
    ids.push_back(authoring::PictureEntry(static_cast<int>(n)));
  }
  for (size_t n = 1; n <= content.galleries.size(); ++n) {
    ids.push_back(authoring::GalleryEntry(static_cast<int>(n)));
  }
  for (size_t n = 1; n <= content.texts.size(); ++n) {
    ids.push_back(authoring::TextEntryId(static_cast<int>(n)));
  }
  return ids;
}

// Builds an entry's bytes afresh from content. The index applies to the loaded entries, so an id
// that EntriesOf returned for the same content is in range.
std::vector<uint8_t> OwnBuild(const authoring::IssueContent& content, authoring::EntryId id) {
  const size_t index = static_cast<size_t>(std::max(id.number, 1) - 1);
  switch (id.kind) {
    case authoring::EntryKind::kPicture:
      return authoring::PictureBytes(content.pictures.at(index));
    case authoring::EntryKind::kGallery:
      return authoring::GalleryBytes(content.galleries.at(index));
    case authoring::EntryKind::kText:
      return authoring::TextEntryBytes(content.texts.at(index));
    case authoring::EntryKind::kSpriteBank:
      break;
  }
  return authoring::BuildSpriteBank(content.sprites, content.spriteIndexUnnamed).bytes;
}

SourcePosition IssueSource::PositionOf(const Place& place) const {
  const std::string manifestPath = PathOf(kManifestName);
  const size_t index = static_cast<size_t>(std::max(place.number, 1) - 1);
  switch (place.area) {
    case Area::kFile:
    case Area::kDirectory:
      return {manifestPath, manifest.countsLine};
    case Area::kFont:
      return {PathOf(manifest.font), 0};
    case Area::kSpriteBank:
      return {manifestPath, manifest.spriteBank.line};
    case Area::kSprite:
      if (index < manifest.sprites.size()) {
        const SpriteSettings& sprite = manifest.sprites[index];
        // An empty sprite has no image file to point at, so its manifest line stands in.
        return sprite.empty ? SourcePosition{manifestPath, sprite.line}
                            : SourcePosition{PathOf(sprite.file), 0};
      }
      break;
    case Area::kPicture:
      if (index < manifest.pictures.size()) {
        return {PathOf(manifest.pictures[index].file), 0};
      }
      break;
    case Area::kGallery:
      if (index < galleries.size()) {
        const GallerySource& gallery = galleries[index];
        const std::string file = PathOf(manifest.galleries[index].file);
        // A page of 0 wraps to a huge value here; the place.page > 0 test below keeps it from
        // being used. The line and block indices work the same way.
        const size_t page = static_cast<size_t>(place.page - 1);
        if (place.page > 0 && page < gallery.headerLines.size()) {
          const std::vector<int>& numbers = gallery.lineNumbers[page];
          const size_t line = static_cast<size_t>(place.line - 1);
          if (place.line > 0 && line < numbers.size()) {
            return {file, numbers[line]};
          }
          // The page is known but the line is not, so its "=== page" line is given.
          return {file, gallery.headerLines[page]};
        }
        return {file, 0};
      }
      break;
    case Area::kText:
      if (index < texts.size()) {
        const TextSource& text = texts[index];
        const std::string file = PathOf(manifest.texts[index].file);
        const size_t block = static_cast<size_t>(place.block - 1);
        if (place.block > 0 && block < text.lineNumbers.size()) {
          const auto& numbers = text.lineNumbers[block];
          if (place.slot >= 0 && place.slot < static_cast<int>(format::kLineSlots) &&
              numbers[static_cast<size_t>(place.slot)] != 0) {
            return {file, numbers[static_cast<size_t>(place.slot)]};
          }
          return {file, numbers[0]};
        }
        if (place.page > 0) {
          // The first paragraph of the page.
          int page = 1;
          for (size_t b = 0; b < text.entry.paragraphs.size(); ++b) {
            // The first paragraph is on page 1 whatever its newPage says; each later one with
            // newPage set starts the next page. Flags true, false, true give pages 1, 1, 2, so
            // page 2 is found at the third paragraph.
            page += b > 0 && text.entry.paragraphs[b].newPage ? 1 : 0;
            if (page == place.page) {
              return {file, text.lineNumbers[b][0]};
            }
          }
        }
        return {file, 0};
      }
      break;
  }
  return {manifestPath, 0};
}

// A missing manifest throws, as nothing can be loaded without it. Problems with the files it names
// go into the report and loading goes on, so one run can show many of them. The caller must
// therefore consult the report: a returned source may contain default entries.
IssueSource ReadIssueSource(const std::filesystem::path& folder, Report& report) {
  IssueSource source;
  source.folder = folder;
  const std::string manifestPath = source.PathOf(kManifestName);
  std::error_code missing;
  if (!std::filesystem::exists(manifestPath, missing)) {
    throw ToolFailure{codec::Escaped(manifestPath) + ": no such file (is " + codec::Escaped(folder.string()) +
                      " an issue source folder?)"};
  }
  source.manifest = ReadManifest(ReadFileText(manifestPath), manifestPath, report);
  const Manifest& m = source.manifest;
  authoring::IssueContent& content = source.content;
  const SourcePosition counts{manifestPath, m.countsLine};

  if (const auto path = source.FileAt(m.font, {manifestPath, 0}, Place::Font(), "", report, true)) {
    if (const auto font = ReadFontPng(*path, {*path, 0}, report)) {
      content.font = *font;
    }
  }

  content.spriteIndexUnnamed = m.unnamed;
  content.spriteBankImplode = m.spriteBank.implode;
  content.spriteBankRecord.reserved = m.spriteBank.reserved;
  for (int s = 1; s <= authoring::kIssueSprites; ++s) {
    const SpriteSettings& settings = m.sprites[static_cast<size_t>(s - 1)];
    authoring::Sprite& sprite = content.sprites[static_cast<size_t>(s - 1)];
    if (settings.empty) {
      // Width 0 and no pixels, but the row count is still taken from the manifest.
      sprite.width = 0;
      sprite.rows = settings.emptyRows;
      sprite.pixels.clear();
      continue;
    }
    const auto path =
        source.FileAt(settings.file, {manifestPath, settings.line}, Place::Sprite(s), "", report, true);
    // No read is tried without a path, as FileAt has already reported why; the sprite then keeps
    // its default value.
    if (auto read = path ? ReadSpritePng(*path, {*path, 0}, Place::Sprite(s), report) : std::nullopt) {
      sprite.width = read->width;
      sprite.rows = read->rows;
      sprite.pixels = std::move(read->pixels);
    }
  }

  const size_t pictures = Count(m.pictureCount, format::kPictureCapacity, "pictures", counts, report);
  const size_t galleries = Count(m.galleryCount, format::kGalleryCapacity, "galleries", counts, report);
  const size_t texts = Count(m.textCount, format::kTextCapacity, "texts", counts, report);
  // These loops run over the full capacity, not the capped counts: records past the count have no
  // content, but their reserved and offset values are still carried over. A record without an
  // offset gets 0.
  for (size_t n = 0; n < format::kPictureCapacity; ++n) {
    content.pictureRecords[n].reserved = m.pictures[n].reserved;
    content.pictureRecords[n].offset = m.pictures[n].offset.value_or(0);
  }
  for (size_t n = 0; n < format::kGalleryCapacity; ++n) {
    content.galleryRecords[n].reserved = m.galleries[n].reserved;
    content.galleryRecords[n].offset = m.galleries[n].offset.value_or(0);
  }
  for (size_t n = 0; n < format::kTextCapacity; ++n) {
    content.textRecords[n].reserved = m.texts[n].reserved;
    content.textRecords[n].offset = m.texts[n].offset.value_or(0);
  }
  content.textLeft = m.textLeft;
  content.textTop = m.textTop;

  // Called for the loaded records alone. An offset in the manifest is for a record that is not
  // loaded; a loaded one gets its place from pack, so the two would conflict.
  auto offsetInUse = [&](const RecordSettings& record, const char* what, size_t n) {
    if (record.offset) {
      report.ErrorAt({manifestPath, record.line}, Place::Directory(),
                     std::string{"["} + what + " " + std::to_string(n) +
                         "] is loaded, so pack gives it its offset: remove 'offset'");
    }
  };
  for (size_t n = 1; n <= pictures; ++n) {
    const RecordSettings& record = m.pictures[n - 1];
    offsetInUse(record, "picture", n);
    const Place place = Place::Picture(static_cast<int>(n));
    // A record whose line is 0 has no place of its own in the manifest, so the error goes to the
    // line with the counts, which asked for the entry.
    const auto path = source.FileAt(record.file, {manifestPath, record.line ? record.line : m.countsLine},
                                    place, "", report, true);
    authoring::Picture picture;
    if (auto read = path ? ReadPicturePng(*path, {*path, 0}, place, report) : std::nullopt) {
      picture = std::move(*read);
    }
    // Set after the read, because moving *read into picture replaces the whole object, implode
    // included.
    picture.implode = record.implode;
    // Added even when the read failed; skipping it would shift the later pictures to wrong
    // numbers.
    content.pictures.push_back(std::move(picture));
  }
  for (size_t n = 1; n <= galleries; ++n) {
    const RecordSettings& record = m.galleries[n - 1];
    offsetInUse(record, "gallery", n);
    GallerySource gallery;
    // Here atFile is left out, so a missing file is reported at the manifest line. The message
    // ends with, say, "(galleries = 3)", showing which count made the file necessary.
    if (const auto path = source.FileAt(record.file, {manifestPath, record.line ? record.line : m.countsLine},
                                        Place::Gallery(static_cast<int>(n)),
                                        " (galleries = " + std::to_string(m.galleryCount) + ")", report)) {
      gallery = ReadGalleryText(ReadFileText(*path), *path, static_cast<int>(n), report);
    }
    gallery.gallery.implode = record.implode;
    // The gallery is copied into content first and then moved into source.galleries, which keeps
    // the line numbers for PositionOf. The order matters, since the move leaves nothing dependable
    // to copy.
    content.galleries.push_back(gallery.gallery);
    source.galleries.push_back(std::move(gallery));
  }
  for (size_t n = 1; n <= texts; ++n) {
    const RecordSettings& record = m.texts[n - 1];
    offsetInUse(record, "text", n);
    TextSource text;
    if (const auto path = source.FileAt(record.file, {manifestPath, record.line ? record.line : m.countsLine},
                                        Place::Text(static_cast<int>(n)),
                                        " (texts = " + std::to_string(m.textCount) + ")", report)) {
      text = ReadTextEntryText(ReadFileText(*path), *path, static_cast<int>(n), report);
    }
    // Set after reading for the same reason as with pictures: the assignment from
    // ReadTextEntryText replaces the whole entry.
    text.entry.implode = record.implode;
    content.texts.push_back(text.entry);
    source.texts.push_back(std::move(text));
  }
  return source;
}

}  // namespace dovrel::tool
