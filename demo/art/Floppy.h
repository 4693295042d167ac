#pragma once
// The 3.5-inch floppy disk with «Сквол #4» on its label: drawn
// beside the main menu and, on its own, as the program's icon (raster and
// SVG from the same parts).

#include <cstdint>
#include <string_view>
#include <vector>

#include "ConsoleFont.h"
#include "Raster.h"

namespace dovrel::demo::art {

struct FloppyPlacement {
  float cx = 0;  // centre, in canvas pixels
  float cy = 0;
  float angle = 0;  // radians, clockwise on screen
  float scale = 1;  // canvas pixels per unit of the disk
};

void DrawFloppy(Canvas& c, const ConsoleFont& font, const FloppyPlacement& at);

// The disk's geometry in its own units: origin at the centre, x right, y
// down, the body a square of side 2 × kFloppyHalf with rounded corners and
// its top right corner cut.
inline constexpr float kFloppyHalf = 66;
inline constexpr float kFloppyCornerRadius = 4;
inline constexpr float kFloppyCut = 2 * kFloppyHalf - 9;  // the cut: u - v = kFloppyCut
// The body's colours along the diagonal from the top left to the bottom right.
inline constexpr uint32_t kFloppyBodyStops[] = {0x4A5488, 0x2A3262, 0x1A1E40};
inline constexpr Rgb kFloppyShadow = Hex(0x000000);
inline constexpr float kFloppyShadowOpacity = 0.6F;
inline constexpr float kFloppyShadowDx = 6;
inline constexpr float kFloppyShadowDy = 9;
inline constexpr float kFloppyShadowBlur = 6;

enum class FloppyFinish {
  kFlat,   // `colour`
  kMetal,  // the shutter's brushed shine, across u
  kLabel,  // `colour`, with a band of kLabelBand above v = kLabelBandEnd
  kWords,  // the title, written in `colour` from (u0, v0), cells of kWordsCell
};
inline constexpr uint32_t kLabelBand = 0xD8503A;
inline constexpr float kLabelBandEnd = 4;
inline constexpr std::string_view kFloppyWords = "Сквол #4";
inline constexpr float kWordsCell = 11;  // glyph width; the height is twice that

// A rounded rectangle of the disk, in drawing order.
struct FloppyPart {
  float u0, v0, u1, v1;
  float radius;
  uint32_t colour;
  float opacity;
  FloppyFinish finish = FloppyFinish::kFlat;
};
const std::vector<FloppyPart>& FloppyParts();

// The shutter's colour at u.
Rgb MetalShine(float u);

}  // namespace dovrel::demo::art
