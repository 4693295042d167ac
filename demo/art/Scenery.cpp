/*
 * Paints a night scene by layering procedural shapes onto one canvas, so the order of calls is the
 * depth order: later calls cover or brighten what earlier ones left. Solid shapes pair a distance
 * function with a colour function and go through FillShape, while stars, the halo and lamps add
 * light to pixels already there. Stars, buildings and flakes are placed by a Random built from the
 * caller's seed, so adding or removing one random draw changes what follows it. The title
 * functions derive shadow and outline from one glyph mask and composite them from back to front.
 */
#include "Scenery.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dovrel::demo::art {

using namespace scheme;

void DrawSky(Canvas& canvas, Box box) {
  // Dividing by the box height makes t run from 0 at the top edge to 1 at the bottom, so the ramp
  // fits a box of any height. In a 440-row box starting at 0, y = 308 gives t = 0.7, which is
  // kSkyMiddle.
  const float height = static_cast<float>(box.y1 - box.y0);
  FillBox(canvas, box, [&](float x, float y) {
    const float t = (y - static_cast<float>(box.y0)) / height;
    Rgb c = Gradient(
        {{0.0F, kSkyTop}, {0.35F, kSkyHigh}, {0.7F, kSkyMiddle}, {0.9F, kSkyLow}, {1.0F, kHorizon}}, t);
    // Faint clouds of light, so the sky is not a flat ramp.
    const float n = ValueNoise(x / 90.0F, y / 40.0F, 7) * 0.6F + ValueNoise(x / 30.0F, y / 14.0F, 8) * 0.4F;
    // The two noise weights add up to 1, so n keeps the range of a single noise. SmoothStep holds
    // the clouds at zero in the top fifth and lets them reach their full weight of 0.18 * n at t =
    // 0.9.
    return Mix(c, Hex(0x3A2C70), 0.18F * n * SmoothStep(0.2F, 0.9F, t));
  });
}

void DrawStars(Canvas& canvas, Box box, int count, uint32_t seed) {
  Random random(seed);
  const float height = static_cast<float>(box.y1 - box.y0);
  for (int i = 0; i < count; ++i) {
    const float x = random.Range(static_cast<float>(box.x0), static_cast<float>(box.x1));
    // More stars high up.
    const float t = random.Unit();
    // Squaring t pulls stars upward: t = 0.5 lands a quarter of the way down, so about half of
    // them fall in the top quarter.
    const float y = static_cast<float>(box.y0) + height * t * t;
    // Dimming uses t before squaring and leaves 40 percent at the bottom. A star can pass the 0.75
    // test below only while t is under about 0.42, so the rays stay in the top sixth or so of the
    // box.
    const float brightness = random.Range(0.25F, 1.0F) * (1 - 0.6F * t);
    const float tint = random.Unit();
    const Rgb colour = tint < 0.2F ? Hex(0xFFE2B0) : tint < 0.4F ? Hex(0xBFD4FF) : Hex(0xFFFFFF);
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    canvas.AddLight(ix, iy, colour, brightness);
    // Bright stars take one more random number than the others, so changing this threshold moves
    // the stars that come after.
    if (brightness > 0.75F) {
      // A bright star: a small cross and, rarely, long rays.
      const float rays = random.Unit() < 0.35F ? 7.0F : 2.0F;
      for (int d = 1; d <= static_cast<int>(rays); ++d) {
        // Dividing by rays + 1 keeps the last pixel of a ray above zero. With rays = 2 the factors
        // are 0.36 at d = 1 and 0.09 at d = 2, times the brightness.
        const float fade = brightness * std::pow(1 - static_cast<float>(d) / (rays + 1), 2.0F) * 0.8F;
        canvas.AddLight(ix + d, iy, colour, fade);
        canvas.AddLight(ix - d, iy, colour, fade);
        canvas.AddLight(ix, iy + d, colour, fade);
        canvas.AddLight(ix, iy - d, colour, fade);
      }
      // A soft round glow on top of the cross. Three pixels out the exponential is down to about 5
      // percent, so the square limit of the loop hardly shows.
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          const float r = std::hypot(static_cast<float>(dx), static_cast<float>(dy));
          canvas.AddLight(ix + dx, iy + dy, colour, 0.25F * brightness * std::exp(-r * r / 3.0F));
        }
      }
    }
  }
}

// The halo is added first and the disc painted after it. Distances are measured in radii, so the
// look scales with the moon.
void DrawMoon(Canvas& canvas, float cx, float cy, float radius) {
  // Halo.
  const int reach = static_cast<int>(radius * 4);
  for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
    for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
      const float d =
          std::hypot(static_cast<float>(x) + 0.5F - cx, static_cast<float>(y) + 0.5F - cy) / radius;
      // Pixels of the disc itself get no halo. Outside, the light falls from 0.35 at the rim to
      // about 0.07 at two radii and 0.003 at four, where the loop can stop without a visible edge.
      if (d > 1) {
        canvas.AddLight(x, y, Hex(0xB8C8FF), 0.35F * std::exp(-(d - 1) * 1.6F));
      }
    }
  }
  // The disc's bounds with a margin, so that its rim is not clipped. The far sides get one pixel
  // more because the casts drop the fraction.
  const Box box{static_cast<int>(cx - radius) - 2, static_cast<int>(cy - radius) - 2,
                static_cast<int>(cx + radius) + 3, static_cast<int>(cy + radius) + 3};
  FillShape(
      canvas, box, [&](float x, float y) { return CircleDistance(x, y, cx, cy, radius); },
      [&](float x, float y) {
        // dx and dy run from -1 to 1 across the disc. The light is 0.75 at the centre, about 1.0
        // at the upper left rim and 0.5 at the lower right, so no part falls into full shadow.
        const float dx = (x - cx) / radius;
        const float dy = (y - cy) / radius;
        // Lit from the upper left; dark maria from noise.
        const float light = Clamp01(0.75F - 0.35F * (dx + dy) * 0.5F);
        // Coarse noise counts only where it passes 0.5, which makes separate patches; the fine
        // noise adds grain everywhere. Both are sampled at canvas coordinates, so moving the moon
        // changes its face.
        const float maria = SmoothStep(0.5F, 0.8F, ValueNoise(x / 7.0F, y / 7.0F, 41)) * 0.16F +
                            ValueNoise(x / 2.5F, y / 2.5F, 42) * 0.05F;
        Rgb c = Mix(Hex(0xFFF6E0), Hex(0x9EA8C8), 1 - light);
        return Mix(c, Hex(0x8088A8), maria);
      });
}

namespace {

// DrawCity lays out the whole list before it paints, so the random draws for windows cannot move a
// building.
struct Building {
  // Canvas columns, and the row of the main roof; a smaller roof value is a taller building. A
  // spire rises above this row.
  int x0, x1, roof;
  int kind;     // 0 flat, 1 stepped, 2 spire, 3 pitched, 4 long block
  float lit;    // share of lit windows
  int pattern;  // 0 grid, 1 bands of windows, 2 pairs
};

// Adds a round glow whose centre gets the full strength. The reach of about 2.5 times the spread
// is where the exponential has dropped to 0.2 percent; a spread of 3 gives 8 pixels each way.
void GlowDot(Canvas& canvas, int x, int y, Rgb colour, float strength, float spread) {
  const int reach = static_cast<int>(spread * 2.5F) + 1;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const float d = std::hypot(static_cast<float>(dx), static_cast<float>(dy));
      canvas.AddLight(x + dx, y + dy, colour, strength * std::exp(-d * d / (spread * spread)));
    }
  }
}

}  // namespace

void DrawCity(Canvas& canvas, int x0, int x1, const CityStyle& style) {
  Random random(style.seed);
  std::vector<Building> buildings;
  // Starting a random distance left of x0 lets the row begin in the middle of a building; the last
  // one may likewise run past x1.
  for (int x = x0 - random.Below(20); x < x1;) {
    // Half of the buildings are flat, and the other four kinds share the rest, an eighth each.
    const int kind = random.Below(12) < 6 ? 0 : random.Below(4) + 1;
    const int width = kind == 4   ? 60 + random.Below(40)
                      : kind == 2 ? 24 + random.Below(16)
                                  : 20 + random.Below(44);
    // The max keeps the argument of Below at 1 or more when highest equals lowest.
    int height = style.lowest + random.Below(std::max(1, style.highest - style.lowest));
    if (kind == 4) {
      // A long block keeps a third of its extra height: with lowest at 40, a height of 100 becomes
      // 60.
      height = style.lowest + (height - style.lowest) / 3;
    }
    // About one building in seven is nearly dark; the rest vary around the style's share by half
    // either way.
    const float lit = random.Unit() < 0.15F ? 0.05F : style.windowLight * random.Range(0.5F, 1.5F);
    buildings.push_back({x, x + width, style.baseline - height, kind, lit, random.Below(3)});
    // Neighbours usually overlap by a few pixels, and one time in five a gap may open. The
    // narrowest width is 20 and the overlap stays under 9, so x grows on each pass and the loop
    // ends.
    x += width - random.Below(8) + (random.Below(5) == 0 ? random.Below(12) : 0);
  }
  // Haze pulls the roofs toward the horizon colour and the street toward the low sky, so a far row
  // sinks into the sky behind it.
  const Rgb wallTop = Mix(style.wall, kHorizon, style.haze * 0.5F);
  const Rgb wallBottom = Mix(Scale(style.wall, 0.6F), kSkyLow, style.haze * 0.4F);
  for (const Building& b : buildings) {
    const float left = static_cast<float>(b.x0);
    const float right = static_cast<float>(b.x1);
    const float roof = static_cast<float>(b.roof);
    const float base = static_cast<float>(style.baseline);
    // The middle is put on a pixel centre, so the spire is symmetric about one column: edges 10
    // and 34 give 22.5, and so do 10 and 35.
    const float mid = std::floor((left + right) / 2) + 0.5F;
    // Corners as x, y pairs, from the street on the left, up over the roof and down to the street
    // on the right.
    std::vector<float> outline;
    switch (b.kind) {
      case 1:  // stepped top
        outline = {left,      base, left,      roof + 10, left + 6, roof + 10, left + 6, roof,
                   right - 6, roof, right - 6, roof + 10, right,    roof + 10, right,    base};
        break;
      case 2:  // a tower with a spire
        outline = {left,      base,     left,  roof + 8,  left + 4, roof + 8, left + 4,  roof,
                   mid - 3,   roof,     mid,   roof - 30, mid + 3,  roof,     right - 4, roof,
                   right - 4, roof + 8, right, roof + 8,  right,    base};
        break;
      case 3:  // pitched roof
        outline = {left, base, left, roof + 8, mid, roof - 6, right, roof + 8, right, base};
        break;
      default:  // flat, with a small box on the roof
        outline = {left,      base,     left,      roof, left + 5, roof, left + 5, roof - 5,
                   left + 14, roof - 5, left + 14, roof, right,    roof, right,    base};
        break;
    }
    // One box serves all kinds, so it must clear the tallest outline, the spire at roof - 30. A
    // higher shape needs a larger margin here.
    const Box box{b.x0 - 1, b.roof - 32, b.x1 + 1, style.baseline + 1};
    // The wall ramp also starts 32 rows above the roof, so a spire shares it. A building 68 rows
    // high has a span of 100, and its roof sits at 0.32 of the ramp.
    const float span = base - roof + 32;
    FillShape(
        canvas, box, [&](float x, float y) { return PolygonDistance(x, y, outline); },
        [&](float x, float y) {
          Rgb c = Mix(wallTop, wallBottom, Clamp01((y - roof + 32) / span));
          // The side away from the moon a little darker.
          return x > mid + (right - left) * 0.3F ? Scale(c, 0.82F) : c;
        });
    // Snow on the roof line and the steps.
    FillShape(
        canvas, box,
        [&](float x, float y) {
          // Keeps points that are inside the outline while the point 3 rows higher is outside,
          // which leaves a 3-row band under each upward-facing edge and none along the walls. For
          // a flat roof at 100, y = 101 gives max(-1, -2) and is snow; y = 110 gives 7 and is not.
          const float inside = PolygonDistance(x, y, outline);
          const float below = PolygonDistance(x, y - 3, outline);
          return std::max(inside, -below);
        },
        [&](float, float y) { return Mix(kSnow, Hex(0x9FB2E0), Clamp01((y - roof) / 6)); },
        (1 - style.haze * 0.55F) * style.snow);
    // Windows.
    const int pitchX = style.haze > 0.5F ? 5 : 7;
    const int pitchY = style.haze > 0.5F ? 7 : 9;
    const int windowW = style.haze > 0.5F ? 2 : 3;
    const int windowH = style.haze > 0.5F ? 3 : 4;
    // Even a narrow building gets one column. A width of 44 with a pitch of 7 gives 5 columns,
    // starting at x0 + 6.
    const int columns = std::max(1, (b.x1 - b.x0 - 6) / pitchX);
    // The 14 rows taken off are the space under the roof and above the street; a building lower
    // than that gets no windows.
    const int rows = std::max(0, (style.baseline - b.roof - 14) / pitchY);
    const int offset = b.x0 + (b.x1 - b.x0 - columns * pitchX) / 2 + 2;
    for (int r = 0; r < rows; ++r) {
      // Whole floors tend to be lit or dark together.
      const float floorLight = b.lit * random.Range(0.3F, 1.7F);
      for (int c = 0; c < columns; ++c) {
        const int wx = offset + c * pitchX;
        const int wy = b.roof + 12 + r * pitchY;
        int w = windowW;
        if (b.pattern == 1) {
          w = pitchX;  // ribbon windows
        } else if (b.pattern == 2 && c % 3 == 2) {
          continue;  // windows in pairs
        }
        // Skips a window that would come closer than 2 pixels to the right wall, which matters
        // most for the wider ribbon windows.
        if (wx + w > b.x1 - 2) {
          continue;
        }
        const float roll = random.Unit();
        Rgb colour;
        float strength;
        if (roll < floorLight) {
          const float hue = random.Unit();
          colour = hue < 0.7F ? kWindow : hue < 0.88F ? Hex(0xFF9F5A) : Hex(0x9FE6FF);
          strength = random.Range(0.5F, 1.0F) * (1 - style.haze * 0.5F);
        } else {
          // An unlit window is a darker shade of the wall, and haze weakens it so that far facades
          // look flatter.
          colour = Mix(style.wall, Hex(0x000000), 0.4F);
          strength = 0.6F * (1 - style.haze * 0.6F);
        }
        for (int dy = 0; dy < windowH; ++dy) {
          for (int dx = 0; dx < w; ++dx) {
            // The lowest 3 rows above the street stay plain wall.
            if (wy + dy < style.baseline - 3) {
              canvas.Blend(wx + dx, wy + dy, colour, strength);
            }
          }
        }
        // The roll that lit the window is used again, so about a fifth of the lit windows glow and
        // a dark one cannot.
        if (roll < floorLight * 0.2F && style.haze < 0.5F) {
          GlowDot(canvas, wx + 1, wy + 2, colour, 0.12F * strength, 3);
        }
      }
    }
    // Red warning lights on the spires.
    if (b.kind == 2) {
      // Sits on the tip of the spire, so it must move with the roof - 30 in the outline of kind 2.
      GlowDot(canvas, static_cast<int>(mid), b.roof - 30, Hex(0xFF4038), 1 - style.haze * 0.5F, 1.6F);
    }
  }
}

// Rows grow downward, so top must be less than base. The four shapes share one paint and merge
// into a single silhouette.
void DrawTower(Canvas& canvas, float x, float base, float top, Rgb colour) {
  const float height = base - top;
  // A tapering shaft, a pod two thirds up, a mast on top.
  const std::vector<float> shaft = {x - 9,    base,
                                    x - 2.2F, top + height * 0.3F,
                                    x - 1.2F, top + height * 0.08F,
                                    x + 1.2F, top + height * 0.08F,
                                    x + 2.2F, top + height * 0.3F,
                                    x + 9,    base};
  // Wide enough for the feet of the shaft, 9 pixels either side, with 2 rows above for the rounded
  // end of the mast.
  const Box box{static_cast<int>(x) - 20, static_cast<int>(top) - 2, static_cast<int>(x) + 21,
                static_cast<int>(base)};
  const Paint paint = [&](float px, float) { return px > x + 0.5F ? Scale(colour, 0.85F) : colour; };
  FillShape(
      canvas, box, [&](float px, float py) { return PolygonDistance(px, py, shaft); }, paint);
  const float pod = top + height * 0.3F;
  FillShape(
      canvas, box, [&](float px, float py) { return RoundedBoxDistance(px, py, x, pod, 9, 4, 3); }, paint);
  FillShape(
      canvas, box, [&](float px, float py) { return RoundedBoxDistance(px, py, x, pod + 9, 6, 2, 1.5F); },
      paint);
  // The mast runs down to the pod, behind the tip of the shaft, so no gap opens between them.
  FillShape(
      canvas, box, [&](float px, float py) { return SegmentDistance(px, py, x, top, x, pod, 0.6F); }, paint);
  // Lit windows around the pod, red lights up the mast.
  for (int i = -6; i <= 6; i += 3) {
    canvas.Blend(static_cast<int>(x) + i, static_cast<int>(pod), kWindow, 0.8F);
  }
  // Lights at 0, 10 and 20 percent of the height below the top, all above the pod at 30 percent.
  for (int i = 0; i < 3; ++i) {
    GlowDot(canvas, static_cast<int>(x), static_cast<int>(top + height * 0.1F * static_cast<float>(i)),
            Hex(0xFF4038), 0.9F, 1.5F);
  }
}

void DrawSnowfall(Canvas& canvas, Box box, int count, uint32_t seed, float opacity) {
  Random random(seed);
  for (int i = 0; i < count; ++i) {
    const float x = random.Range(static_cast<float>(box.x0), static_cast<float>(box.x1));
    const float y = random.Range(static_cast<float>(box.y0), static_cast<float>(box.y1));
    const float size = random.Unit();
    // Three quarters of the flakes are small, a fifth medium and the rest large. The large ones
    // are the faintest, like flakes out of focus close to the eye.
    const float radius = size < 0.75F ? 0.7F : size < 0.95F ? 1.3F : 2.4F;
    const float alpha = (size < 0.75F ? 0.55F : size < 0.95F ? 0.75F : 0.45F) * opacity;
    // The soft edge ends half a pixel outside the radius and the casts below drop up to one more,
    // so 2 extra pixels cover the whole flake.
    const int reach = static_cast<int>(radius) + 2;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = static_cast<int>(x) + dx;
        const int py = static_cast<int>(y) + dy;
        if (py < box.y0 || py >= box.y1) {
          continue;
        }
        const float d = std::hypot(static_cast<float>(px) + 0.5F - x, static_cast<float>(py) + 0.5F - y);
        // Full cover up to radius - 0.5 and none from radius + 0.5, a soft edge one pixel wide.
        const float a = Clamp01(radius + 0.5F - d);
        canvas.Blend(px, py, kSnow, a * alpha);
      }
    }
  }
}

// Call it after whatever the snow lies against, since it blends with the pixels already there. The
// fill starts 12 rows above top because the drifts can rise by 6 + 4 rows.
void DrawSnowGround(Canvas& canvas, int top, uint32_t seed) {
  const float ft = static_cast<float>(top);
  FillBox(canvas, {0, top - 12, canvas.Width(), canvas.Height()}, [&](float x, float y) {
    // The second noise coordinate is fixed, so the drift line depends on x alone: long waves with
    // shorter ones on top.
    const float drift =
        ft - 6 * ValueNoise(x / 40.0F, 0.5F, seed) - 4 * ValueNoise(x / 13.0F, 1.5F, seed + 1);
    const Rgb under = canvas.At(static_cast<int>(x), static_cast<int>(y));
    if (y < drift) {
      return under;
    }
    const float depth = Clamp01((y - drift) / 50);
    Rgb c = Mix(Hex(0xC8D4F4), Hex(0x5A6494), depth);
    // Warm light from the windows on the snow.
    c = Mix(c, Hex(0xE8B070), 0.25F * ValueNoise(x / 25.0F, y / 8.0F, seed + 2) * (1 - depth));
    // Softens the drift line: a pixel 0.3 below it is 30 percent snow, and from one row down the
    // snow is solid.
    const float edge = Clamp01(y - drift);
    return Mix(under, c, edge);
  });
}

// Counts characters in CP866, where each takes one byte; the UTF-8 length would count a Cyrillic
// letter twice. Five letters at 92 give 460.
int LetteringWidth(std::string_view text, float cellWidth) {
  return static_cast<int>(std::ceil(cellWidth * static_cast<float>(ToCp866(text).size())));
}

int DrawChromeTitle(Canvas& canvas, const ConsoleFont& font, std::string_view text, int x, int y,
                    const TitleStyle& style) {
  // Room around the glyphs for the outline, shadow and glow. The masks include it, so they are
  // placed at x - pad, y - pad while x, y stays the corner of the lettering.
  const int pad = 24;
  const Mask face = font.Lettering(text, style.cellWidth, style.cellHeight, pad, style.weight);
  const Mask outline = Grow(face, static_cast<float>(style.outline));
  // Glow and shadow behind everything.
  Glow(canvas, Blur(Grow(face, 4), 9), x - pad, y - pad, style.glow, style.glowStrength);
  Composite(canvas, Blur(outline, 4), x - pad + 5, y - pad + 7, Hex(0x000000), 0.7F);
  Composite(canvas, outline, x - pad, y - pad, kInk);
  // Where the glyphs have ink: their top and bottom rows decide the chrome
  // ramp, so the horizon line sits at the same height in every letter.
  const float top = static_cast<float>(y) + style.cellHeight * 2.5F / 16;
  // With y = 52 and a cell height of 150 the ramp runs from about row 75 to 179. The sharp drop
  // between stops 0.5 and 0.52 then falls near row 127 and takes about 2 rows.
  const float bottom = static_cast<float>(y) + style.cellHeight * 13.5F / 16;
  const Paint chrome = [&](float, float py) {
    const float t = Clamp01((py - top) / (bottom - top));
    return Gradient({{0.0F, Hex(0xFFFFFF)},
                     {0.28F, Hex(0xC8E0FF)},
                     {0.5F, Hex(0x6E88C8)},
                     {0.52F, Hex(0x1E2450)},
                     {0.62F, Hex(0x5A3A78)},
                     {0.85F, Hex(0xF0A0B8)},
                     {1.0F, Hex(0xFFE8C8)}},
                    t);
  };
  Composite(canvas, face, x - pad, y - pad, chrome);
  // Must follow the chrome, which would otherwise cover it.
  Bevel(canvas, face, Blur(face, 2), x - pad, y - pad, 2.2F);
  // A thin bright rim on the upper edges.
  return LetteringWidth(text, style.cellWidth);
}

// The same layers as the chrome title without the glow, so a padding of 10 is enough. The returned
// width leaves the padding out.
int DrawGoldTitle(Canvas& canvas, const ConsoleFont& font, std::string_view text, int x, int y,
                  float cellWidth, float cellHeight, float weight) {
  const int pad = 10;
  const Mask face = font.Lettering(text, cellWidth, cellHeight, pad, weight);
  const Mask outline = Grow(face, 2);
  Composite(canvas, Blur(outline, 2), x - pad + 2, y - pad + 3, Hex(0x000000), 0.6F);
  Composite(canvas, outline, x - pad, y - pad, kInk);
  const float top = static_cast<float>(y) + cellHeight * 3 / 16;
  const float bottom = static_cast<float>(y) + cellHeight * 13 / 16;
  Composite(canvas, face, x - pad, y - pad, [&](float, float py) {
    const float t = Clamp01((py - top) / (bottom - top));
    return Gradient({{0.0F, Hex(0xFFF4C8)}, {0.45F, kGold}, {1.0F, kAmber}}, t);
  });
  Bevel(canvas, face, Blur(face, 1), x - pad, y - pad, 0.9F);
  return LetteringWidth(text, cellWidth);
}

}  // namespace dovrel::demo::art
