// Picture 1, the background of the reader, the contents lists and the
// page-turning viewer: a masthead, a calm dark panel for the text (rows 90
// to 381, the text in cream over it), and the bottom band with the book
// whose page turns (frames 1-12), the previous, next and exit buttons and
// the page-counter box (sprite 18).

#include <cmath>

#include "Book.h"
#include "Pictures.h"
#include "Scenery.h"

namespace dovrel::demo::art {

using namespace scheme;

namespace {

constexpr int kPanelTop = 90;
constexpr int kPanelBottom = 382;  // exclusive
// The book's stage at the band's left: every band frame covers it.
constexpr Box kStage{6, 395, 172, 477};
constexpr int kFrameWidth = 176;
constexpr BookPlacement kBook{89, 445};

// The page counter's box, drawn at (230, 445); the counter's text goes at
// (270, 460).
constexpr Box kCounter{format::kCounterBoxX, format::kCounterBoxY, 404, kScreenHeight};

void DrawMasthead(Canvas& c, const ConsoleFont& font) {
  DrawSky(c, {0, 0, kScreenWidth, kPanelTop});
  DrawStars(c, {0, 0, kScreenWidth, 70}, 110, 101);
  DrawMoon(c, 606, 30, 11);
  DrawCity(c, 0, kScreenWidth,
           {.baseline = kPanelTop,
            .lowest = 16,
            .highest = 52,
            .wall = Hex(0x30265A),
            .windowLight = 0.2F,
            .haze = 0.85F,
            .snow = 0.4F,
            .seed = 102});
  DrawCity(c, 0, kScreenWidth,
           {.baseline = kPanelTop,
            .lowest = 10,
            .highest = 34,
            .wall = Hex(0x1A1838),
            .windowLight = 0.35F,
            .haze = 0.2F,
            .snow = 0.45F,
            .seed = 103});
  // The name, and the issue beside it.
  const TitleStyle name{.cellWidth = 26,
                        .cellHeight = 48,
                        .weight = 0.8F,
                        .outline = 2,
                        .glow = Hex(0xD0508A),
                        .glowStrength = 0.45F};
  DrawChromeTitle(c, font, "СКВОЛ", 16, 20, name);
  DrawGoldTitle(c, font, "Выпуск #4", 156, 42, 11, 20, 0);
}

void DrawPanel(Canvas& c) {
  FillBox(c, {0, kPanelTop, kScreenWidth, kPanelBottom}, [](float x, float y) {
    const float t = (y - kPanelTop) / static_cast<float>(kPanelBottom - kPanelTop);
    Rgb base = Mix(Hex(0x172040), Hex(0x0F152E), t);
    // A light vignette: the middle a touch lighter than the sides.
    const float side = std::abs(x - 320) / 320;
    base = Scale(base, 1.06F - 0.1F * side * side);
    return base;
  });
  // A large, faint snowflake in the lower right corner.
  const float cx = 560;
  const float cy = 300;
  for (int arm = 0; arm < 6; ++arm) {
    const float a = static_cast<float>(arm) * 3.14159F / 3 + 0.26F;
    const float ex = cx + std::cos(a) * 64;
    const float ey = cy + std::sin(a) * 64;
    const Box box{static_cast<int>(cx) - 70, static_cast<int>(cy) - 70, static_cast<int>(cx) + 71,
                  static_cast<int>(cy) + 71};
    const Paint faint = [](float, float) { return Hex(0x3A4A88); };
    FillShape(
        c, box, [&](float x, float y) { return SegmentDistance(x, y, cx, cy, ex, ey, 1.6F); }, faint, 0.09F);
    for (int k = 1; k <= 2; ++k) {
      const float px = cx + std::cos(a) * 22 * static_cast<float>(k);
      const float py = cy + std::sin(a) * 22 * static_cast<float>(k);
      for (int side = -1; side <= 1; side += 2) {
        const float b = a + static_cast<float>(side) * 0.7F;
        const float bx = px + std::cos(b) * 16;
        const float by = py + std::sin(b) * 16;
        FillShape(
            c, box, [&](float x, float y) { return SegmentDistance(x, y, px, py, bx, by, 1.3F); }, faint,
            0.09F);
      }
    }
  }
  // Gold rules above and below, and the panel's shadow on the band.
  for (int x = 0; x < kScreenWidth; ++x) {
    c.Blend(x, kPanelTop - 1, kGold, 0.85F);
    c.Blend(x, kPanelTop, Hex(0x05070F), 0.8F);
    c.Blend(x, kPanelBottom - 1, kGold, 0.7F);
  }
  FillBox(c, {0, kPanelBottom, kScreenWidth, kBandTop}, [](float, float y) {
    return Mix(Hex(0x070A16), Hex(0x141A34),
               (y - kPanelBottom) / static_cast<float>(kBandTop - kPanelBottom));
  });
}

// A round button with a bevelled steel rim and a glassy face; the icon is
// drawn by the caller.
void DrawRoundButton(Canvas& c, float cx, float cy, float r) {
  const Box box{static_cast<int>(cx - r) - 4, static_cast<int>(cy - r) - 4, static_cast<int>(cx + r) + 6,
                static_cast<int>(cy + r) + 6};
  Mask shadow(box.x1 - box.x0, box.y1 - box.y0);
  shadow.DrawShape([&](float x, float y) {
    return CircleDistance(x + static_cast<float>(box.x0), y + static_cast<float>(box.y0), cx + 1, cy + 2, r);
  });
  Composite(c, Blur(shadow, 2), box.x0, box.y0, Hex(0x000000), 0.6F);
  FillShape(
      c, box, [&](float x, float y) { return CircleDistance(x, y, cx, cy, r); },
      [&](float, float y) {
        return Gradient({{0, Hex(0xC8D4F0)}, {0.5F, Hex(0x6A78A8)}, {1, Hex(0x2A3260)}},
                        (y - cy + r) / (2 * r));
      });
  FillShape(
      c, box, [&](float x, float y) { return CircleDistance(x, y, cx, cy, r - 2.5F); },
      [&](float, float y) {
        return Gradient({{0, Hex(0x1A2146)}, {1, Hex(0x34407A)}}, (y - cy + r) / (2 * r));
      });
  // Gloss on the upper half of the face.
  FillShape(
      c, box,
      [&](float x, float y) {
        return std::max(CircleDistance(x, y, cx, cy, r - 4),
                        -CircleDistance(x, y, cx, cy + r * 0.9F, r * 1.15F));
      },
      [](float, float) { return Hex(0xFFFFFF); }, 0.12F);
}

// A triangle pointing left (direction -1) or right (+1), gold, outlined.
void DrawArrow(Canvas& c, float cx, float cy, float direction) {
  const float tip = cx + direction * 6.5F;
  const float back = cx - direction * 4.5F;
  const std::vector<float> triangle = {tip, cy, back, cy - 7, back, cy + 7};
  const Box box{static_cast<int>(cx) - 12, static_cast<int>(cy) - 12, static_cast<int>(cx) + 13,
                static_cast<int>(cy) + 13};
  FillShape(
      c, box, [&](float x, float y) { return PolygonDistance(x, y, triangle) - 1.2F; },
      [](float, float) { return Hex(0x0A0E1E); }, 0.9F);
  FillShape(
      c, box, [&](float x, float y) { return PolygonDistance(x, y, triangle); },
      [&](float, float y) { return Mix(Hex(0xFFE9A8), kAmber, Clamp01((y - cy + 7) / 14)); });
}

void DrawLabel(Canvas& c, const ConsoleFont& font, int x, int y, const char* text) {
  font.Draw(c, x + 1, y + 1, text, Hex(0x05070F), 0.9F);
  font.Draw(c, x, y, text, Hex(0x8FA2D4));
}

void DrawBand(Canvas& c, const ConsoleFont& font) {
  // Constant along each row, so the band frames code into long runs.
  FillBox(c, {0, kBandTop, kScreenWidth, kScreenHeight}, [](float, float y) {
    const int row = static_cast<int>(y) - kBandTop;
    if (row == 0) {
      return Hex(0x4A5890);
    }
    if (row == 1) {
      return Hex(0x0A0E1E);
    }
    return Mix(Hex(0x2A3462), Hex(0x131832), static_cast<float>(row - 2) / 88);
  });
  // The book's stage: a window sunk into the panel.
  const float sx = static_cast<float>(kStage.x0 + kStage.x1) / 2;
  const float sy = static_cast<float>(kStage.y0 + kStage.y1) / 2;
  const float hw = static_cast<float>(kStage.x1 - kStage.x0) / 2;
  const float hh = static_cast<float>(kStage.y1 - kStage.y0) / 2;
  const Box around{kStage.x0 - 2, kStage.y0 - 2, kStage.x1 + 2, kStage.y1 + 2};
  FillShape(
      c, around, [&](float x, float y) { return RoundedBoxDistance(x, y, sx, sy + 1, hw + 1, hh + 1, 8); },
      [](float, float) { return Hex(0x56669E); });
  FillShape(
      c, around, [&](float x, float y) { return RoundedBoxDistance(x, y, sx, sy - 0.5F, hw, hh, 7); },
      [](float, float) { return Hex(0x05070F); });
  FillShape(
      c, around, [&](float x, float y) { return RoundedBoxDistance(x, y, sx, sy + 0.5F, hw - 1, hh - 1, 6); },
      [&](float, float y) {
        return Gradient({{0, Hex(0x080B1A)}, {0.55F, Hex(0x10163A)}, {1, Hex(0x1C2450)}},
                        (y - static_cast<float>(kStage.y0)) / (2 * hh));
      });

  // Previous: zone (254, 395)-(304, 434). Next: (386, 431)-(441, 464).
  DrawRoundButton(c, 279, 414, 15);
  DrawArrow(c, 278, 414, -1);
  DrawLabel(c, font, 301, 406, "назад");
  DrawRoundButton(c, 422, 447, 15);
  DrawArrow(c, 423, 447, 1);
  DrawLabel(c, font, 444, 439, "вперёд");

  // Exit: the viewer's zone (540, 410)-(600, 470) holds the contents
  // screen's (555, 420)-(590, 440); the button fills the smaller one.
  const Box exitBox{548, 413, 600, 450};
  Mask shadow(exitBox.x1 - exitBox.x0, exitBox.y1 - exitBox.y0);
  shadow.DrawShape([&](float x, float y) {
    return RoundedBoxDistance(x + static_cast<float>(exitBox.x0), y + static_cast<float>(exitBox.y0), 574,
                              432, 18, 11.5F, 11);
  });
  Composite(c, Blur(shadow, 2), exitBox.x0, exitBox.y0, Hex(0x000000), 0.6F);
  FillShape(
      c, exitBox, [](float x, float y) { return RoundedBoxDistance(x, y, 573, 430, 18, 11.5F, 11); },
      [](float, float y) {
        return Gradient({{0, Hex(0xF0C8C8)}, {0.5F, Hex(0xA05060)}, {1, Hex(0x4A1828)}}, (y - 418.5F) / 23);
      });
  FillShape(
      c, exitBox, [](float x, float y) { return RoundedBoxDistance(x, y, 573, 430, 15.5F, 9, 9); },
      [](float, float y) {
        return Gradient({{0, Hex(0x4A1424)}, {1, Hex(0x8A2A3A)}}, (y - 421) / 18);
      });
  FillShape(
      c, exitBox, [](float x, float y) { return SegmentDistance(x, y, 568, 425, 578, 435, 1.5F); },
      [](float, float) { return Hex(0xFFE8D8); });
  FillShape(
      c, exitBox, [](float x, float y) { return SegmentDistance(x, y, 568, 435, 578, 425, 1.5F); },
      [](float, float) { return Hex(0xFFE8D8); });
  DrawLabel(c, font, 553, 452, "выход");

  // Small screws in the corners of the band.
  // Named copies of the centre, not structured bindings: the lambdas capture
  // them, which clang before 16 refuses for bindings.
  for (const auto& centre : {std::pair{620.0F, 400.0F}, std::pair{620.0F, 469.0F}, std::pair{204.0F, 400.0F},
                             std::pair{204.0F, 469.0F}}) {
    const float x = centre.first;
    const float y = centre.second;
    const Box box{static_cast<int>(x) - 5, static_cast<int>(y) - 5, static_cast<int>(x) + 6,
                  static_cast<int>(y) + 6};
    FillShape(
        c, box, [x, y](float px, float py) { return CircleDistance(px, py, x, y, 3.2F); },
        [y](float, float py) { return Mix(Hex(0x9AA8D0), Hex(0x2A3260), Clamp01((py - y + 3) / 6)); });
    FillShape(
        c, box,
        [x, y](float px, float py) { return SegmentDistance(px, py, x - 2, y + 2, x + 2, y - 2, 0.5F); },
        [](float, float) { return Hex(0x141A34); });
  }
}

// The counter box: a steel-rimmed tab rising from the screen's bottom edge,
// a page symbol and a dark window for the counter's text.
void DrawCounterBox(Canvas& c, Mask* cover) {
  const float cx = static_cast<float>(kCounter.x0 + kCounter.x1) / 2;
  const float hw = static_cast<float>(kCounter.x1 - kCounter.x0) / 2 - 1;
  const Distance outline = [&](float x, float y) { return RoundedBoxDistance(x, y, cx, 466, hw, 20.5F, 7); };
  FillShape(c, kCounter, outline, [](float, float y) {
    return Gradient({{0, Hex(0xB8C4E8)}, {0.15F, Hex(0x5A6898)}, {1, Hex(0x222A52)}}, (y - 445) / 35);
  });
  FillShape(
      c, kCounter, [&](float x, float y) { return RoundedBoxDistance(x, y, cx, 467, hw - 2, 20, 5.5F); },
      [](float, float y) { return Mix(Hex(0x1E264E), Hex(0x121834), (y - 447) / 33); });
  // The text window.
  FillShape(
      c, kCounter, [](float x, float y) { return RoundedBoxDistance(x, y, 332.5F, 467.5F, 68, 11, 3); },
      [](float, float) { return Hex(0x3A4678); });
  FillShape(
      c, kCounter, [](float x, float y) { return RoundedBoxDistance(x, y, 332.5F, 467, 67, 10.5F, 3); },
      [](float, float y) { return Mix(Hex(0x04060E), Hex(0x0A0F22), (y - 456) / 22); });
  // Two pages, one behind the other.
  for (int k = 1; k >= 0; --k) {
    const float px = 244 + 4 * static_cast<float>(k);
    const float py = 464 - 3 * static_cast<float>(k);
    FillShape(
        c, kCounter, [&](float x, float y) { return RoundedBoxDistance(x, y, px, py, 7, 9, 1.5F); },
        [&](float, float) { return k == 1 ? Hex(0xA89C80) : Hex(0xF1E8CF); });
    if (k == 0) {
      for (int line = 0; line < 4; ++line) {
        const float ly = py - 5 + 3.2F * static_cast<float>(line);
        FillShape(
            c, kCounter,
            [&](float x, float y) { return SegmentDistance(x, y, px - 4, ly, px + 4, ly, 0.5F); },
            [](float, float) { return Hex(0x6E6C84); });
      }
    }
  }
  if (cover != nullptr) {
    cover->DrawShape([&](float x, float y) {
      return outline(x + static_cast<float>(kCounter.x0), y + static_cast<float>(kCounter.y0));
    });
  }
}

}  // namespace

PictureArt DrawReaderPicture(const ConsoleFont& font) {
  PictureArt art;
  Canvas base(kScreenWidth, kScreenHeight);
  DrawMasthead(base, font);
  DrawPanel(base);
  DrawBand(base, font);
  // The book's soft shadow on its stage.
  {
    Mask shadow(200, 60);
    shadow.DrawShape([](float x, float y) { return RoundedBoxDistance(x, y, 100, 30, 68, 12, 6); });
    Composite(base, Blur(shadow, 4), static_cast<int>(kBook.spineX) - 97, static_cast<int>(kBook.farY) - 8,
              Hex(0x000000), 0.55F);
  }

  art.picture = base;
  DrawBook(art.picture, kBook, 0);
  // The band frames: frame 1 is the book at rest, as in the picture; frames 2
  // to 12 the page on its way from right to left.
  for (int frame = 1; frame <= 12; ++frame) {
    SpriteArt sprite{frame, {0, kBandTop, kFrameWidth, kScreenHeight}, base, SpriteRule::kOpaque};
    DrawBook(sprite.canvas, kBook, static_cast<float>(frame - 1) / 12);
    art.sprites.push_back(std::move(sprite));
  }
  SpriteArt counter{18, kCounter, art.picture, SpriteRule::kCovered,
                    Mask(kCounter.x1 - kCounter.x0, kCounter.y1 - kCounter.y0)};
  DrawCounterBox(counter.canvas, &counter.cover);
  art.sprites.push_back(std::move(counter));
  art.plain = {{0, kBandTop, kScreenWidth, kScreenHeight}};
  return art;
}

}  // namespace dovrel::demo::art
