// dovrel-tool unpack FILE.dat -o DIR

#include <algorithm>
#include <ostream>

#include "Cli.h"
#include "DataImage.h"
#include "FileIo.h"
#include "Images.h"
#include "IssueSource.h"
#include "StagedFolder.h"
#include "authoring/IssueEntries.h"
#include "authoring/SpriteRle.h"
#include "codec/Crc32.h"
#include "codec/Escaped.h"
#include "format/SpriteIndex.h"

namespace dovrel::tool {
namespace {

// Bigger sprites than this are not written as images: only a damaged index
// gives them, and their keep file holds the bytes.
constexpr uint64_t kMaxSpritePixels = uint64_t{16} << 20;

// The path is relative to the source folder and goes into the manifest as it stands, with the
// number padded: gallery 7 gives "keep/gallery-007.bin".
std::string KeepFile(authoring::EntryId id) {
  char name[40];
  switch (id.kind) {
    case authoring::EntryKind::kPicture:
      std::snprintf(name, sizeof name, "keep/picture-%02d.bin", id.number);
      break;
    case authoring::EntryKind::kGallery:
      std::snprintf(name, sizeof name, "keep/gallery-%03d.bin", id.number);
      break;
    case authoring::EntryKind::kText:
      std::snprintf(name, sizeof name, "keep/text-%d.bin", id.number);
      break;
    case authoring::EntryKind::kSpriteBank:
      std::snprintf(name, sizeof name, "keep/sprites.bin");
      break;
  }
  return name;
}

// The two halves go by the same index: content.pictures[n] is written under the name in
// manifest.pictures[n], and galleries and texts likewise. So an entry must add its item to the
// content even when its bytes cannot be read.
struct Unpacked {
  Manifest manifest;
  authoring::IssueContent content;
};

// Reads the index at the front of the bank, then cuts out and decodes each sprite's data. A sprite
// ends either marked empty in the manifest or with exactly width x rows pixels; bad data is
// replaced or filled up, so one damaged sprite does not cost the others.
void UnpackSprites(const EntryImage& bank, Unpacked& out, Report& report) {
  const std::vector<uint8_t>& bytes = bank.exploded;
  if (bytes.size() < format::kSpriteIndexSize) {
    report.Error(Place::SpriteBank(),
                 "holds " + std::to_string(bytes.size()) +
                     " bytes, fewer than its 202-byte index: the sprites are unpacked empty");
    for (authoring::Sprite& sprite : out.content.sprites) {
      sprite.width = 1;
      sprite.rows = 1;
      sprite.pixels.assign(1, 0);
    }
    return;
  }
  // first<N>() needs at least N bytes, which the size check above ensures.
  const format::SpriteIndex index =
      format::ParseSpriteIndex(std::span<const uint8_t>{bytes}.first<format::kSpriteIndexSize>());
  out.content.spriteIndexUnnamed = index.unnamed;
  out.manifest.unnamed = index.unnamed;
  for (size_t s = 0; s < format::kSpriteCount; ++s) {
    authoring::Sprite& sprite = out.content.sprites[s];
    const Place here = Place::Sprite(static_cast<int>(s) + 1);
    sprite.width = index.spriteWidth[s];
    // The index stores the number of the last row, so 0 stands for one row and 199 for 200.
    sprite.rows = uint32_t{index.lastRow[s]} + 1;
    // With no pixels there is no image to carry the height, and WriteSource skips such a sprite,
    // so its row count goes into the manifest.
    if (sprite.width == 0) {
      out.manifest.sprites[s].empty = true;
      out.manifest.sprites[s].emptyRows = sprite.rows;
      continue;
    }
    // Worked out in 64 bits so that a large width and height cannot wrap to a small product and
    // pass the limit. The limit is 16777216 pixels: 4096 x 4096 is still unpacked, 4096 x 4097 is
    // not.
    const uint64_t pixels = uint64_t{sprite.width} * sprite.rows;
    if (pixels > kMaxSpritePixels) {
      report.Error(here, std::to_string(sprite.width) + " x " + std::to_string(sprite.rows) +
                             " pixels, too big to unpack as an image: written as 1 x 1 (its bytes are kept)");
      sprite.width = 1;
      sprite.rows = 1;
      sprite.pixels.assign(1, 0);
      continue;
    }
    // Sprite offsets count from the end of the index. The start is checked before subspan, which
    // must not begin past the end, and the length is cut to what is left: in a bank of 1000 bytes,
    // offset 700 gives start 902, so a packed size of 200 becomes 98.
    const uint64_t start = uint64_t{format::kSpriteIndexSize} + index.spriteOffset[s];
    const std::span<const uint8_t> data =
        start >= bytes.size()
            ? std::span<const uint8_t>{}
            : std::span<const uint8_t>{bytes}.subspan(
                  static_cast<size_t>(start),
                  std::min<size_t>(index.packedSize[s], bytes.size() - static_cast<size_t>(start)));
    authoring::DecodedSprite decoded =
        authoring::DecodeSpriteRle(data, sprite.width, sprite.rows, authoring::SpriteKind::kBandFrame);
    if (decoded.error == authoring::SpriteRleError::kTruncated ||
        decoded.error == authoring::SpriteRleError::kZeroRun) {
      report.Warning(
          here, "its data does not fill its pixels; the rest are unpacked as 0 (see 'dovrel-tool check')");
    }
    // Makes the pixel count exact however far the decoding went.
    decoded.pixels.resize(static_cast<size_t>(pixels), 0);
    sprite.pixels = std::move(decoded.pixels);
  }
}

// Splits the data file between the manifest (counts, reserved words, text position, implode
// options) and the content (font, pictures, sprites, galleries, texts). Damaged or short entries
// are filled up or replaced rather than dropped, so the indexes of the two halves stay in step.
Unpacked ToContent(const DataImage& image, Report& report) {
  Unpacked out;
  authoring::IssueContent& content = out.content;
  Manifest& manifest = out.manifest;
  const format::DataDirectory& d = image.directory;
  content.font = image.font;
  // The counts are the file's own and may exceed the tables; cut to the capacity, they can serve
  // as bounds for the manifest's arrays.
  manifest.pictureCount = std::min<uint32_t>(d.pictureCount, format::kPictureCapacity);
  manifest.galleryCount = std::min<uint32_t>(d.galleryCount, format::kGalleryCapacity);
  manifest.textCount = std::min<uint32_t>(d.textCount, format::kTextCapacity);
  // Recorded only when the directory's figure differs from the one ExplodedTotal gives, so that an
  // unusual value is not lost.
  if (d.totalSize != image.ExplodedTotal()) {
    manifest.totalSize = d.totalSize;
  }
  manifest.textLeft = d.textLeft;
  manifest.textTop = d.textTop;
  manifest.spriteBank.reserved = d.spriteBank.reserved;
  for (size_t n = 0; n < format::kPictureCapacity; ++n) {
    manifest.pictures[n].reserved = d.pictures[n].reserved;
    // Only records past the count carry their offset over: with a count of 3, those from n = 3 on.
    // Galleries and texts below follow the same rule.
    if (n >= manifest.pictureCount) {
      manifest.pictures[n].offset = d.pictures[n].offset;
    }
  }
  for (size_t n = 0; n < format::kGalleryCapacity; ++n) {
    manifest.galleries[n].reserved = d.galleries[n].reserved;
    if (n >= manifest.galleryCount) {
      manifest.galleries[n].offset = d.galleries[n].offset;
    }
  }
  for (size_t n = 0; n < format::kTextCapacity; ++n) {
    manifest.texts[n].reserved = d.texts[n].reserved;
    if (n >= manifest.textCount) {
      manifest.texts[n].offset = d.texts[n].offset;
    }
  }
  for (const EntryImage& entry : image.entries) {
    RecordOf(manifest, entry.id).implode = entry.implode.value_or(authoring::ImplodeOptions{});
    const Place place = PlaceOf(entry.id);
    if (entry.status != store::ExplodeStatus::kOk) {
      report.Error(place, "its stream is damaged or cut short; unpacked as far as it goes (" +
                              std::to_string(entry.explodedSize) + " bytes)");
    }
    // A copy, as it may be lengthened below while entry.exploded must stay as read: RunUnpack
    // compares that with pack's own build and may write it to a keep file.
    std::vector<uint8_t> bytes = entry.exploded;
    switch (entry.id.kind) {
      case authoring::EntryKind::kSpriteBank:
        UnpackSprites(entry, out, report);
        break;
      case authoring::EntryKind::kPicture:
        if (bytes.size() < authoring::kPictureEntrySize) {
          report.Warning(place, "holds " + std::to_string(bytes.size()) +
                                    " of a picture's 307968 bytes; the rest "
                                    "are unpacked as 0");
          bytes.resize(authoring::kPictureEntrySize, 0);
        }
        content.pictures.push_back(authoring::ParsePicture(bytes));
        break;
      case authoring::EntryKind::kGallery:
        if (bytes.size() < format::kGallerySize) {
          bytes.resize(format::kGallerySize, 0);
        }
        content.galleries.push_back(authoring::ParseGallery(bytes));
        break;
      case authoring::EntryKind::kText: {
        // Whole blocks and a terminator after them, so that a chain cut
        // short or without a terminator still reads as far as it goes.
        const size_t blocks = (std::max<size_t>(bytes.size(), format::kPageHeaderSize) -
                               format::kPageHeaderSize + format::kTextBlockSize - 1) /
                              format::kTextBlockSize;
        // The block count is rounded up and one zero block added: a header with one and a half
        // blocks becomes a header with three, the half filled up with zeros. The max above keeps
        // the subtraction from wrapping when the entry is shorter than its header; such an entry,
        // even an empty one, becomes a header and one block.
        bytes.resize(format::kPageHeaderSize + (blocks + 1) * format::kTextBlockSize, 0);
        try {
          content.texts.push_back(authoring::ParseTextEntry(bytes));
        } catch (const authoring::EntryParseError& error) {
          report.Error(place,
                       std::string{"cannot be read as a text entry ("} + error.what() + "); unpacked empty");
          // The empty entry holds the place; without it the texts that follow would be written
          // under the wrong manifest names.
          content.texts.emplace_back();
        }
        break;
      }
    }
  }
  return out;
}

// Writes each item under the name the manifest gives for its index; galleries and texts are also
// passed their 1-based number, n + 1. The manifest written here has no keep records yet, as
// RunUnpack can only find those by reading this source back.
void WriteSource(const std::filesystem::path& folder, const Unpacked& unpacked) {
  const authoring::IssueContent& content = unpacked.content;
  const Manifest& manifest = unpacked.manifest;
  for (const char* sub : {"pictures", "sprites", "galleries", "texts"}) {
    MakeFolder(folder / sub);
  }
  WriteFontPng((folder / manifest.font).string(), content.font);
  for (size_t n = 0; n < content.pictures.size(); ++n) {
    WritePicturePng((folder / manifest.pictures[n].file).string(), content.pictures[n]);
  }
  // The index is 0-based. When the file has too few pictures, the sprites are still written, in
  // grey.
  auto paletteOf = [&content](size_t picture) {
    return picture < content.pictures.size() ? PngPaletteOf(content.pictures[picture].palette)
                                             : GreyPalette();
  };
  const PngPalette768 background = paletteOf(0);
  const PngPalette768 menu = paletteOf(1);
  for (int s = 1; s <= authoring::kIssueSprites; ++s) {
    const authoring::Sprite& sprite = content.sprites[static_cast<size_t>(s - 1)];
    if (manifest.sprites[static_cast<size_t>(s - 1)].empty) {
      continue;
    }
    // Sprites 13 to 17 take the second picture's palette and the others the first's. The last
    // argument is true for 13 to 18, so sprite 18 has it set but uses the first picture's palette;
    // the two ranges cannot be merged.
    const bool overMenu = s >= 13 && s <= 17;
    WriteSpritePng((folder / manifest.sprites[static_cast<size_t>(s - 1)].file).string(), sprite,
                   overMenu ? menu : background, s >= 13 && s <= 18);
  }
  for (size_t n = 0; n < content.galleries.size(); ++n) {
    WriteFileText(folder / manifest.galleries[n].file,
                  WriteGalleryText(content.galleries[n], static_cast<int>(n) + 1));
  }
  for (size_t n = 0; n < content.texts.size(); ++n) {
    WriteFileText(folder / manifest.texts[n].file,
                  WriteTextEntryText(content.texts[n], static_cast<int>(n) + 1));
  }
  WriteFileText(folder / kManifestName, WriteManifest(manifest));
}

}  // namespace

// Works in three stages: read and check the input, build the whole source in a staging folder,
// then check for overwrites and move it in. Damage inside the entries does not stop the run; it is
// reported after the move and shows in the exit code.
int RunUnpack(const std::vector<std::string>& words, Streams streams) {
  const Arguments arguments = ParseArguments(words, {{"output", 'o', true}, {"force", 'f', false}});
  if (arguments.positional.size() != 1) {
    throw UsageError{arguments.positional.empty() ? "no data file given" : "give one data file"};
  }
  if (!arguments.Has("output")) {
    throw UsageError{"no output folder given (-o DIR)"};
  }
  const std::string input = DataFileArgument(arguments.positional.front(), streams.err);
  const std::filesystem::path folder = arguments.Value("output");
  const bool force = arguments.Has("force");
  // The input is read and judged before anything on disk changes.
  const std::vector<uint8_t> file = ReadFileBytes(input);
  const DataImage image = ReadDataImage(file);
  // Tested before headComplete, so a short file of another kind is called not a data file rather
  // than too short.
  if (!image.MagicOk()) {
    throw ToolFailure{codec::Escaped(input) +
                      ": not a data file (it does not start with \"DV3\"); nothing written"};
  }
  if (!image.headComplete) {
    throw ToolFailure{codec::Escaped(input) + ": " + std::to_string(file.size()) +
                      " bytes, too short for a data file (magic, directory and font take 5849)"};
  }
  std::error_code ignored;
  // Refuses early, before any unpacking, when a manifest is there. Which other files would be
  // overwritten is known only once the staging folder is filled, so RefuseOverwrites looks for
  // those later.
  if (!force && std::filesystem::exists(folder / kManifestName, ignored)) {
    throw ToolFailure{codec::Escaped((folder / kManifestName).string()) +
                      " exists: the folder already holds an issue source (--force writes over it)"};
  }
  Report report;
  Unpacked unpacked = ToContent(image, report);
  // Everything is written beside the target first and moved in at the end,
  // so a failure halfway leaves the folder as it was.
  StagedFolder staged(folder);
  WriteSource(staged.Path(), unpacked);

  // Where pack's own build of the source just written differs from the
  // file's exploded entry, keep the entry's bytes (docs/issue-format.md).
  Report reread;
  // The source is read back from the staged files and not taken from `unpacked`, so the comparison
  // also covers whatever writing and reading the files changes.
  const IssueSource source = ReadIssueSource(staged.Path(), reread);
  int kept = 0;
  for (const EntryImage& entry : image.entries) {
    if (!entry.Ok()) {
      continue;  // what a damaged stream gave is not worth keeping: pack builds what was recovered
    }
    std::vector<uint8_t> own;
    try {
      own = OwnBuild(source.content, entry.id);
    } catch (const std::invalid_argument&) {
      // An empty build stands for one that could not be made. It differs from any entry that holds
      // bytes, so those bytes are kept.
      own.clear();
    }
    if (own == entry.exploded) {
      continue;
    }
    RecordSettings& record = RecordOf(unpacked.manifest, entry.id);
    record.keep = KeepFile(entry.id);
    // The checksum is that of pack's own build, not of the bytes in the keep file.
    record.keepCrc = codec::Crc32(own);
    MakeFolder(staged.Path() / "keep");
    WriteFileBytes(staged.Path() / record.keep, entry.exploded);
    ++kept;
  }
  if (kept > 0) {
    // The staged manifest was written before the keep records were set, so it is written again;
    // with nothing kept, the first one stands.
    WriteFileText(staged.Path() / kManifestName, WriteManifest(unpacked.manifest));
  }
  // Must come after the last staged file, keep files included, because it compares the staged tree
  // with the target, and before the move. When it throws, the destructor of `staged` removes the
  // staging folder.
  staged.RefuseOverwrites(force, "--force writes over them");
  // Old keep files would belong to the old source; without --force nothing
  // of the folder's own is touched.
  staged.MoveIntoPlace(force ? std::vector<std::string>{"keep"} : std::vector<std::string>{});
  // Only errors from reading back are passed on, not warnings. The folder is in place by now, so
  // such an error changes the exit code but does not undo the unpacking.
  for (const Problem& problem : reread.Problems()) {
    if (problem.severity == Severity::kError) {
      report.Add(problem.severity, problem.place,
                 "the unpacked source does not read back: " + problem.message);
    }
  }
  for (const Problem& problem : report.Problems()) {
    streams.err << FormatProblem({input, 0}, problem) << "\n";
  }
  streams.out << "unpacked " << codec::Escaped(input) << " into " << codec::Escaped(folder.string()) << ": "
              << unpacked.manifest.pictureCount << " pictures, " << unpacked.manifest.galleryCount
              << " galleries, " << unpacked.manifest.textCount << " texts, 20 sprites";
  if (kept > 0) {
    streams.out << "; " << kept << " entr" << (kept == 1 ? "y" : "ies") << " kept as exploded bytes (keep/)";
  }
  streams.out << "\n";
  // Warnings alone, such as a picture filled up with zeros, still give kExitOk.
  return report.Errors() > 0 ? kExitProblems : kExitOk;
}

}  // namespace dovrel::tool
