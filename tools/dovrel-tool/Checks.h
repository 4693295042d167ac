#pragma once
// Everything `check` finds wrong with a data file, each problem at the
// entry, page, line or sprite it concerns. Errors are what makes the viewer
// stop, read the wrong bytes, draw outside its place or open what is not
// there; warnings are what it shows badly or never shows.

#include <string>

#include "DataImage.h"
#include "Diagnostics.h"

namespace dovrel::tool {

// Every problem of the file's content.
Report CheckDataImage(const DataImage& image);

// Runs the viewer's own loader over the file at `path` (with the default
// 65535 KB of extended memory); an error if it would stop the program.
void CheckWithLoader(const std::string& path, Report& report);

// The parts, one file each.
void CheckDirectory(const DataImage& image, Report& report);
void CheckPictures(const DataImage& image, Report& report);
void CheckSprites(const DataImage& image, Report& report);
// Texts and galleries together: the links say which galleries are opened.
void CheckTexts(const DataImage& image, Report& report);
void CheckFontGlyphs(const DataImage& image, Report& report);

// What DrawText makes of a line: the characters it draws (ink escapes take
// no room; an escape cut short by the line's end ends the drawing), and
// whether an escape sets ink 0, which hides the rest of the line.
struct DrawnLine {
  int glyphs = 0;
  bool inkZero = false;
  std::string codes;  // the drawn characters
};
DrawnLine Drawn(std::string_view line);

}  // namespace dovrel::tool
