#pragma once
// The look, shared by its pictures: a winter night over a city, and
// the lettering styles of its titles. One colour scheme runs through all of
// it: deep indigo and navy, warm gold and amber light, cool silver-blue snow.

#include <cstdint>
#include <string_view>

#include "ConsoleFont.h"
#include "Raster.h"

namespace dovrel::demo::art {

namespace scheme {
inline constexpr Rgb kSkyTop = Hex(0x050818);
inline constexpr Rgb kSkyHigh = Hex(0x0B1030);
inline constexpr Rgb kSkyMiddle = Hex(0x1D1848);
inline constexpr Rgb kSkyLow = Hex(0x4A2460);
inline constexpr Rgb kHorizon = Hex(0xA84A6A);
inline constexpr Rgb kGold = Hex(0xF2C14E);
inline constexpr Rgb kAmber = Hex(0xE88A2E);
inline constexpr Rgb kCream = Hex(0xF4ECD6);
inline constexpr Rgb kSnow = Hex(0xDDE8FF);
inline constexpr Rgb kNavy = Hex(0x141A30);
inline constexpr Rgb kInk = Hex(0x0A0E1E);
inline constexpr Rgb kSteel = Hex(0x8FA6D8);
inline constexpr Rgb kWindow = Hex(0xFFCB6B);
}  // namespace scheme

// The night sky from `top` to `bottom` (rows), brightest at the horizon.
void DrawSky(Canvas& canvas, Box box);
// Stars in `box`, fewer toward the bottom; a few bright ones get rays.
void DrawStars(Canvas& canvas, Box box, int count, uint32_t seed);
void DrawMoon(Canvas& canvas, float cx, float cy, float radius);

struct CityStyle {
  int baseline;  // the street: bottom of the buildings
  int lowest;    // roof heights above the baseline, at least and at most
  int highest;
  Rgb wall;           // facade colour at the roof; darker toward the street
  float windowLight;  // 0..1, how many windows are lit
  float haze;         // 0 near, 1 far (mixed toward the horizon colour)
  float snow = 1;     // how much snow lies on the roofs
  uint32_t seed;
};
// A row of buildings between x0 and x1 with snow on the roofs and lit
// windows.
void DrawCity(Canvas& canvas, int x0, int x1, const CityStyle& style);
// A television tower from `base` up to `top` (rows), a landmark on the skyline.
void DrawTower(Canvas& canvas, float x, float base, float top, Rgb colour);
// Falling snow: soft flakes of a few sizes.
void DrawSnowfall(Canvas& canvas, Box box, int count, uint32_t seed, float opacity = 1);
// Snow drifts along the street from row `top` to the bottom of the canvas.
void DrawSnowGround(Canvas& canvas, int top, uint32_t seed);

// The chrome title lettering: a polished metal face with a horizon line,
// dark outline, soft shadow and a coloured glow. (x, y) is the mask's top
// left; returns the width of the lettering.
struct TitleStyle {
  float cellWidth;
  float cellHeight;
  float weight = 0;
  int outline = 3;
  Rgb glow = scheme::kHorizon;
  float glowStrength = 0.6F;
};
int DrawChromeTitle(Canvas& canvas, const ConsoleFont& font, std::string_view text, int x, int y,
                    const TitleStyle& style);
// Gold lettering with a dark outline and shadow, for subtitles.
int DrawGoldTitle(Canvas& canvas, const ConsoleFont& font, std::string_view text, int x, int y,
                  float cellWidth, float cellHeight, float weight = 0);
// Width of a lettering mask without its padding.
int LetteringWidth(std::string_view text, float cellWidth);

}  // namespace dovrel::demo::art
