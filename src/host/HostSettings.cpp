/*
 * Builds the host's settings from environment variables, with the settings file as the fallback
 * for a variable that is unset or empty. ReadHostSettings asks a Reader for one setting after
 * another, parses the text and writes a field only when the value is good, so a bad one leaves the
 * default standing. Reader remembers which source the latest value came from, and that decides
 * whether a failure becomes part of the error text or a note. Reading goes on after a failure, so
 * one run reports the bad values together.
 */
#include "host/HostSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "codec/Escaped.h"
#include "host/PicturesFolder.h"
#include "host/SettingsFile.h"

namespace dovrel::host {
namespace {

// tolower is undefined for negative values other than EOF, and a plain char above 7Fh may be
// negative, hence the cast to unsigned char first.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return text;
}

// A whole decimal number within [min, max], nothing else around it.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t min, uint32_t max) {
  // Ten digits are enough for the largest uint32_t and cannot overflow the 64-bit value, so the
  // range test below sees the true number before it is narrowed. Leading zeros are accepted within
  // that length: "007" is 7.
  if (text.empty() || text.size() > 10) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first non-digit; comparing `end` with the end of the text is
  // what refuses "12x".
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// hh:mm:ss.cc (or hh:mm:ss); the hour may have one digit.
std::optional<uint32_t> ParseTime(std::string_view text) {
  const size_t firstColon = text.find(':');
  if (firstColon == std::string_view::npos || firstColon == 0 || firstColon > 2) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(firstColon + 1);
  // What follows the hour must be exactly "mm:ss" or "mm:ss.cc". This length test also makes the
  // fixed indexes and substr offsets below valid.
  if (rest.size() != 5 && rest.size() != 8) {
    return std::nullopt;
  }
  if (rest[2] != ':' || (rest.size() == 8 && rest[5] != '.')) {
    return std::nullopt;
  }
  const auto hours = ParseNumber(text.substr(0, firstColon), 0, 23);
  const auto minutes = ParseNumber(rest.substr(0, 2), 0, 59);
  const auto seconds = ParseNumber(rest.substr(3, 2), 0, 59);
  const auto hundredths =
      rest.size() == 8 ? ParseNumber(rest.substr(6, 2), 0, 99) : std::optional<uint32_t>(0);
  // from_chars accepts no sign, so "-1" and "+1" are refused here too.
  if (!hours || !minutes || !seconds || !hundredths) {
    return std::nullopt;
  }
  // The result is milliseconds since midnight: "9:05:30.25" gives 9 × 60 + 5 = 545 minutes, 32730
  // seconds, then 32730000 + 250 = 32730250. The largest, 23:59:59.99, is 86399990 and fits in 32
  // bits.
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *hundredths * 10;
}

// Case is ignored. An unknown word gives nullopt rather than false, so that Flag can report it and
// leave the setting alone.
std::optional<bool> ParseFlag(const std::string& text) {
  const std::string value = Lower(text);
  if (value == "1" || value == "yes" || value == "true" || value == "on") {
    return true;
  }
  if (value == "0" || value == "no" || value == "false" || value == "off") {
    return false;
  }
  return std::nullopt;
}

// Fetches values and collects complaints about them. Fail reports on the source of the latest Get,
// so it must be called before the next setting is fetched. The lookup and the file are held by
// reference and pointer and must outlive the reader.
class Reader {
 public:
  Reader(const EnvironmentLookup& lookup, const SettingsFile* file) : lookup_(lookup), file_(file) {}

  // The variable's value, else the file's for the same setting; an empty
  // value counts as unset. Remembers where it came from, for Fail.
  std::optional<std::string> Get(const std::string& name) {
    // Without this reset, a bad variable read after a value from the file would be blamed on that
    // earlier line.
    fileLine_ = 0;
    fileKey_ = nullptr;
    std::optional<std::string> value = lookup_(name);
    // Dropping the empty value here lets the file's line for the setting still apply.
    if (value && value->empty()) {
      value = std::nullopt;
    }
    if (!value && file_ != nullptr) {
      for (const FileKey& k : kFileKeys) {
        const auto found = file_->values.find(k.key);
        if (name == k.variable && found != file_->values.end() && !found->second.text.empty()) {
          fileLine_ = found->second.line;
          fileKey_ = k.key;
          value = found->second.text;
        }
      }
    }
    return value;
  }

  // A bad variable is an error; a bad line of the file a note, and the
  // setting keeps its default (the caller has not touched it).
  void Fail(const std::string& name, const std::string& takes, const std::string& got) {
    // fileKey_ is set only where file_ was found non-null, so this test also covers the
    // dereference below.
    if (fileKey_ != nullptr) {
      notes_.push_back({fileLine_, SettingsLinePrefix(*file_, fileLine_) + fileKey_ + " must be " + takes +
                                       ", got '" + codec::Escaped(got) + "'; the default is used"});
      return;
    }
    // Errors are joined by line breaks, with none before the first or after the last.
    if (!error_.empty()) {
      error_ += '\n';
    }
    error_ += name + " must be " + takes + ", got '" + codec::Escaped(got) + "'";
  }

  void Flag(const std::string& name, bool& out) {
    if (const auto value = Get(name)) {
      if (const auto flag = ParseFlag(*value)) {
        out = *flag;
      } else {
        Fail(name, "1 or 0", *value);
      }
    }
  }

  // Takes the text unchecked, so a path setting never reaches Fail; with no value `out` keeps what
  // it had.
  void Path(const std::string& name, std::string& out) {
    if (const auto value = Get(name)) {
      out = *value;
      // The shell expands ~ in a variable; the file's lines get the same.
      if (fileKey_ != nullptr && out.starts_with("~/")) {
        // HOME is asked of the lookup directly, as Get would replace the record of the current
        // source. substr(1) keeps the slash: with HOME=/home/me, "~/shots" becomes
        // "/home/me/shots". If HOME is unset, the "~" stays as written.
        if (const auto home = lookup_("HOME")) {
          out = *home + out.substr(1);
        }
      }
    }
  }

  [[nodiscard]] const std::string& Error() const { return error_; }
  [[nodiscard]] const std::vector<SettingsNote>& Notes() const { return notes_; }

 private:
  const EnvironmentLookup& lookup_;
  const SettingsFile* file_;
  int fileLine_ = 0;
  const char* fileKey_ = nullptr;
  std::string error_;
  std::vector<SettingsNote> notes_;
};

}  // namespace

// `file` may be null, and then only the variables count. A bad variable does not stop the reading:
// the caller gets the other settings filled in and must look at `error` to learn of it.
SettingsResult ReadHostSettings(const EnvironmentLookup& lookup, const SettingsFile* file) {
  SettingsResult result;
  HostSettings& s = result.settings;
  Reader reader(lookup, file);

  if (const auto value = reader.Get("DOVREL_HOST")) {
    const std::string host = Lower(*value);
    if (host == "sdl" || host == "headless") {
      s.host = host;
    } else {
      // Fail gets the text as the user typed it, not the lowered copy.
      reader.Fail("DOVREL_HOST", "sdl or headless", *value);
    }
  }
  reader.Path("DOVREL_SCRIPT", s.script);
  reader.Path("DOVREL_TRACE", s.trace);
  if (const auto value = reader.Get("DOVREL_TIME")) {
    if (const auto ms = ParseTime(*value)) {
      s.startMs = *ms;
    } else {
      reader.Fail("DOVREL_TIME", "hh:mm:ss.cc", *value);
    }
  }
  if (const auto value = reader.Get("DOVREL_SCALE")) {
    const std::string scale = Lower(*value);
    if (scale == "integer") {
      s.scaleMode = ScaleMode::kInteger;
    } else if (scale == "fit") {
      s.scaleMode = ScaleMode::kFit;
    } else if (const auto factor = ParseNumber(scale, 1, 16)) {
      // The factor is written only together with kFixed; the two named modes leave it at its
      // default.
      s.scaleMode = ScaleMode::kFixed;
      s.scaleFactor = static_cast<int>(*factor);
    } else {
      reader.Fail("DOVREL_SCALE", "integer, fit or a whole factor 1 to 16", *value);
    }
  }
  if (const auto value = reader.Get("DOVREL_FILTER")) {
    const std::string filter = Lower(*value);
    if (filter == "sharp") {
      s.filter = ScaleFilter::kSharp;
    } else if (filter == "nearest") {
      s.filter = ScaleFilter::kNearest;
    } else {
      reader.Fail("DOVREL_FILTER", "sharp or nearest", *value);
    }
  }
  reader.Flag("DOVREL_FULLSCREEN", s.fullscreen);
  if (const auto value = reader.Get("DOVREL_VOLUME")) {
    if (const auto volume = ParseNumber(*value, 0, 16)) {
      s.volume = static_cast<int>(*volume);
    } else {
      reader.Fail("DOVREL_VOLUME", "a volume step from 0 to 16", *value);
    }
  }
  if (const auto value = reader.Get("DOVREL_CONSOLE")) {
    const std::string console = Lower(*value);
    if (console == "utf8" || console == "utf-8") {
      s.console = ConsoleEncoding::kUtf8;
    } else if (console == "cp866") {
      s.console = ConsoleEncoding::kCp866;
    } else {
      reader.Fail("DOVREL_CONSOLE", "utf8 or cp866", *value);
    }
  }
  reader.Path("DOVREL_RECORD", s.record);
  if (const auto value = reader.Get("DOVREL_XMS_KB")) {
    if (const auto kb = ParseNumber(*value, 0, 65535)) {
      s.xmsKb = *kb;
    } else {
      reader.Fail("DOVREL_XMS_KB", "a size in KB from 0 (no XMS driver) to 65535", *value);
    }
  }
  reader.Flag("DOVREL_NO_VESA", s.noVesa);
  reader.Flag("DOVREL_NO_MOUSE", s.noMouse);
  reader.Flag("DOVREL_MUTE_INACTIVE", s.muteInactive);
  reader.Path("DOVREL_SCREENSHOTS", s.screenshotDir);
  // The default is worked out only after both the variable and the file have given no folder.
  if (s.screenshotDir.empty()) {
    s.screenshotDir = DefaultScreenshotFolder(lookup);
  }
  reader.Path("DOVREL_SNAPS", s.snapsDir);

  result.error = reader.Error();
  // The file's notes and its values' in one list, in the file's line order.
  std::vector<SettingsNote> notes = file != nullptr ? file->notes : std::vector<SettingsNote>{};
  notes.insert(notes.end(), reader.Notes().begin(), reader.Notes().end());
  std::stable_sort(notes.begin(), notes.end(),
                   [](const SettingsNote& a, const SettingsNote& b) { return a.line < b.line; });
  for (SettingsNote& note : notes) {
    // The line number has done its work in the sort; only the text goes to the caller.
    result.notes.push_back(std::move(note.text));
  }
  return result;
}

}  // namespace dovrel::host
