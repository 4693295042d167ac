/*
 * Finds the problems of a data file and collects them in one Report. CheckDataImage starts from a
 * DataImage already in memory: it stops at an incomplete head, otherwise it hands the image and
 * the same report to one part check after another, of which the directory and stream ones stand
 * here. CheckWithLoader starts from the path instead and lets the viewer's loader judge the file,
 * turning a stop into one more error. Drawn is a separate helper that splits a text line into
 * drawn characters and ink escapes.
 */
#include "Checks.h"

#include <algorithm>
#include <exception>

#include "codec/Cp866.h"
#include "graphics/TextRenderer.h"
#include "host/HostSettings.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"
#include "store/ExtendedMemory.h"

namespace dovrel::tool {
namespace {

constexpr uint32_t kViewerXmsKb = 65535;
// Added to the data's own need before the limit is compared, so the data can ask for at most 65535
// - 627 = 64908 KB.
constexpr uint32_t kReserveKb = 627;

// Gives at most one error for an entry: the offset is tested first, and a stream starting at or
// past the file's end is not judged by its status as well.
void CheckStreams(const DataImage& image, Report& report) {
  for (const EntryImage& entry : image.entries) {
    const Place place = PlaceOf(entry.id);
    const std::string where = "the stream at file offset " + std::to_string(entry.fileOffset);
    if (entry.fileOffset >= image.fileSize) {
      report.Error(place,
                   where + " lies beyond the end of the file (" + std::to_string(image.fileSize) + " bytes)");
      continue;
    }
    switch (entry.status) {
      case store::ExplodeStatus::kOk:
        break;
      case store::ExplodeStatus::kBadHeader:
        report.Error(place, where +
                                " is damaged: its header bytes are not a literal coding (0, 1) and a "
                                "dictionary size (4, 5, 6)");
        break;
      case store::ExplodeStatus::kTruncated:
        // kTruncated has two causes. With cutAtStore set, the limit shared by all entries ran out,
        // not the file, and the size reported is that of the bytes held in exploded.
        if (entry.cutAtStore) {
          report.Error(place, where +
                                  " passes the viewer's store: all entries together explode to more than " +
                                  std::to_string(kMaxKeptBytes / 1024) + " KB, and this one is cut after " +
                                  std::to_string(entry.exploded.size()) + " bytes");
          break;
        }
        report.Error(place, where + " is truncated: the file ends after " +
                                std::to_string(entry.explodedSize) +
                                " exploded bytes, before the end-of-stream code");
        break;
      case store::ExplodeStatus::kCorrupt:
        report.Error(place, where + " is damaged: corrupt data after " + std::to_string(entry.explodedSize) +
                                " exploded bytes");
        break;
    }
  }
}

}  // namespace

// Walks the line once, taking an escape as five characters: "@X" and the three passed to
// EscapeInk. "A@X012B" gives codes "AB" and 2 glyphs; "A@X01" stops at the escape with 1 glyph. An
// '@' without an 'X' after it is drawn like any other character.
DrawnLine Drawn(std::string_view line) {
  DrawnLine drawn;
  // The limit counts raw characters, escapes included, so an escape that crosses it is cut short
  // just as at the line's end.
  const size_t n = std::min<size_t>(line.size(), graphics::kMaxTextLength);
  for (size_t i = 0; i < n;) {
    if (line[i] == '@' && i + 1 < n && line[i + 1] == 'X') {
      if (i + 4 >= n) {
        break;  // cut short: the drawing ends
      }
      if (graphics::TextRenderer::EscapeInk(line.substr(i + 2, 3)) == 0) {
        drawn.inkZero = true;
      }
      i += 5;
      continue;
    }
    drawn.codes.push_back(line[i]);
    ++drawn.glyphs;
    ++i;
  }
  return drawn;
}

void CheckDirectory(const DataImage& image, Report& report) {
  const Place here = Place::Directory();
  const format::DataDirectory& d = image.directory;
  struct Table {
    const char* name;
    uint16_t count;
    int capacity;
  };
  for (const Table& table : {Table{"pictureCount", d.pictureCount, format::kPictureCapacity},
                             Table{"galleryCount", d.galleryCount, format::kGalleryCapacity},
                             Table{"textCount", d.textCount, format::kTextCapacity}}) {
    // A count equal to the capacity still fits.
    if (table.count > table.capacity) {
      report.Error(here, std::string{table.name} + " " + std::to_string(table.count) +
                             " is above the table's " + std::to_string(table.capacity) +
                             " records: the viewer refuses the file as damaged");
    }
  }
  if (d.pictureCount < 3) {
    report.Error(here,
                 "pictureCount " + std::to_string(d.pictureCount) +
                     ": the viewer needs 3 pictures (1 the reader background, 2 the menu, 3 the title)");
  }
  // Gives one error for each menu text that is missing: textCount 1 reports items 2 and 3, and 3
  // or more reports nothing.
  for (int n = d.textCount + 1; n <= 3; ++n) {
    report.Error(here, "main menu item " + std::to_string(n) + " opens text " + std::to_string(n) +
                           ", beyond textCount " + std::to_string(d.textCount));
  }
  if (d.galleryCount < 12) {
    report.Error(here,
                 "main menu item 4 opens gallery 12, beyond galleryCount " + std::to_string(d.galleryCount));
  }
  const uint64_t content = image.ExplodedTotal();
  if (d.totalSize < content) {
    report.Error(here, "totalSize " + std::to_string(d.totalSize) + " is smaller than the " +
                           std::to_string(content) +
                           " bytes the entries explode to: the store would be too small");
  }
  // The need is counted in units of 1000 bytes, rounded down. A totalSize of 64908999 gives 64908,
  // plus 627 is 65535 and passes; 64909000 gives 65536 and is an error.
  const uint32_t needKb = d.totalSize / 1000;
  if (needKb > 0xFFFF || needKb + kReserveKb > kViewerXmsKb) {
    report.Error(here, "totalSize " + std::to_string(d.totalSize) + " asks for " +
                           std::to_string(needKb + kReserveKb) +
                           " KB of extended memory; the viewer has at most " + std::to_string(kViewerXmsKb) +
                           " KB");
  }
}

// Only an incomplete head ends the check early, as the later parts have no full directory and font
// to work on. A wrong magic or a bad directory is reported and the rest still runs, so one call
// lists as many problems as it can.
Report CheckDataImage(const DataImage& image) {
  Report report;
  if (!image.headComplete) {
    report.Error(Place::Directory(),
                 "the file has " + std::to_string(image.fileSize) +
                     " bytes, fewer than the 5849 of magic, directory and font: the viewer "
                     "stops with a disk-read error");
    return report;
  }
  if (!image.MagicOk()) {
    report.Error(Place::Directory(),
                 "the file does not start with \"DV3\": the viewer refuses it as damaged");
  }
  CheckDirectory(image, report);
  CheckStreams(image, report);
  CheckPictures(image, report);
  CheckSprites(image, report);
  CheckTexts(image, report);
  CheckFontGlyphs(image, report);
  return report;
}

// Adds nothing to the report when the load succeeds, and one error when the loader ends the
// program or raises a RuntimeError. Other exceptions pass on to the caller.
void CheckWithLoader(const std::string& path, Report& report) {
  host::HostSettings settings;
  settings.host = "headless";
  settings.xmsKb = kViewerXmsKb;
  // No console: the loader's message comes back through ConsoleBytes.
  host::headless::HeadlessHost host(settings, host::headless::HeadlessHost::ConsoleSink{nullptr, false});
  store::ExtendedMemory memory(settings.xmsKb);
  store::DataLoader loader(host, memory);
  std::string stop;
  try {
    const store::LoadedIssue issue = loader.LoadDataFile(path);
    // The load was only a trial, so its store is given back at once.
    memory.XmsRelease(issue.storeHandle);
    return;
  } catch (const host::ProgramEnd&) {
    // The exception is not asked for its text: the loader's message is in the host's console
    // bytes, in code page 866, and must become UTF-8 for the report.
    stop = codec::Cp866ToUtf8(host.ConsoleBytes());
  } catch (const host::RuntimeError& error) {
    stop = error.what;
  }
  report.Error(Place::Directory(), "the viewer would stop at start-up: \"" + OneLine(stop) + "\"");
}

}  // namespace dovrel::tool
