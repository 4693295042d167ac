// Picture 3, the title: the magazine's name in chrome over a winter night
// city, the issue number in gold.

#include <cmath>

#include "Pictures.h"
#include "Scenery.h"

namespace dovrel::demo::art {

using namespace scheme;

// Paints from far to near. The snowfall comes after the titles, so flakes pass in front of them;
// only the hint is drawn later and stays uncovered.
PictureArt DrawTitlePicture(const ConsoleFont& font) {
  PictureArt art;
  Canvas& c = art.picture;
  DrawSky(c, {0, 0, kScreenWidth, 440});
  DrawStars(c, {0, 0, kScreenWidth, 360}, 520, 301);
  DrawMoon(c, 566, 246, 26);

  // Stands on the far city's baseline and is drawn first, so the buildings hide its foot.
  DrawTower(c, 96, 440, 222, Hex(0x40306A));
  DrawCity(c, 0, kScreenWidth,
           {.baseline = 440,
            .lowest = 40,
            .highest = 130,
            .wall = Hex(0x34285C),
            .windowLight = 0.22F,
            .haze = 0.85F,
            .seed = 11});
  // The near row covers the far one and stands 18 rows lower.
  DrawCity(c, 0, kScreenWidth,
           {.baseline = 458,
            .lowest = 30,
            .highest = 118,
            .wall = Hex(0x1C1A3C),
            .windowLight = 0.4F,
            .haze = 0.0F,
            .seed = 12});
  // The snow starts above the near baseline of 458 and buries the feet of the buildings.
  DrawSnowGround(c, 452, 13);

  // The name, centred.
  const TitleStyle name{.cellWidth = 92,
                        .cellHeight = 150,
                        .weight = 2.0F,
                        .outline = 4,
                        .glow = Hex(0xD0508A),
                        .glowStrength = 0.55F};
  // Takes off the gap after the last letter, an eighth of a cell, so that the visible ink is
  // centred: 460 - 11 = 449.
  const int nameWidth = LetteringWidth("СКВОЛ", name.cellWidth) - static_cast<int>(name.cellWidth / 8);
  DrawChromeTitle(c, font, "СКВОЛ", (kScreenWidth - nameWidth) / 2, 52, name);

  const float issueCell = 26;
  const int issueWidth = LetteringWidth("Выпуск #4", issueCell) - static_cast<int>(issueCell / 8);
  DrawGoldTitle(c, font, "Выпуск #4", (kScreenWidth - issueWidth) / 2, 222, issueCell, 46, 0);

  const char* tagline = "электронный журнал";
  const int taglineWidth = ConsoleFont::TextWidth(tagline) - 1;
  // A thin rule either side of the tagline.
  const int tx = (kScreenWidth - taglineWidth) / 2;
  for (int x = tx - 90; x < tx - 12; ++x) {
    // Half a sine wave over 78 pixels: the rule fades in from nothing, peaks at 0.7 in the middle
    // and fades out.
    c.Blend(x, 287, kGold, 0.7F * std::sin(static_cast<float>(x - tx + 90) / 78.0F * 3.14159F));
  }
  for (int x = tx + taglineWidth + 12; x < tx + taglineWidth + 90; ++x) {
    c.Blend(x, 287, kGold,
            0.7F * std::sin(static_cast<float>(x - tx - taglineWidth - 12) / 78.0F * 3.14159F));
  }
  // A dark copy one pixel right and down, drawn first as a shadow.
  font.Draw(c, tx + 1, 280, tagline, Hex(0x000000), 0.6F);
  font.Draw(c, tx, 279, tagline, Hex(0xE8DCF8));

  DrawSnowfall(c, {0, 0, kScreenWidth, kScreenHeight}, 420, 302);

  const char* hint = "щёлкните мышью или нажмите любую клавишу";
  const int hx = (kScreenWidth - ConsoleFont::TextWidth(hint)) / 2;
  font.Draw(c, hx + 1, 461, hint, Hex(0x000000), 0.5F);
  font.Draw(c, hx, 460, hint, Hex(0x39406E));
  return art;
}

}  // namespace dovrel::demo::art
