/*
 * Collects problems in the order they are found and turns each into one line of text. A Place says
 * where in the issue a problem lies, and Describe words it from the area down to the slot. Report
 * only stores and counts; nothing is worded until FormatProblem joins the file position, the
 * described place, the severity and the message.
 */
#include "Diagnostics.h"

#include <algorithm>
#include <utility>

#include "codec/Escaped.h"

namespace dovrel::tool {

Place PlaceOf(authoring::EntryId id) {
  switch (id.kind) {
    case authoring::EntryKind::kPicture:
      return Place::Picture(id.number);
    case authoring::EntryKind::kGallery:
      return Place::Gallery(id.number);
    case authoring::EntryKind::kText:
      return Place::Text(id.number);
    case authoring::EntryKind::kSpriteBank:
      break;
  }
  // The sprite bank is a single entry without a number, so its case leaves the switch and ends
  // here.
  return Place::SpriteBank();
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      // A run of line breaks gives one space and leading breaks give none: "\r\na\r\n\r\nb\n"
      // becomes "a b".
      if (!line.empty() && line.back() != ' ') {
        line += ' ';
      }
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

std::string Describe(const Place& place) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (!text.empty()) {
      text += ", ";
    }
    text += part;
  };
  switch (place.area) {
    case Area::kFile:
      // Returns before the page, line and slot are looked at, so the result is empty even if they
      // are set; FormatProblem then leaves the place out.
      return {};
    case Area::kDirectory:
      add("directory");
      break;
    case Area::kFont:
      add("font");
      break;
    case Area::kSpriteBank:
      add("sprite bank");
      break;
    case Area::kSprite:
      add("sprite " + std::to_string(place.number));
      break;
    case Area::kPicture:
      add("picture " + std::to_string(place.number));
      break;
    case Area::kGallery:
      add("gallery " + std::to_string(place.number));
      break;
    case Area::kText:
      add("text " + std::to_string(place.number));
      break;
  }
  if (place.page > 0) {
    add("page " + std::to_string(place.page));
  }
  if (place.line > 0) {
    add("line " + std::to_string(place.line));
  }
  if (place.block > 0) {
    add("paragraph " + std::to_string(place.block));
  }
  // Slots count from 0, so -1 means none here, while pages, lines and paragraphs use 0.
  // Place::Text(3, 2, 0, 5) gives "text 3, page 2, slot 5".
  if (place.slot >= 0) {
    add("slot " + std::to_string(place.slot));
  }
  return text;
}

void Report::Add(Severity severity, const Place& place, std::string message) {
  problems_.push_back({severity, place, std::move(message), {}});
}

void Report::AddAt(Severity severity, const SourcePosition& source, const Place& place, std::string message) {
  problems_.push_back({severity, place, std::move(message), source});
}

void Report::Append(const Report& other) {
  // The other report must not be this one, as a vector cannot insert a range of its own elements.
  problems_.insert(problems_.end(), other.problems_.begin(), other.problems_.end());
}

int Report::Errors() const {
  return static_cast<int>(std::count_if(problems_.begin(), problems_.end(),
                                        [](const Problem& p) { return p.severity == Severity::kError; }));
}

int Report::Warnings() const {
  return static_cast<int>(std::count_if(problems_.begin(), problems_.end(),
                                        [](const Problem& p) { return p.severity == Severity::kWarning; }));
}

std::string FormatProblem(const SourcePosition& given, const Problem& problem) {
  const SourcePosition& position = problem.source.file.empty() ? given : problem.source;
  std::string text = position.file;
  if (position.line > 0) {
    text += ":" + std::to_string(position.line);
  }
  text += ": ";
  const std::string where = Describe(problem.place);
  if (!where.empty()) {
    text += where + ": ";
  }
  switch (problem.severity) {
    case Severity::kError:
      text += "error: ";
      break;
    case Severity::kWarning:
      text += "warning: ";
      break;
    case Severity::kNote:
      text += "note: ";
      break;
  }
  // Values from the sources are echoed in messages: no control character
  // of theirs reaches the terminal.
  return codec::Escaped(text + problem.message, std::string::npos);
}

}  // namespace dovrel::tool
