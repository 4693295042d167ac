// Picture 2, the main menu: five glass plaques cascading down the night sky,
// each inside its item's hot zone, with a floppy disk of the issue beside
// them; sprites 13-17 are the plaques lit up in gold.

#include <array>
#include <cmath>

#include "Floppy.h"
#include "Pictures.h"
#include "Scenery.h"

namespace dovrel::demo::art {

using namespace scheme;

namespace {

// One menu entry reduced to what the drawing needs. The highlight's box runs from (spriteLeft,
// spriteTop) to the zone's x1 and y1, so the two rectangles share their bottom right corner.
struct Item {
  Box zone;        // the hot zone (open: the pointer must be inside its edges)
  int spriteLeft;  // where the highlight is drawn
  int spriteTop;
  const char* label;
};

// Paired with format::MenuZones by index, so the order must match. A label too many does not
// compile; one too few leaves a null pointer.
constexpr std::array<const char*, format::MenuZones.size()> kLabels = {"Читать журнал", "Статьи", "Обзоры",
                                                                       "Галерея", "Выход"};

// The menu's hot zones and highlight positions, as the viewer tests and draws them.
constexpr std::array<Item, format::MenuZones.size()> kItems = [] {
  std::array<Item, format::MenuZones.size()> items{};
  for (size_t i = 0; i < items.size(); ++i) {
    const format::MenuZone& menu = format::MenuZones[i];
    items[i] = {{menu.zone.x1, menu.zone.y1, menu.zone.x2, menu.zone.y2},
                menu.spriteLeft,
                menu.spriteTop,
                kLabels[i]};
  }
  return items;
}();

// The plaque has a fixed 133 × 30 size, centred in its zone whatever the zone measures; a smaller
// zone would not shrink it.
constexpr float kPlaqueHalfWidth = 66.5F;
constexpr float kPlaqueHalfHeight = 15;
constexpr float kLabelCell = 8;
constexpr float kLabelHeight = 26;

// Layers go on from back to front: shadow or glow, body, rim, gloss, label. The lit body is fully
// opaque because it is painted over the resting plaque; the resting one lets 18% of the scenery
// through.
void DrawPlaque(Canvas& c, const ConsoleFont& font, const Item& item, bool lit) {
  const float cx = static_cast<float>(item.zone.x0 + item.zone.x1) / 2;
  const float cy = static_cast<float>(item.zone.y0 + item.zone.y1) / 2;
  // Blur keeps the mask's size, so shadow and glow end at this box. The extra room at the right
  // and bottom is for the shadow, which is shifted by (2, 3).
  const Box box{item.zone.x0 - 6, item.zone.y0 - 6, item.zone.x1 + 8, item.zone.y1 + 8};
  const Distance plaque = [&](float x, float y) {
    return RoundedBoxDistance(x, y, cx, cy, kPlaqueHalfWidth, kPlaqueHalfHeight, 9);
  };
  Mask shape(box.x1 - box.x0, box.y1 - box.y0);
  // The mask counts from its own corner while `plaque` expects canvas positions, hence the box
  // origin added back.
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
        // Keeps a ring 1.2 pixels wide just inside the edge: d = -0.5 gives -0.5, covered; d = -2
        // gives 0.8, outside.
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
        // The rounded box spans cy - 12 to cy, and the second term cuts it straight at cy - 1.
        return std::max(RoundedBoxDistance(x, y, cx, cy - 6, kPlaqueHalfWidth - 4, 6, 6), y - (cy - 1));
      },
      [](float, float) { return Hex(0xFFFFFF); }, lit ? 0.25F : 0.07F);

  // The label, centred.
  const Mask text = font.Lettering(item.label, kLabelCell, kLabelHeight, 4);
  const int width = LetteringWidth(item.label, kLabelCell) - static_cast<int>(kLabelCell / 8);
  // The final 4 takes back the padding Lettering puts round the glyphs, so the text is centred and
  // not its mask.
  const int tx = static_cast<int>(std::lround(cx - static_cast<float>(width) / 2)) - 4;
  // Puts row 7 of the font's 16 on the centre line: 26 × 7 / 16 = 11.4 pixels above cy, where the
  // cell's middle would give 13.
  const int ty = static_cast<int>(std::lround(cy - kLabelHeight * 7 / 16)) - 4;
  if (lit) {
    Composite(c, text, tx, ty + 1, Hex(0xFFF8E0), 0.6F);
    Composite(c, text, tx, ty, Hex(0x1A1430));
  } else {
    Composite(c, text, tx + 1, ty + 1, Hex(0x000000), 0.8F);
    // Subtracting ty and the padding makes the ramp start at the top of the glyph cell; the clamp
    // holds the padding rows to the end colours.
    Composite(c, text, tx, ty, [&](float, float y) {
      return Mix(Hex(0xFFF8E8), Hex(0xD8C8A0), Clamp01((y - static_cast<float>(ty) - 4) / kLabelHeight));
    });
  }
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
  // The nearer row comes second, darker and without haze, so that it covers the one behind.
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
  // A negative angle turns the disk anticlockwise, here by about 9 degrees.
  DrawFloppy(c, font, {.cx = 112, .cy = 262, .angle = -0.16F});

  const char* hint = "правая кнопка мыши или Esc - выход";
  const int hx = kScreenWidth - ConsoleFont::TextWidth(hint) - 14;
  font.Draw(c, hx + 1, 21, hint, Hex(0x000000), 0.6F);
  font.Draw(c, hx, 20, hint, Hex(0x7F8CC0));

  // All plaques must be at rest in the picture before the loop below copies it, since each sprite
  // is later compared with the finished picture.
  for (const Item& item : kItems) {
    DrawPlaque(c, font, item, false);
  }
  for (size_t i = 0; i < kItems.size(); ++i) {
    const Item& item = kItems[i];
    // Copies the whole canvas, so lighting one plaque leaves the picture and the other sprites
    // untouched. Numbers run from 13 for i = 0 to 17 for i = 4.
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
