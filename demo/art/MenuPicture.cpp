// Picture 2, the main menu: five glass plaques cascading down the night sky,
// each inside its item's hot zone, with a floppy disk of the issue beside
// them; sprites 13-17 are the plaques lit up in gold.

#include <array>
#include <cmath>

#include "Pictures.h"
#include "Scenery.h"

namespace dovrel::demo::art {

using namespace scheme;

namespace {

struct Item {
  Box zone;        // the hot zone (open: the pointer must be inside its edges)
  int spriteLeft;  // where the highlight is drawn
  int spriteTop;
  const char* label;
};

// The menu's hot zones and highlight positions.
constexpr std::array<Item, 5> kItems = {{
    {{212, 118, 360, 158}, 213, 118, "Читать журнал"},
    {{232, 159, 390, 200}, 232, 159, "Статьи"},
    {{242, 202, 390, 240}, 243, 202, "Обзоры"},
    {{259, 249, 400, 290}, 260, 249, "Галерея"},
    {{291, 291, 440, 340}, 293, 292, "Выход"},
}};

constexpr float kPlaqueHalfWidth = 66.5F;
constexpr float kPlaqueHalfHeight = 15;
constexpr float kLabelCell = 8;
constexpr float kLabelHeight = 26;

void DrawPlaque(Canvas& c, const ConsoleFont& font, const Item& item, bool lit) {
  const float cx = static_cast<float>(item.zone.x0 + item.zone.x1) / 2;
  const float cy = static_cast<float>(item.zone.y0 + item.zone.y1) / 2;
  const Box box{item.zone.x0 - 6, item.zone.y0 - 6, item.zone.x1 + 8, item.zone.y1 + 8};
  const Distance plaque = [&](float x, float y) {
    return RoundedBoxDistance(x, y, cx, cy, kPlaqueHalfWidth, kPlaqueHalfHeight, 9);
  };
  Mask shape(box.x1 - box.x0, box.y1 - box.y0);
  shape.DrawShape([&](float x, float y) {
    return plaque(x + static_cast<float>(box.x0), y + static_cast<float>(box.y0));
  });
  const float top = cy - kPlaqueHalfHeight;
  const float height = 2 * kPlaqueHalfHeight;
  if (lit) {
    Glow(c, Blur(Grow(shape, 2), 2), box.x0, box.y0, Hex(0xFFB040), 0.55F);
    FillShape(c, box, plaque, [&](float, float y) {
      return Gradient({{0, Hex(0xFFF2B8)}, {0.45F, kGold}, {1, Hex(0xD8892A)}}, (y - top) / height);
    });
  } else {
    Composite(c, Blur(shape, 3), box.x0 + 2, box.y0 + 3, Hex(0x000000), 0.55F);
    FillShape(
        c, box, plaque,
        [&](float, float y) {
          return Gradient({{0, Hex(0x2A3468)}, {1, Hex(0x101638)}}, (y - top) / height);
        },
        0.82F);
  }
  // Rim: bright along the top edge, a thin line all round.
  FillShape(
      c, box,
      [&](float x, float y) {
        const float d = plaque(x, y);
        return std::max(d, -d - 1.2F);
      },
      [&](float, float y) {
        return lit ? Mix(Hex(0xFFFFF0), Hex(0xB06A20), (y - top) / height)
                   : Mix(Hex(0xE8CD86), Hex(0x6A5A3A), (y - top) / height);
      },
      lit ? 1.0F : 0.8F);
  // Gloss on the upper half.
  FillShape(
      c, box,
      [&](float x, float y) {
        return std::max(RoundedBoxDistance(x, y, cx, cy - 6, kPlaqueHalfWidth - 4, 6, 6), y - (cy - 1));
      },
      [](float, float) { return Hex(0xFFFFFF); }, lit ? 0.25F : 0.07F);

  // The label, centred.
  const Mask text = font.Lettering(item.label, kLabelCell, kLabelHeight, 4);
  const int width = LetteringWidth(item.label, kLabelCell) - static_cast<int>(kLabelCell / 8);
  const int tx = static_cast<int>(std::lround(cx - static_cast<float>(width) / 2)) - 4;
  const int ty = static_cast<int>(std::lround(cy - kLabelHeight * 7 / 16)) - 4;
  if (lit) {
    Composite(c, text, tx, ty + 1, Hex(0xFFF8E0), 0.6F);
    Composite(c, text, tx, ty, Hex(0x1A1430));
  } else {
    Composite(c, text, tx + 1, ty + 1, Hex(0x000000), 0.8F);
    Composite(c, text, tx, ty, [&](float, float y) {
      return Mix(Hex(0xFFF8E8), Hex(0xD8C8A0), Clamp01((y - static_cast<float>(ty) - 4) / kLabelHeight));
    });
  }
}

// A 3.5-inch floppy disk, turned by `angle` radians around its centre.
void DrawFloppy(Canvas& c, const ConsoleFont& font, float cx, float cy, float angle) {
  constexpr float kHalf = 66;
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  // Disk coordinates (origin at the centre, x right, y down) of a screen point.
  auto local = [=](float x, float y) {
    const float dx = x - cx;
    const float dy = y - cy;
    return std::pair{dx * cs + dy * sn, -dx * sn + dy * cs};
  };
  const Box box{static_cast<int>(cx - kHalf * 1.5F), static_cast<int>(cy - kHalf * 1.5F),
                static_cast<int>(cx + kHalf * 1.5F), static_cast<int>(cy + kHalf * 1.5F)};
  const Distance body = [&](float x, float y) {
    const auto [u, v] = local(x, y);
    // The cut corner at the top right.
    const float corner = (u + -v) - (2 * kHalf - 9);
    return std::max(RoundedBoxDistance(u, v, 0, 0, kHalf, kHalf, 4), corner * 0.7071F);
  };
  Mask shape(box.x1 - box.x0, box.y1 - box.y0);
  shape.DrawShape(
      [&](float x, float y) { return body(x + static_cast<float>(box.x0), y + static_cast<float>(box.y0)); });
  Composite(c, Blur(shape, 6), box.x0 + 6, box.y0 + 9, Hex(0x000000), 0.6F);
  FillShape(c, box, body, [&](float x, float y) {
    const auto [u, v] = local(x, y);
    const float t = (u + v) / (4 * kHalf) + 0.5F;
    return Gradient({{0, Hex(0x4A5488)}, {0.5F, Hex(0x2A3262)}, {1, Hex(0x1A1E40)}}, t);
  });
  Bevel(c, shape, Blur(shape, 2), box.x0, box.y0, 1.4F);

  auto part = [&](float u0, float v0, float u1, float v1, float radius, const Paint& paint, float opacity) {
    FillShape(
        c, box,
        [&](float x, float y) {
          const auto [u, v] = local(x, y);
          return RoundedBoxDistance(u, v, (u0 + u1) / 2, (v0 + v1) / 2, (u1 - u0) / 2, (v1 - v0) / 2, radius);
        },
        paint, opacity);
  };
  // The metal shutter with its window, and the recess it slides in.
  part(
      -34, -kHalf, 40, -22, 1.5F, [](float, float) { return Hex(0x141833); }, 0.8F);
  part(
      -30, -kHalf, 24, -24, 1.5F,
      [&](float x, float y) {
        const auto [u, v] = local(x, y);
        (void)v;
        const float shine = 0.5F + 0.5F * std::sin((u + 30) / 54 * 3.14159F * 1.5F);
        return Mix(Hex(0x7A86A8), Hex(0xE8EEFA), shine);
      },
      1.0F);
  part(
      4, -60, 16, -30, 1, [](float, float) { return Hex(0x181C30); }, 1.0F);
  // The label.
  part(
      -54, -6, 54, kHalf - 4, 3,
      [&](float x, float y) {
        const auto [u, v] = local(x, y);
        (void)u;
        return v < 4 ? Hex(0xD8503A) : Hex(0xF4EEDC);
      },
      1.0F);
  // Ruled lines on the label.
  for (int line = 0; line < 3; ++line) {
    const float v = 26 + 12 * static_cast<float>(line);
    part(
        -48, v, 48, v + 0.8F, 0.3F, [](float, float) { return Hex(0xA8B4D8); }, 0.9F);
  }
  // Hand-written title on the label: the console font, turned with the disk.
  // Drawn at twice the size and sampled down, so the turned letters stay sharp.
  const Mask words = font.Lettering("Сквол #4", 22, 44, 4, 1.0F);
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      float a = 0;
      for (int sy = 0; sy < 2; ++sy) {
        for (int sx = 0; sx < 2; ++sx) {
          const auto [u, v] = local(static_cast<float>(x) + 0.25F + 0.5F * static_cast<float>(sx),
                                    static_cast<float>(y) + 0.25F + 0.5F * static_cast<float>(sy));
          a += words.SampleLinear((u + 44) * 2 + 4 - 0.5F, (v - 3) * 2 + 4 - 0.5F);
        }
      }
      if (a > 0) {
        c.Blend(x, y, Hex(0x1E2A78), a / 4);
      }
    }
  }
  // The write-protect slot and the index hole.
  part(
      -60, 50, -50, 60, 1, [](float, float) { return Hex(0x0C0E1C); }, 1.0F);
  part(
      50, 50, 60, 60, 1, [](float, float) { return Hex(0x0C0E1C); }, 1.0F);
}

}  // namespace

PictureArt DrawMenuPicture(const ConsoleFont& font) {
  PictureArt art;
  Canvas& c = art.picture;
  DrawSky(c, {0, 0, kScreenWidth, 440});
  DrawStars(c, {0, 0, kScreenWidth, 380}, 420, 201);
  DrawMoon(c, 560, 78, 28);
  DrawTower(c, 560, 444, 300, Hex(0x3C2C62));
  DrawCity(c, 0, kScreenWidth,
           {.baseline = 444,
            .lowest = 24,
            .highest = 80,
            .wall = Hex(0x34285C),
            .windowLight = 0.22F,
            .haze = 0.85F,
            .seed = 211});
  DrawCity(c, 0, kScreenWidth,
           {.baseline = 462,
            .lowest = 14,
            .highest = 56,
            .wall = Hex(0x1C1A3C),
            .windowLight = 0.4F,
            .haze = 0.0F,
            .seed = 212});
  DrawSnowGround(c, 458, 213);
  DrawSnowfall(c, {0, 0, kScreenWidth, kScreenHeight}, 260, 214, 0.8F);

  const TitleStyle name{.cellWidth = 34,
                        .cellHeight = 60,
                        .weight = 1.0F,
                        .outline = 3,
                        .glow = Hex(0xD0508A),
                        .glowStrength = 0.5F};
  DrawChromeTitle(c, font, "СКВОЛ", 22, 16, name);
  DrawGoldTitle(c, font, "Выпуск #4", 30, 78, 13, 24, 0);
  DrawFloppy(c, font, 112, 262, -0.16F);

  const char* hint = "правая кнопка мыши или Esc - выход";
  const int hx = kScreenWidth - ConsoleFont::TextWidth(hint) - 14;
  font.Draw(c, hx + 1, 21, hint, Hex(0x000000), 0.6F);
  font.Draw(c, hx, 20, hint, Hex(0x7F8CC0));

  for (const Item& item : kItems) {
    DrawPlaque(c, font, item, false);
  }
  for (size_t i = 0; i < kItems.size(); ++i) {
    const Item& item = kItems[i];
    SpriteArt sprite{13 + static_cast<int>(i),
                     {item.spriteLeft, item.spriteTop, item.zone.x1, item.zone.y1},
                     c,
                     SpriteRule::kChanged};
    DrawPlaque(sprite.canvas, font, item, true);
    art.sprites.push_back(std::move(sprite));
  }
  return art;
}

}  // namespace dovrel::demo::art
