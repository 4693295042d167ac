// Fades and text-colour effects: the exact intensities each step uploads,
// and the order of retrace, upload and pause that the host sees.

#include <gtest/gtest.h>

#include <functional>

#include "GraphicsFixture.h"

namespace dovrel::graphics::testing {
namespace {

using PaletteTest = GraphicsTest;

// The events of one step that shows `shown`: retrace, upload, then the pause
// if the operation has one.
void ExpectSteps(const std::vector<std::string>& events, const std::vector<Palette>& shown, bool pause) {
  // The expected list is built in full and compared as a whole, so an extra, missing or reordered
  // host event fails just as a wrong palette does.
  std::vector<std::string> expected;
  for (const Palette& p : shown) {
    expected.emplace_back("retrace");
    expected.push_back(DacEvent(p));
    if (pause) {
      expected.emplace_back("delay 2");
    }
  }
  EXPECT_EQ(events, expected);
}

// One fade from a palette whose 768 bytes all equal start. Equal bytes scale alike, so one number
// per step describes the whole upload, and the length of levels also fixes how many steps the fade
// must take.
struct FadeCase {
  const char* name;
  uint8_t start;
  bool fadeIn;
  std::vector<uint8_t> levels;  // the intensity every byte shows, step by step
};

class FadeLevels : public PaletteTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeLevels, EveryStepUploadsTheTruncatedProduct) {
  const FadeCase& c = GetParam();
  palette.ScreenPalette() = Filled(c.start);
  c.fadeIn ? palette.FadeIn() : palette.FadeOut();
  std::vector<Palette> shown;
  for (const uint8_t level : c.levels) {
    shown.push_back(Filled(level));
  }
  ExpectSteps(Events(), shown, true);
  // The fade works on the palette it was given: whatever it uploaded last is also what the working
  // palette holds afterwards.
  EXPECT_EQ(palette.ScreenPalette(), shown.back());
}

// Fading out compounds: each step takes 10, 8, 6, 4, then 2 twelfths of the previous truncated
// result, so 63 gives 52, 34, 17, 5, 0. Fading in takes 5 to 10 tenths of the starting value, so
// 63 gives 31, 37, 44, 50, 56, 63. Black or nearly black palettes still run through all the steps.
INSTANTIATE_TEST_SUITE_P(Fades, FadeLevels,
                         ::testing::Values(FadeCase{"Out63", 63, false, {52, 34, 17, 5, 0}},
                                           FadeCase{"Out40", 40, false, {33, 22, 11, 3, 0}},
                                           FadeCase{"Out1", 1, false, {0, 0, 0, 0, 0}},
                                           FadeCase{"In63", 63, true, {31, 37, 44, 50, 56, 63}},
                                           FadeCase{"InBlack", 0, true, {0, 0, 0, 0, 0, 0}}),
                         [](const auto& test) { return std::string(test.param.name); });

// Bytes stay within 0..63 and neighbours differ (0, 37, 10, 48 for the first four), so a swapped
// component or a shifted entry would show in a comparison.
Palette Varied() {
  Palette p;
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<uint8_t>((i * 37 + i / 3) % 64);
  }
  return p;
}

TEST_F(PaletteTest, FadeInRestoresEveryByteAndTheDacShowsIt) {
  const Palette picture = Varied();
  palette.ScreenPalette() = picture;
  palette.FadeIn();
  EXPECT_EQ(palette.ScreenPalette(), picture);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), host.Dac().begin()));
  // Six steps of three events each: retrace, upload, delay.
  EXPECT_EQ(Events().size(), 18U);
}

TEST_F(PaletteTest, FadeInAfterFadeOutShowsBlackThroughout) {
  palette.ScreenPalette() = Varied();
  palette.FadeOut();
  EXPECT_EQ(palette.ScreenPalette(), Filled(0));
  // Drops the fade-out's events, so only the fade-in is compared. Its target is the working
  // palette, which is black by now, yet it still makes its six uploads.
  Mark();
  palette.FadeIn();
  ExpectSteps(Events(), std::vector<Palette>(6, Filled(0)), true);
}

TEST_F(PaletteTest, BlackOutLeavesTheWorkingPaletteForTheFadeIn) {
  const Palette picture = Varied();
  palette.ScreenPalette() = picture;
  palette.BlackOutPalette();
  // Exactly one upload, with neither a retrace nor a pause. Unlike a fade-out, only the DAC goes
  // black, so the next fade-in still has its target.
  EXPECT_EQ(Events(), std::vector<std::string>{DacEvent(Filled(0))});
  EXPECT_EQ(palette.ScreenPalette(), picture);
  palette.FadeIn();
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), host.Dac().begin()));
}

// One series of calls on the same palette. The step number lets a case vary the numerator from
// call to call, and the length of levels sets the number of calls.
struct EffectCase {
  const char* name;
  std::function<void(PaletteControl&, int step)> apply;
  bool onlyInk;                 // ScaleColour(194, ...) changes entry 194 alone
  std::vector<uint8_t> levels;  // what a 63 in the group shows after each call
};

class TextColourEffects : public PaletteTest, public ::testing::WithParamInterface<EffectCase> {};

// The screens' own series: every call changes only the text colours, in the
// working palette and in the DAC, with one retrace and one upload and no pause.
TEST_P(TextColourEffects, SeriesTouchOnlyTheTextColours) {
  const EffectCase& c = GetParam();
  palette.ScreenPalette() = Varied();
  // These entries start at 63 so that their results can be compared with fixed numbers; the other
  // entries keep the mixed values of Varied.
  for (const uint32_t i : {194U, 208U, 215U, 223U}) {
    for (uint32_t k = 0; k < 3; ++k) {
      palette.ScreenPalette()[i * 3 + k] = 63;
    }
  }
  // Taken after the 63s are set. It serves as the baseline for entries that must not move and as
  // the reference from which the scaling calls compute.
  const Palette other = palette.ScreenPalette();
  palette.ReferencePalette() = other;
  for (size_t step = 0; step < c.levels.size(); ++step) {
    SCOPED_TRACE(step);
    // Marking before each call makes the event check cover that call alone.
    Mark();
    c.apply(palette, static_cast<int>(step));
    const Palette& now = palette.ScreenPalette();
    ExpectSteps(Events(), {now}, false);
    for (uint32_t i = 0; i < 256; ++i) {
      // With onlyInk, entries 208, 215 and 223 count as unchanged too and must keep their 63.
      const bool changes = c.onlyInk ? i == format::kTextInk : InTextColourGroup(i);
      for (uint32_t k = 0; k < 3; ++k) {
        const size_t at = i * 3 + k;
        if (!changes) {
          ASSERT_EQ(now[at], other[at]) << "entry " << i;
        } else if (i == 194 || i == 208 || i == 215 || i == 223) {
          ASSERT_EQ(now[at], c.levels[step]) << "entry " << i;
        }
      }
    }
  }
}

// Dimming compounds on the working palette: 63 * (11 - 5) / 11 is 34, then 34 * (11 - 6) / 11 is
// 15. Scaling starts from the reference at each call: 63 * 7 / 12 is 36, 63 * 8 / 12 is 42.
// Results are truncated.
INSTANTIATE_TEST_SUITE_P(
    Series, TextColourEffects,
    ::testing::Values(
        EffectCase{"DimByElevenths",
                   [](PaletteControl& p, int s) { p.DimTextColours(static_cast<uint8_t>(5 + s), 11); },
                   false,
                   {34, 15, 5, 1, 0, 0}},
        EffectCase{"DimByTwelfths",
                   [](PaletteControl& p, int s) { p.DimTextColours(static_cast<uint8_t>(s + 8), 12); },
                   false,
                   {21, 5, 0, 0, 0}},
        EffectCase{"ScaleFromReference",
                   [](PaletteControl& p, int s) { p.ScaleTextColours(static_cast<uint8_t>(7 + s), 12); },
                   false,
                   {36, 42, 47, 52, 57, 63}},
        EffectCase{"ScaleInkAlone",
                   [](PaletteControl& p, int s) {
                     p.ScaleColour(format::kTextInk, s == 0 ? uint8_t{8} : uint8_t{12}, 12);
                   },
                   true,
                   {42, 63}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PaletteTest, ScaleTextColoursComputesFromTheReferenceOnly) {
  palette.ReferencePalette() = Filled(60);
  palette.ScreenPalette() = Filled(10);
  palette.ScaleTextColours(6, 12);
  // 60 * 6 / 12 is 30 both times; working from the first result would give 15.
  palette.ScaleTextColours(6, 12);  // no compounding
  EXPECT_EQ(palette.ScreenPalette()[194 * 3], 30);
  EXPECT_EQ(palette.ScreenPalette()[223 * 3 + 2], 30);
  // Entries 207, 224 and 195 are direct neighbours of colours that change, so they catch a range
  // that is one entry too wide.
  EXPECT_EQ(palette.ScreenPalette()[207 * 3], 10);
  EXPECT_EQ(palette.ScreenPalette()[224 * 3], 10);
  EXPECT_EQ(palette.ScreenPalette()[195 * 3], 10);
}

TEST_F(PaletteTest, ComponentsScaleIndependently) {
  palette.ReferencePalette()[194 * 3 + 0] = 63;
  palette.ReferencePalette()[194 * 3 + 1] = 40;
  palette.ReferencePalette()[194 * 3 + 2] = 1;
  // Eight twelfths of 63, 40 and 1 are 42, 26 and 0, each truncated on its own.
  palette.ScaleColour(194, 8, 12);
  EXPECT_EQ(palette.ScreenPalette()[194 * 3 + 0], 42);
  EXPECT_EQ(palette.ScreenPalette()[194 * 3 + 1], 26);
  EXPECT_EQ(palette.ScreenPalette()[194 * 3 + 2], 0);
}

TEST_F(PaletteTest, CarelessArgumentsNeitherDivideByZeroNorBrighten) {
  palette.ReferencePalette() = Filled(40);
  palette.ScreenPalette() = Filled(40);
  palette.ScaleColour(194, 5, 0);
  // Twenty twelfths of 40 would be 66, above the full intensity of 63; the reference value of 40
  // is the ceiling.
  palette.ScaleTextColours(20, 12);
  EXPECT_EQ(palette.ScreenPalette()[194 * 3], 40);
  // Dimming by 13 of 12 would leave a factor of -1 twelfth; the result must stop at 0 and not wrap
  // to a bright value.
  palette.DimTextColours(13, 12);
  EXPECT_EQ(palette.ScreenPalette()[194 * 3], 0);
  EXPECT_EQ(palette.ScreenPalette()[0], 40);
}

}  // namespace
}  // namespace dovrel::graphics::testing
