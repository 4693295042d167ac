// The disk is drawn in its own units and placed by a rotation and a scale,
// so the menu's small turned disk and the icon's large upright one are the
// same drawing. At scale 1 it is the menu picture's disk pixel for pixel.

#include "Floppy.h"

#include <cmath>
#include <utility>

namespace dovrel::demo::art {

const std::vector<FloppyPart>& FloppyParts() {
  static const std::vector<FloppyPart> parts = [] {
    std::vector<FloppyPart> list = {
        // The recess the shutter slides in, the metal shutter, its window.
        {-34, -kFloppyHalf, 40, -22, 1.5F, 0x141833, 0.8F},
        {-30, -kFloppyHalf, 24, -24, 1.5F, 0, 1.0F, FloppyFinish::kMetal},
        {4, -60, 16, -30, 1, 0x181C30, 1.0F},
        // The label.
        {-54, -6, 54, kFloppyHalf - 4, 3, 0xF4EEDC, 1.0F, FloppyFinish::kLabel},
    };
    // Ruled lines on the label.
    for (int line = 0; line < 3; ++line) {
      const float v = 26 + 12 * static_cast<float>(line);
      list.push_back({-48, v, 48, v + 0.8F, 0.3F, 0xA8B4D8, 0.9F});
    }
    list.push_back({-44, 3, 44, 25, 0, 0x1E2A78, 1.0F, FloppyFinish::kWords});
    // The write-protect slot and the index hole.
    list.push_back({-60, 50, -50, 60, 1, 0x0C0E1C, 1.0F});
    list.push_back({50, 50, 60, 60, 1, 0x0C0E1C, 1.0F});
    return list;
  }();
  return parts;
}

Rgb MetalShine(float u) {
  const float shine = 0.5F + 0.5F * std::sin((u + 30) / 54 * 3.14159F * 1.5F);
  return Mix(Hex(0x7A86A8), Hex(0xE8EEFA), shine);
}

void DrawFloppy(Canvas& c, const ConsoleFont& font, const FloppyPlacement& at) {
  constexpr float kHalf = kFloppyHalf;
  const float cx = at.cx;
  const float cy = at.cy;
  const float scale = at.scale;
  const float cs = std::cos(at.angle);
  const float sn = std::sin(at.angle);
  // Disk coordinates of a canvas point.
  auto local = [=](float x, float y) {
    const float dx = x - cx;
    const float dy = y - cy;
    return std::pair{(dx * cs + dy * sn) / scale, (-dx * sn + dy * cs) / scale};
  };
  // Distances are measured in disk units and anti-aliased in canvas pixels.
  auto pixels = [scale](float units) { return units * scale; };
  auto rounded = [scale](float units) { return static_cast<int>(std::lround(units * scale)); };
  const float reach = kHalf * 1.5F * scale;
  const Box box{static_cast<int>(cx - reach), static_cast<int>(cy - reach), static_cast<int>(cx + reach),
                static_cast<int>(cy + reach)};
  const Distance body = [&](float x, float y) {
    const auto [u, v] = local(x, y);
    const float corner = (u + -v) - kFloppyCut;
    return pixels(
        std::max(RoundedBoxDistance(u, v, 0, 0, kHalf, kHalf, kFloppyCornerRadius), corner * 0.7071F));
  };
  Mask shape(box.x1 - box.x0, box.y1 - box.y0);
  shape.DrawShape(
      [&](float x, float y) { return body(x + static_cast<float>(box.x0), y + static_cast<float>(box.y0)); });
  Composite(c, Blur(shape, rounded(kFloppyShadowBlur)), box.x0 + rounded(kFloppyShadowDx),
            box.y0 + rounded(kFloppyShadowDy), kFloppyShadow, kFloppyShadowOpacity);
  FillShape(c, box, body, [&](float x, float y) {
    const auto [u, v] = local(x, y);
    const float t = (u + v) / (4 * kHalf) + 0.5F;
    return Gradient(
        {{0, Hex(kFloppyBodyStops[0])}, {0.5F, Hex(kFloppyBodyStops[1])}, {1, Hex(kFloppyBodyStops[2])}}, t);
  });
  Bevel(c, shape, Blur(shape, rounded(2)), box.x0, box.y0, 1.4F * scale);

  for (const FloppyPart& p : FloppyParts()) {
    if (p.finish == FloppyFinish::kWords) {
      // The console font, turned with the disk. Drawn at twice the canvas
      // size and sampled down, so the turned letters stay sharp.
      const float density = 2 * scale;  // lettering pixels per disk unit
      const Mask words =
          font.Lettering(kFloppyWords, kWordsCell * density, 2 * kWordsCell * density, 4, density / 2);
      for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
          float a = 0;
          for (int sy = 0; sy < 2; ++sy) {
            for (int sx = 0; sx < 2; ++sx) {
              const auto [u, v] = local(static_cast<float>(x) + 0.25F + 0.5F * static_cast<float>(sx),
                                        static_cast<float>(y) + 0.25F + 0.5F * static_cast<float>(sy));
              a += words.SampleLinear((u - p.u0) * density + 4 - 0.5F, (v - p.v0) * density + 4 - 0.5F);
            }
          }
          if (a > 0) {
            c.Blend(x, y, Hex(p.colour), a / 4);
          }
        }
      }
      continue;
    }
    FillShape(
        c, box,
        [&](float x, float y) {
          const auto [u, v] = local(x, y);
          return pixels(RoundedBoxDistance(u, v, (p.u0 + p.u1) / 2, (p.v0 + p.v1) / 2, (p.u1 - p.u0) / 2,
                                           (p.v1 - p.v0) / 2, p.radius));
        },
        [&](float x, float y) {
          const auto [u, v] = local(x, y);
          switch (p.finish) {
            case FloppyFinish::kMetal:
              return MetalShine(u);
            case FloppyFinish::kLabel:
              return v < kLabelBandEnd ? Hex(kLabelBand) : Hex(p.colour);
            case FloppyFinish::kFlat:
            case FloppyFinish::kWords:
              break;
          }
          return Hex(p.colour);
        },
        p.opacity);
  }
}

}  // namespace dovrel::demo::art
