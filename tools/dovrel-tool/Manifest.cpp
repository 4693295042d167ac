/*
 * Turns manifest text into a Manifest and a Manifest back into text. Reading goes line by line: a
 * section line selects the current section, and the key lines after it are stored in the record
 * that section chose. A bad line becomes an error in the report and reading goes on, so one run
 * can show several problems and the caller still gets a Manifest, with errors to be looked up in
 * the report. Writing leaves out what the defaults already say, such as standard sprite names, so
 * the default file names and the writer must change together.
 */
#include "Manifest.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <span>

#include "TextLines.h"
#include "codec/Escaped.h"

namespace dovrel::tool {
namespace {

// The format must hold exactly one int conversion. The result is cut at 31 characters, which the
// short patterns passed below stay under.
std::string Numbered(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Two lowercase digits per byte with one space between bytes, so {0, 255} gives "00 ff";
// ParseReserved reads this form back.
std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t b : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", b);
    if (!text.empty()) {
      text += ' ';
    }
    text += pair;
  }
  return text;
}

// Spaces are dropped wherever they stand, so the bytes may be written in pairs or as one run.
// Exactly 16 digits must remain; anything else gives no value, never a partly filled array.
std::optional<std::array<uint8_t, 8>> ParseReserved(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c != ' ') {
      digits += c;
    }
  }
  if (digits.size() != 16) {
    return std::nullopt;
  }
  std::array<uint8_t, 8> bytes{};
  for (size_t i = 0; i < 8; ++i) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
      // Byte i comes from digits 2i and 2i + 1, high digit first: "1f" gives 1, then 1 * 16 + 15 =
      // 31.
      const char c = digits[2 * i + k];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      value = value * 16 + digit;
    }
    bytes[i] = static_cast<uint8_t>(value);
  }
  return bytes;
}

// Takes one to eight digits in either case. The length limit is what keeps the value from
// overflowing, since eight digits fill exactly 32 bits.
std::optional<uint32_t> ParseHex32(std::string_view text) {
  if (text.empty() || text.size() > 8) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

// Reads the form ImplodeText writes, a coding word, a space and a size, as in "binary 4096". Both
// parts must be right, or the caller keeps the options it had.
std::optional<authoring::ImplodeOptions> ParseImplode(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view coding = Trim(text.substr(0, space));
  const std::optional<unsigned> size = ParseNumber(Trim(text.substr(space + 1)), 4096);
  authoring::ImplodeOptions options;
  if (coding == "binary") {
    options.coding = authoring::LiteralCoding::kBinary;
  } else if (coding == "ascii") {
    options.coding = authoring::LiteralCoding::kAscii;
  } else {
    return std::nullopt;
  }
  // The limit of 4096 given to ParseNumber still lets other sizes through, such as 3000, so the
  // three permitted ones are checked here.
  if (!size || (*size != 1024 && *size != 2048 && *size != 4096)) {
    return std::nullopt;
  }
  options.dictionarySize = *size;
  return options;
}

// Holds references only, so the file name, the report and the manifest must outlive the reader.
struct Reader {
  const std::string& file;
  Report& report;
  Manifest& manifest;

  void Error(int line, const std::string& message) { report.ErrorAt({file, line}, Place{}, message); }

  // Reports a bad value itself and returns nothing, so callers only store the number when there is
  // one and otherwise leave the field unchanged.
  std::optional<unsigned> Number(int line, std::string_view key, std::string_view value, unsigned max) {
    const std::optional<unsigned> number = ParseNumber(value, max);
    if (!number) {
      Error(line, std::string{key} + ": expected a number from 0 to " + std::to_string(max));
    }
    return number;
  }

  // A key of an entry section ("[picture 3]" and the like); false if unknown.
  bool RecordKey(RecordSettings& record, int line, std::string_view key, std::string_view value) {
    // A known key with a bad value still counts as known: its error is reported here, and
    // returning false as well would add a second, misleading "unknown key" error.
    if (key == "file") {
      record.file = value;
    } else if (key == "implode") {
      if (const auto options = ParseImplode(value)) {
        record.implode = *options;
      } else {
        Error(line, "implode: expected 'binary' or 'ascii' and a dictionary size of 1024, 2048 or 4096");
      }
    } else if (key == "reserved") {
      if (const auto bytes = ParseReserved(value)) {
        record.reserved = *bytes;
      } else {
        Error(line, "reserved: expected 8 bytes in hexadecimal, like 00 00 00 00 00 00 00 00");
      }
    } else if (key == "offset") {
      if (const auto number = Number(line, key, value, 0xFFFFFFFFU)) {
        record.offset = *number;
      }
    } else if (key == "keep") {
      record.keep = value;
    } else if (key == "keep-crc") {
      if (const auto crc = ParseHex32(value)) {
        record.keepCrc = *crc;
      } else {
        Error(line, "keep-crc: expected 8 hexadecimal digits");
      }
    } else {
      return false;
    }
    return true;
  }
};

// kNone stands both for the start of the file, before a section line, and for a section line that
// was rejected.
enum class Kind { kNone, kIssue, kSprites, kSprite, kPicture, kGallery, kText };

// The manifest read line by line: the section being read and what has been
// seen so far, for the messages about repeats and omissions.
struct ManifestReader : Reader {
  ManifestReader(const std::string& fileName, Report& out, Manifest& into) : Reader{fileName, out, into} {}

  Kind kind = Kind::kNone;
  // Meaningful only while kind is a numbered section; it keeps its old value when an unnumbered
  // one begins.
  int number = 0;
  bool haveIssue = false;
  bool haveFormat = false;
  std::map<std::string, int> seenSections;
  // Keys of the current section only, each with its line; Section empties it, so the same key may
  // appear in every section.
  std::map<std::string, int> seenKeys;

  // A "[name]" or "[name N]" line.
  void Section(int line, std::string_view content) {
    if (!content.ends_with(']')) {
      Error(line, "a section line is '[name]' or '[name N]'");
      // Without this reset, the keys below a malformed section line would be stored in the section
      // before it.
      kind = Kind::kNone;
      return;
    }
    const std::string_view inside = Trim(content.substr(1, content.size() - 2));
    const size_t space = inside.find(' ');
    // With no space, npos as the length takes the whole text, so "[issue]" gives the name "issue"
    // and an empty argument.
    const std::string_view name = inside.substr(0, space);
    const std::string_view argument = space == std::string_view::npos ? "" : Trim(inside.substr(space + 1));
    seenKeys.clear();
    const std::string sectionKey{inside};
    // A repeated section is an error but is still entered, so its keys are checked too instead of
    // each being reported as outside a section.
    if (const auto seen = seenSections.find(sectionKey); seen != seenSections.end()) {
      Error(line, "section [" + codec::Escaped(sectionKey) + "] again (first at line " +
                      std::to_string(seen->second) + ")");
    }
    seenSections[sectionKey] = line;
    struct Table {
      std::string_view name;
      Kind kind;
      int capacity;
    };
    // A capacity of 0 marks a section that takes no number; for the others it is the highest N
    // accepted, and also the size of the array that N indexes in the manifest.
    static constexpr Table kTables[] = {{"issue", Kind::kIssue, 0},
                                        {"sprites", Kind::kSprites, 0},
                                        {"sprite", Kind::kSprite, authoring::kIssueSprites},
                                        {"picture", Kind::kPicture, format::kPictureCapacity},
                                        {"gallery", Kind::kGallery, format::kGalleryCapacity},
                                        {"text", Kind::kText, format::kTextCapacity}};
    // Cleared before the search, so a section that fails below, such as "[picture 0]", leaves no
    // section open and its keys are refused.
    kind = Kind::kNone;
    bool matched = false;
    for (const Table& table : kTables) {
      if (table.name != name) {
        continue;
      }
      matched = true;
      if (table.capacity == 0) {
        if (!argument.empty()) {
          Error(line, "section [" + std::string{name} + "] takes no number");
          break;
        }
        kind = table.kind;
        break;
      }
      const std::optional<unsigned> n = ParseNumber(argument, static_cast<unsigned>(table.capacity));
      // N counts from 1 while the arrays count from 0; refusing 0 here is what keeps number - 1 a
      // valid index later.
      if (!n || *n == 0) {
        Error(line,
              "section [" + std::string{name} + " N] needs N from 1 to " + std::to_string(table.capacity));
        break;
      }
      kind = table.kind;
      number = static_cast<int>(*n);
      break;
    }
    if (!matched) {
      Error(line, "unknown section [" + codec::Escaped(sectionKey) +
                      "] (known: issue, sprites, sprite N, picture N, gallery N, text N)");
    }
    NoteSectionLine(line);
  }

  // The line where a record's section starts, for the messages about it.
  void NoteSectionLine(int line) {
    // When no numbered section has been read yet, number is 0 and this wraps to a huge value. That
    // does no harm because only the numbered kinds use the index, and they set number to at least
    // 1 first. KeyValue relies on the same rule.
    const size_t index = static_cast<size_t>(number - 1);
    switch (kind) {
      case Kind::kIssue:
        haveIssue = true;
        manifest.countsLine = line;
        break;
      case Kind::kSprites:
        manifest.spriteBank.line = line;
        break;
      case Kind::kSprite:
        manifest.sprites[index].line = line;
        break;
      case Kind::kPicture:
        manifest.pictures[index].line = line;
        break;
      case Kind::kGallery:
        manifest.galleries[index].line = line;
        break;
      case Kind::kText:
        manifest.texts[index].line = line;
        break;
      case Kind::kNone:
        break;
    }
  }

  // A "key = value" line.
  void KeyValue(int line, std::string_view content) {
    // The first '=' splits the line, so a value may itself hold one: "font = a=b.png" gives the
    // key "font" and the value "a=b.png".
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      Error(line, "expected 'key = value' or a '[section]' line");
      return;
    }
    const std::string key{Trim(content.substr(0, equals))};
    const std::string_view value = Trim(content.substr(equals + 1));
    if (kind == Kind::kNone) {
      Error(line, "'" + codec::Escaped(key) + "' outside a known section");
      return;
    }
    // A repeat is reported, yet the line still goes to its section's handler so that its value is
    // checked as well.
    if (const auto seen = seenKeys.find(key); seen != seenKeys.end()) {
      Error(line, "'" + codec::Escaped(key) + "' again in this section (first at line " +
                      std::to_string(seen->second) + ")");
    }
    seenKeys[key] = line;
    const size_t index = static_cast<size_t>(number - 1);
    bool known = true;
    switch (kind) {
      case Kind::kIssue:
        known = IssueKey(line, key, value);
        break;
      case Kind::kSprites:
        known = SpriteBankKey(line, key, value);
        break;
      case Kind::kSprite:
        known = SpriteKey(index, line, key, value);
        break;
      case Kind::kPicture:
        known = RecordKey(manifest.pictures[index], line, key, value);
        break;
      case Kind::kGallery:
        known = RecordKey(manifest.galleries[index], line, key, value);
        break;
      case Kind::kText:
        known = TextKey(index, line, key, value);
        break;
      case Kind::kNone:
        break;
    }
    if (!known) {
      Error(line, "unknown key '" + codec::Escaped(key) + "' in this section (see docs/issue-format.md)");
    }
  }

  // Each returns false for a key its section does not know.
  bool IssueKey(int line, const std::string& key, std::string_view value) {
    if (key == "format") {
      // Set before the value is checked, so a wrong format number gives one error and not also the
      // one about a missing 'format'.
      haveFormat = true;
      if (const auto v = Number(line, key, value, 1000); v && *v != kFormatVersion) {
        Error(line, "format " + std::to_string(*v) + " is not known to this tool (it reads format " +
                        std::to_string(kFormatVersion) + ")");
      }
    } else if (key == "pictures" || key == "galleries" || key == "texts") {
      if (const auto v = Number(line, key, value, 65535)) {
        (key == "pictures"    ? manifest.pictureCount
         : key == "galleries" ? manifest.galleryCount
                              : manifest.textCount) = *v;
      }
    } else if (key == "total-size") {
      // "auto" stores nothing, and the empty optional then stands for it; WriteManifest turns that
      // back into the word.
      if (value != "auto") {
        if (const auto v = ParseNumber(value, 0xFFFFFFFFU)) {
          manifest.totalSize = *v;
        } else {
          Error(line, "total-size: expected 'auto' or a number of bytes");
        }
      }
    } else if (key == "font") {
      manifest.font = value;
    } else {
      return false;
    }
    return true;
  }
  bool SpriteBankKey(int line, const std::string& key, std::string_view value) {
    if (key == "unnamed") {
      if (const auto v = Number(line, key, value, 65535)) {
        manifest.unnamed = static_cast<uint16_t>(*v);
      }
    } else {
      // This section names no source file, so 'file' is turned down before RecordKey, which would
      // accept it. WriteManifest likewise passes withFile as false for this record.
      return key != "file" && RecordKey(manifest.spriteBank, line, key, value);
    }
    return true;
  }
  bool SpriteKey(size_t index, int line, const std::string& key, std::string_view value) {
    if (key == "file") {
      manifest.sprites[index].file = value;
    } else if (key == "width") {
      // A maximum of 0 leaves 0 as the one number that passes; the value itself is not needed,
      // only the fact that it parsed.
      if (ParseNumber(value, 0)) {
        manifest.sprites[index].empty = true;
      } else {
        Error(line,
              "width: only 'width = 0' (a sprite with no pixels) is written here; "
              "other sizes come from the PNG");
      }
    } else if (key == "last-row") {
      if (const auto v = Number(line, key, value, 65535)) {
        // The manifest gives the last row, counted from 0, but the field holds a row count:
        // "last-row = 0" is stored as 1, and 65535 as 65536, which the 32-bit field can hold.
        // WriteManifest subtracts the 1 again.
        manifest.sprites[index].emptyRows = *v + 1;
      }
    } else {
      return false;
    }
    return true;
  }
  bool TextKey(size_t index, int line, const std::string& key, std::string_view value) {
    if (key == "left" || key == "top") {
      if (const auto v = Number(line, key, value, 65535)) {
        (key == "left" ? manifest.textLeft : manifest.textTop)[index] = static_cast<uint16_t>(*v);
      }
    } else {
      // The two position keys live in arrays of their own beside the records; every other key is
      // an ordinary record key.
      return RecordKey(manifest.texts[index], line, key, value);
    }
    return true;
  }
};

}  // namespace

// The number is padded with zeros to at least two digits, so 3 gives "pictures/03.png".
std::string PictureFile(int n) {
  return Numbered("pictures/%02d.png", n);
}
std::string SpriteFile(int n) {
  return Numbered("sprites/%02d.png", n);
}
std::string GalleryFile(int n) {
  return Numbered("galleries/%03d.txt", n);
}
std::string TextFile(int n) {
  return Numbered("texts/%d.txt", n);
}

// Every slot gets its default name, even those beyond the counts, so a manifest may leave out
// 'file' wherever the source uses the standard name. A 'file' key then simply replaces it.
Manifest::Manifest() {
  for (int n = 1; n <= format::kPictureCapacity; ++n) {
    pictures[static_cast<size_t>(n - 1)].file = PictureFile(n);
  }
  for (int n = 1; n <= format::kGalleryCapacity; ++n) {
    galleries[static_cast<size_t>(n - 1)].file = GalleryFile(n);
  }
  for (int n = 1; n <= format::kTextCapacity; ++n) {
    texts[static_cast<size_t>(n - 1)].file = TextFile(n);
  }
  for (int n = 1; n <= authoring::kIssueSprites; ++n) {
    sprites[static_cast<size_t>(n - 1)].file = SpriteFile(n);
  }
}

std::string ImplodeText(const authoring::ImplodeOptions& options) {
  return std::string{options.coding == authoring::LiteralCoding::kAscii ? "ascii" : "binary"} + " " +
         std::to_string(options.dictionarySize);
}

// The returned manifest is complete in shape even after errors: fields whose lines were missing or
// refused keep their defaults.
Manifest ReadManifest(std::string_view text, const std::string& file, Report& report) {
  Manifest manifest;
  ManifestReader reader(file, report, manifest);
  for (const TextFileLine& line : SplitTextFile(text)) {
    const std::string_view content = Trim(line.utf8);
    // A '#' starts a comment only at the beginning of a line; after a value it is part of the
    // value.
    if (content.empty() || content.starts_with('#')) {
      continue;
    }
    if (content.starts_with('[')) {
      reader.Section(line.number, content);
    } else {
      reader.KeyValue(line.number, content);
    }
  }
  // The missing format is only reported when the section exists, so a manifest without [issue]
  // gets one error here instead of two. That error has no line to point at and uses 0.
  if (!reader.haveIssue) {
    report.ErrorAt({file, 0}, Place{}, "no [issue] section: it gives the counts of the tables");
  } else if (!reader.haveFormat) {
    report.ErrorAt({file, manifest.countsLine}, Place{}, "[issue] lacks 'format = 1'");
  }
  return manifest;
}

// Sections come out in a fixed order, with keys in the order written here, so equal manifests give
// equal text.
std::string WriteManifest(const Manifest& m) {
  std::string text =
      "# dovrel issue source: the manifest. Format: docs/issue-format.md\n"
      "[issue]\n"
      "format = " +
      std::to_string(kFormatVersion) + "\n";
  text += "pictures = " + std::to_string(m.pictureCount) + "\n";
  text += "galleries = " + std::to_string(m.galleryCount) + "\n";
  text += "texts = " + std::to_string(m.textCount) + "\n";
  text += "total-size = " + (m.totalSize ? std::to_string(*m.totalSize) : std::string{"auto"}) + "\n";
  text += "font = " + m.font + "\n";
  // A loaded record gets its file, implode options and keep data. One beyond its count has no
  // entry, so just its reserved bytes and its offset, if set, are written.
  auto record = [&text](const RecordSettings& r, bool loaded, bool withFile) {
    if (loaded) {
      if (withFile) {
        text += "file = " + r.file + "\n";
      }
      text += "implode = " + ImplodeText(r.implode) + "\n";
    }
    text += "reserved = " + Hex(r.reserved) + "\n";
    if (!loaded && r.offset) {
      text += "offset = " + std::to_string(*r.offset) + "\n";
    }
    if (loaded && !r.keep.empty()) {
      char crc[16];
      // Padded to eight digits, so 0x1a2b is written as "00001a2b".
      std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(r.keepCrc));
      text += "keep = " + r.keep + "\nkeep-crc = " + crc + "\n";
    }
  };
  // Tells whether a record beyond its count holds anything worth keeping: a nonzero offset or a
  // nonzero reserved byte. Dropping such a record would lose data that cannot be rebuilt from the
  // counts.
  auto unused = [](const RecordSettings& r) {
    return (r.offset && *r.offset != 0) ||
           std::any_of(r.reserved.begin(), r.reserved.end(), [](uint8_t b) { return b != 0; });
  };
  text += "\n[sprites]\nunnamed = " + std::to_string(m.unnamed) + "\n";
  record(m.spriteBank, true, false);
  for (int s = 1; s <= authoring::kIssueSprites; ++s) {
    const SpriteSettings& sprite = m.sprites[static_cast<size_t>(s - 1)];
    // An ordinary sprite with the standard file name gets no section at all, since the Manifest
    // constructor supplies that name on reading.
    if (sprite.empty) {
      text += "\n[sprite " + std::to_string(s) +
              "]\nwidth = 0\nlast-row = " + std::to_string(sprite.emptyRows - 1) + "\n";
    } else if (sprite.file != SpriteFile(s)) {
      text += "\n[sprite " + std::to_string(s) + "]\nfile = " + sprite.file + "\n";
    }
  }
  auto table = [&](const char* name, const auto& records, uint32_t count) {
    for (size_t n = 0; n < records.size(); ++n) {
      // n counts from 0, so with a count of 2 the sections 1 and 2 are loaded and section 3 is
      // not.
      const bool loaded = n < count;
      if (!loaded && !unused(records[n])) {
        continue;
      }
      text += "\n[" + std::string{name} + " " + std::to_string(n + 1) + "]\n";
      record(records[n], loaded, true);
    }
  };
  table("picture", m.pictures, m.pictureCount);
  table("gallery", m.galleries, m.galleryCount);
  // Texts do not go through the table helper because every slot has a position of its own: left
  // and top are written even when the record is neither loaded nor holds anything to keep.
  for (size_t n = 0; n < m.texts.size(); ++n) {
    const bool loaded = n < m.textCount;
    text += "\n[text " + std::to_string(n + 1) + "]\n";
    text += "left = " + std::to_string(m.textLeft[n]) + "\ntop = " + std::to_string(m.textTop[n]) + "\n";
    if (loaded || unused(m.texts[n])) {
      record(m.texts[n], loaded, true);
    }
  }
  return text;
}

}  // namespace dovrel::tool
