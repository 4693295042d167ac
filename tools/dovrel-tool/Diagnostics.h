#pragma once
// Problems found in a data file or an issue source, each with the place it
// concerns. A place names an entry and, inside it, a page, line, paragraph
// or slot; the check command prints it as such ("gallery 12, page 3, line
// 5"), pack maps it back to the source file and line that made it.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "authoring/IssueBuilder.h"

namespace dovrel::tool {

enum class Severity { kError, kWarning, kNote };

enum class Area { kFile, kDirectory, kFont, kSpriteBank, kSprite, kPicture, kGallery, kText };

struct Place {
  Area area = Area::kFile;
  int number = 0;  // sprite, picture, gallery or text number (1-based)
  int page = 0;    // gallery or text page, 0 if none
  int line = 0;    // gallery line 1..16, 0 if none
  int block = 0;   // text paragraph in reading order (1-based), 0 if none
  int slot = -1;   // text line slot 0..11, -1 if none

  static Place Directory() { return {Area::kDirectory}; }
  static Place Font() { return {Area::kFont}; }
  static Place SpriteBank() { return {Area::kSpriteBank}; }
  static Place Sprite(int n) { return {Area::kSprite, n}; }
  static Place Picture(int n) { return {Area::kPicture, n}; }
  static Place Gallery(int n, int page = 0, int line = 0) { return {Area::kGallery, n, page, line}; }
  static Place Text(int n, int page = 0, int block = 0, int slot = -1) {
    return {Area::kText, n, page, 0, block, slot};
  }
};

// The place of a whole entry of the file.
Place PlaceOf(authoring::EntryId id);

// A message of several lines (the viewer's console output) on one line.
std::string OneLine(const std::string& text);

// "gallery 12, page 3, line 5"; empty for Area::kFile.
std::string Describe(const Place& place);

// Where a problem is shown: a file and, if known, its line.
struct SourcePosition {
  std::string file;
  int line = 0;
};

struct Problem {
  Severity severity = Severity::kError;
  Place place;
  std::string message;
  SourcePosition source;  // set for problems found in a source file
};

class Report {
 public:
  void Add(Severity severity, const Place& place, std::string message);
  void Error(const Place& place, std::string message) { Add(Severity::kError, place, std::move(message)); }
  void Warning(const Place& place, std::string message) {
    Add(Severity::kWarning, place, std::move(message));
  }
  void Note(const Place& place, std::string message) { Add(Severity::kNote, place, std::move(message)); }
  // A problem found at a line of a source file.
  void AddAt(Severity severity, const SourcePosition& source, const Place& place, std::string message);
  void ErrorAt(const SourcePosition& source, const Place& place, std::string message) {
    AddAt(Severity::kError, source, place, std::move(message));
  }
  void Append(const Report& other);

  [[nodiscard]] const std::vector<Problem>& Problems() const { return problems_; }
  [[nodiscard]] int Errors() const;
  [[nodiscard]] int Warnings() const;

 private:
  std::vector<Problem> problems_;
};

// One line "FILE[:LINE]: [PLACE: ]error|warning|note: MESSAGE"; the
// problem's own source position, if it has one, wins over `position`.
std::string FormatProblem(const SourcePosition& position, const Problem& problem);

}  // namespace dovrel::tool
