// The shared DOS machine's pieces, once for every host: the DAC rule, the
// clock and the retrace, the int 33h driver, the key buffer and the rule of
// when the magazine waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/machine/Dac.h"
#include "host/machine/DosClock.h"
#include "host/machine/KeyBuffer.h"
#include "host/machine/Machine.h"
#include "host/machine/MouseDriver.h"
#include "host/machine/WaitRule.h"

namespace dovrel::host::machine {

static std::ostream& operator<<(std::ostream& out, const FramePoint& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

namespace {

TEST(MachineDac, SixBitValuesSpreadOverEightBits) {
  struct Case {
    uint8_t dac;
    uint8_t shown;
  };
  const Case cases[] = {{0, 0},     {1, 4},    {2, 8},    {31, 125},
                        {32, 130},  {62, 251}, {63, 255}, {64, 0},  // bits above the sixth are not stored
                        {127, 255}, {255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(DacToIntensity(c.dac), c.shown) << "dac " << int{c.dac};
  }
  for (int v = 1; v < 64; ++v) {
    EXPECT_GT(DacToIntensity(static_cast<uint8_t>(v)), DacToIntensity(static_cast<uint8_t>(v - 1)));
  }
}

TEST(MachineClock, TimeOfDayAdvancesInWholeTicks) {
  struct Case {
    uint64_t ms;
    ClockReading expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},
      {54, {0, 0, 0, 0}},     // still tick 0
      {55, {0, 0, 0, 5}},     // tick 1 began at 54.9 ms
      {1000, {0, 0, 0, 98}},  // tick 18 began at 988.8 ms
      {43200000, {11, 59, 59, 98}},
      {86399999, {23, 59, 59, 96}},
  };
  for (const Case& c : cases) {
    const ClockReading r = DosClockFromMs(c.ms);
    EXPECT_EQ(
        (std::array<int, 4>{r.hours, r.minutes, r.seconds, r.hundredths}),
        (std::array<int, 4>{c.expected.hours, c.expected.minutes, c.expected.seconds, c.expected.hundredths}))
        << c.ms << " ms";
  }
  // Over one second the reading never runs ahead, lags less than a tick (and
  // the hundredth cut off), and takes 18 or 19 values.
  std::set<int> readings;
  for (uint64_t ms = 60000; ms < 61000; ++ms) {
    const ClockReading r = DosClockFromMs(ms);
    const int hundredths = r.minutes * 6000 + r.seconds * 100 + r.hundredths;
    ASSERT_LE(hundredths, static_cast<int>(ms / 10));
    ASSERT_GE(hundredths + 6, static_cast<int>(ms / 10));
    readings.insert(hundredths);
  }
  EXPECT_GE(readings.size(), 18U);
  EXPECT_LE(readings.size(), 19U);
}

TEST(MachineClock, RetracesFallEverySixtiethOfASecond) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(NextRetrace(nanoseconds(0)).count(), 16666667);
  EXPECT_EQ(NextRetrace(nanoseconds(16666666)).count(), 16666667);
  // Called on a boundary, the wait is for the next one.
  EXPECT_EQ(NextRetrace(nanoseconds(16666667)).count(), 33333334);
  EXPECT_EQ(NextRetrace(nanoseconds(1'000'000'000)).count(), 1'016'666'667);
  EXPECT_EQ(NextRetrace(nanoseconds(3'600'000'000'000)).count(), 3'600'016'666'667);
}

TEST(MachineMouseDriver, PositionsClampToTheRanges) {
  MouseDriver driver;
  driver.Reset();
  driver.SetXRange(0, 624);
  driver.SetYRange(0, 464);
  struct Case {
    FramePoint to;
    int x;
    int y;
  };
  const Case cases[] = {
      {{100, 200}, 100, 200}, {{-160, 240}, 0, 240},  {{640, 480}, 624, 464},
      {{630, -5}, 624, 0},    {{624, 464}, 624, 464}, {{0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    driver.MoveTo(c.to);
    const MouseReading at = driver.Read();
    EXPECT_EQ(at.x, c.x) << c.to;
    EXPECT_EQ(at.y, c.y) << c.to;
  }
}

TEST(MachineMouseDriver, OnlyARealChangeCounts) {
  MouseDriver driver;
  driver.Reset();
  driver.SetXRange(0, 624);
  EXPECT_TRUE(driver.MoveTo({700, 100}));
  // Further out in the margin the clamped position stays: no event.
  EXPECT_FALSE(driver.MoveTo({900, 100}));
  EXPECT_TRUE(driver.SetButton(MouseButton::kLeft, true));
  EXPECT_FALSE(driver.SetButton(MouseButton::kLeft, true));
  EXPECT_TRUE(driver.SetButton(MouseButton::kMiddle, true));
  EXPECT_EQ(driver.Read().buttons, 5);
  EXPECT_TRUE(driver.SetButton(MouseButton::kLeft, false));
  EXPECT_TRUE(driver.SetButton(MouseButton::kRight, true));
  EXPECT_EQ(driver.Read().buttons, 6);
}

TEST(MachineMouseDriver, AClickBetweenTwoPollsIsSeenOnce) {
  MouseDriver driver;
  driver.Reset();
  driver.SetButton(MouseButton::kLeft, true);
  driver.SetButton(MouseButton::kLeft, false);
  EXPECT_EQ(driver.Read().buttons, 0) << "the state itself is up again";
  EXPECT_EQ(driver.Poll().buttons, 1);
  EXPECT_EQ(driver.Poll().buttons, 0);
  // A held button reads down at every poll, and up once released.
  driver.SetButton(MouseButton::kRight, true);
  EXPECT_EQ(driver.Poll().buttons, 2);
  EXPECT_EQ(driver.Poll().buttons, 2);
  driver.SetButton(MouseButton::kRight, false);
  EXPECT_EQ(driver.Poll().buttons, 0);
}

TEST(MachineMouseDriver, RangesPullThePointerInAndTakeReversedPairs) {
  MouseDriver driver;
  driver.Reset();
  driver.MoveTo({639, 479});
  driver.SetXRange(624, 0);
  driver.SetYRange(464, 0);
  EXPECT_EQ(driver.Read().x, 624);
  EXPECT_EQ(driver.Read().y, 464);
  driver.SetPosition(-5, 1000);
  EXPECT_EQ(driver.Read().x, 0);
  EXPECT_EQ(driver.Read().y, 464);
  // A reset gives the whole screen back and centres the pointer.
  driver.Reset();
  driver.MoveTo({639, 479});
  EXPECT_EQ(driver.Read().x, 639);
  EXPECT_EQ(driver.Read().y, 479);
  driver.Reset();
  EXPECT_EQ(driver.Read().x, 320);
  EXPECT_EQ(driver.Read().y, 240);
}

TEST(MachineMouseDriver, ThePointerLevelCountsLikeTheDriver) {
  MouseDriver driver;
  driver.Reset();
  EXPECT_FALSE(driver.PointerShown());
  driver.ShowPointer();
  EXPECT_TRUE(driver.PointerShown());
  driver.ShowPointer();  // the level stops at shown
  driver.HidePointer();
  EXPECT_FALSE(driver.PointerShown());
  driver.HidePointer();
  driver.ShowPointer();
  EXPECT_FALSE(driver.PointerShown());
  driver.ShowPointer();
  EXPECT_TRUE(driver.PointerShown());
}

TEST(MachineMouseDriver, OnlyASettlingReadTakesALatchedPress) {
  MouseDriver driver;
  driver.Reset();
  driver.SetButton(MouseButton::kLeft, true);
  driver.SetButton(MouseButton::kLeft, false);
  EXPECT_EQ(driver.Poll(false).buttons, 1) << "the cursor's own read sees the press";
  EXPECT_EQ(driver.Poll(false).buttons, 1) << "and leaves it for the input loop";
  EXPECT_EQ(driver.Poll(true).buttons, 1);
  EXPECT_EQ(driver.Poll(true).buttons, 0);
}

TEST(MachineMouseDriver, TheHandlerRunsAtEachChangeButNeverInsideItself) {
  MouseDriver driver;
  driver.Reset();
  std::vector<std::array<int, 2>> events;
  driver.SetEventHandler([&](int16_t x, int16_t y) {
    events.push_back({x, y});
    driver.MoveTo({x + 1, y});  // moves the pointer, raises nothing
  });
  driver.MoveTo({10, 20});
  driver.SetButton(MouseButton::kMiddle, true);  // outside the event mask
  driver.SetButton(MouseButton::kRight, true);
  EXPECT_EQ(events, (std::vector<std::array<int, 2>>{{10, 20}, {11, 20}}));
  driver.Reset();
  driver.MoveTo({5, 5});
  EXPECT_EQ(events.size(), 2U) << "a reset removes the handler";
}

TEST(MachineKeyBuffer, AnExtendedKeyGoesInWholeAndAQuitReadsEscape) {
  KeyBuffer keys;
  const std::vector<uint8_t> one(KeyBuffer::kCapacity - 1, 'x');
  ASSERT_TRUE(keys.Push(one));
  const std::array<uint8_t, 2> down = {0, 80};
  EXPECT_FALSE(keys.Push(down));
  EXPECT_EQ(keys.Size(), KeyBuffer::kCapacity - 1);
  EXPECT_EQ(keys.Read(), 'x');
  EXPECT_TRUE(keys.Push(down));
  keys.RequestQuit();
  EXPECT_TRUE(keys.Waiting());
  EXPECT_EQ(keys.Read(), KeyBuffer::kEscape);
}

// One poll after a run of calls: whether the magazine waits there.
struct WaitCase {
  const char* what;
  bool breakBefore;  // a delay, retrace, tone, palette or pointer call since the previous poll
  bool drawn;        // the frame changed since the previous poll
  bool mouseNew;     // a pointer change nobody has read
  bool waits;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.what;
}

class MachineWaitRule : public ::testing::TestWithParam<WaitCase> {};

TEST_P(MachineWaitRule, APollWaitsOnlyInTheUndisturbedInputLoop) {
  const WaitCase& c = GetParam();
  WaitRule rule;
  EXPECT_TRUE(rule.BeginPoll(0)) << "the first poll is the loop's";
  rule.EndPoll(0);
  if (c.breakBefore) {
    rule.Break();
  }
  if (c.mouseNew) {
    rule.MouseChanged();
  }
  rule.BeginPoll(c.drawn ? 1 : 0);
  EXPECT_EQ(rule.Waiting(), c.waits);
}

INSTANTIATE_TEST_SUITE_P(Cases, MachineWaitRule,
                         ::testing::Values(WaitCase{"two polls in a row", false, false, false, true},
                                           WaitCase{"a delay between", true, false, false, false},
                                           WaitCase{"drawing between", false, true, false, false},
                                           WaitCase{"an unread movement", false, false, true, false}),
                         [](const ::testing::TestParamInfo<WaitCase>& param) {
                           std::string name = param.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// The cursor the handler draws as the hand moves, at whatever service point
// the event came, is no drawing of the program's: the next poll is still the
// input loop's, and its read takes the press.
TEST(MachineLiveInput, TheHandlersDrawingLeavesTheInputLoopsRun) {
  Machine machine;
  machine.Mouse().SetEventHandler([&machine](int16_t x, int16_t y) {
    machine.Frame().Put(static_cast<uint32_t>(y) * 640U + static_cast<uint32_t>(x), 15);
  });
  machine.BeginPoll();
  machine.EndPoll();
  ASSERT_TRUE(machine.SetButton(MouseButton::kLeft, true));
  ASSERT_TRUE(machine.SetButton(MouseButton::kLeft, false));
  EXPECT_NE(machine.Frame().Generation(), 0U) << "the handler drew";
  machine.BeginPoll();
  EXPECT_EQ(machine.ReadMouse().buttons, 1) << "the press is latched";
  machine.EndPoll();
  machine.BeginPoll();
  EXPECT_EQ(machine.ReadMouse().buttons, 0) << "the loop's read took the press";
  machine.EndPoll();
}

// An up step right after its down step runs once the input loop has read the
// press, at the next poll that finds nothing new, though the program is busy
// (here: drawing between polls, as a fade does).
TEST(MachineLiveInput, AnUpStepRunsOnceTheLoopHasReadThePress) {
  Machine machine;
  Step down;
  down.kind = StepKind::kDown;
  Step up;
  up.kind = StepKind::kUp;
  machine.Queue(down);
  machine.Queue(up);
  ASSERT_TRUE(machine.BeginPoll());
  machine.RunInput(0);  // the magazine waits: down runs
  machine.EndPoll();
  machine.BeginPoll();
  machine.RunInput(0);
  EXPECT_EQ(machine.ReadMouse().buttons, 1) << "the loop reads the press";
  machine.EndPoll();
  EXPECT_EQ(machine.StepsLeft(), 1U);
  machine.Frame().Put(0, 1);  // the program acts on the press
  ASSERT_TRUE(machine.BeginPoll());
  machine.RunInput(0);
  EXPECT_EQ(machine.StepsLeft(), 0U) << "the release came while the program was busy";
  EXPECT_EQ(machine.ReadMouse().buttons, 0);
  machine.EndPoll();
}

}  // namespace
}  // namespace dovrel::host::machine
