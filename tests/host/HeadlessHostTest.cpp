/*
 * Drives the headless host through its public calls and checks virtual time, scripted input, the
 * trace and the files it writes. Time moves by delays, tones, retraces and polls, never by the
 * real clock, so the tests can expect exact milliseconds. A script step runs inside a poll of the
 * keyboard or mouse that finds nothing new, and its effect stays pending until the program reads
 * it. When the steps run out, a poll raises the quit request, and a program that then goes on too
 * long is stopped by a ProgramEnd exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/Png.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"

namespace dovrel::host::headless {
namespace {

// The tests that leave the start time alone count from here: 43200000 ms, the stamp that opens the
// expected trace. It also lies exactly on a sixtieth of a second, which the retrace cases depend
// on.
constexpr uint64_t kNoon = 12ULL * 3600 * 1000;
constexpr int kPollBound = 100000;  // every loop below ends long before this

HostSettings Quiet() {
  HostSettings settings;
  settings.snapsDir = std::filesystem::temp_directory_path().string();  // where TempPath puts files
  return settings;
}

// A host whose console goes nowhere but ConsoleBytes.
struct Machine {
  explicit Machine(const HostSettings& settings = Quiet()) : host(settings, HeadlessHost::ConsoleSink{}) {}
  HeadlessHost host;

  // Polls the keyboard until the quit request; returns the polls it took.
  int PollUntilQuit() {
    // QuitRequested is asked just after a poll that reports a key, which works because the quit
    // request brings a waiting Escape. The loop reads no key, so it suits scripts without key
    // steps: an unread key would hold back the steps behind it.
    for (int polls = 1; polls < kPollBound; ++polls) {
      if (host.KeyWaiting() && host.QuitRequested()) {
        return polls;
      }
    }
    ADD_FAILURE() << "no quit request";
    return kPollBound;
  }

  [[nodiscard]] bool Traced(const std::string& line) const {
    const auto& lines = host.TraceLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  [[nodiscard]] long Count(const std::string& event) const {
    const auto& lines = host.TraceLines();
    // A trace line is a time, a space and the event, so the event must be the tail of the line
    // with a space before it. The size test comes first because the index of that space would
    // otherwise wrap below zero. Arguments belong to the event: "delay" does not count "43200000
    // delay 2".
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.size() > event.size() &&
             line.compare(line.size() - event.size(), event.size(), event) == 0 &&
             line[line.size() - event.size() - 1] == ' ';
    });
  }
};

std::string TempPath(const std::string& name) {
  // Lies in the folder that Quiet sets for snapshots, so a snap step may use this absolute path.
  return (std::filesystem::temp_directory_path() / ("dovrel-headless-" + name)).string();
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- virtual time ---

TEST(HeadlessTime, StartsAtTheSettingAndDelaysAdvanceIt) {
  HostSettings settings;
  settings.startMs = 8U * 3600U * 1000U;
  Machine m(settings);
  EXPECT_EQ(m.host.VirtualMs(), settings.startMs);
  m.host.Delay(2);
  m.host.Delay(0);
  m.host.Tone(3000, 100);
  EXPECT_EQ(m.host.VirtualMs(), settings.startMs + 102);
  // Delay and tone lines carry the time at which the call began: the tone is stamped 28800002
  // although it ends at 28800102. A delay of 0 moves no time but is still traced.
  EXPECT_EQ(m.host.TraceLines(),
            (std::vector<std::string>{"28800000 delay 2", "28800002 delay 0", "28800002 tone 3000 100"}));
}

// The host has to keep the fraction of a millisecond. If it stood at a bare 16 after the first
// retrace, the next boundary would again be the one at 16.67 and a second retrace would get
// nowhere; with the fraction kept, two retraces reach 33.33 and sixty reach 1000.
TEST(HeadlessTime, RetraceReturnsAtTheNextSixtiethStrictlyAfterNow) {
  const struct {
    uint32_t delayFirst;  // ms after noon, which lies on a boundary
    int retraces;
    uint64_t expectedMs;  // after noon
  } cases[] = {
      {0, 1, 16},     // on a boundary: a whole period (16.67 ms)
      {0, 2, 33},     // 33.33 ms
      {0, 3, 50},     // exactly 50 ms
      {0, 60, 1000},  // sixty periods are one second, no drift
      {1, 1, 16},     // 1 ms → the boundary at 16.67 ms
      {16, 1, 16},    // 16 ms → still the boundary at 16.67 ms
      {17, 1, 33},    // past it → the next
      {50, 1, 66},    // exactly on the third boundary → a whole period more
  };
  for (const auto& c : cases) {
    Machine m;
    m.host.Delay(c.delayFirst);
    for (int i = 0; i < c.retraces; ++i) {
      m.host.WaitRetrace();
    }
    EXPECT_EQ(m.host.VirtualMs() - kNoon, c.expectedMs) << "after " << c.delayFirst << " ms, " << c.retraces;
    EXPECT_EQ(m.Count("retrace"), c.retraces);
  }
}

// A reading shows when the current clock tick began, not the exact time, so it can lag by almost
// 55 ms. In the last case 86399990 + 100 is 90 ms past midnight; the day's second tick runs from
// 54.9 to 109.8 ms, and the clock says 5 hundredths.
TEST(HeadlessTime, TimeOfDayAdvancesInClockTicksAndWrapsAtMidnight) {
  const struct {
    uint32_t startMs;
    uint32_t delayMs;
    ClockReading expected;
  } cases[] = {
      {0, 0, {0, 0, 0, 0}},
      {0, 54, {0, 0, 0, 0}},         // still the first tick (54.9 ms)
      {0, 55, {0, 0, 0, 5}},         // the second tick began at 54.9 ms
      {kNoon, 0, {11, 59, 59, 98}},  // noon falls inside a tick that began before it
      {kNoon, 54, {12, 0, 0, 3}},
      {kNoon, 1000, {12, 0, 0, 97}},
      {86399990, 0, {23, 59, 59, 96}},  // the last tick of the day
      {86399990, 100, {0, 0, 0, 5}},    // past midnight: the clock wraps
  };
  for (const auto& c : cases) {
    HostSettings settings;
    settings.startMs = c.startMs;
    Machine m(settings);
    m.host.Delay(c.delayMs);
    const ClockReading r = m.host.TimeOfDay();
    EXPECT_EQ(
        (std::array<int, 4>{r.hours, r.minutes, r.seconds, r.hundredths}),
        (std::array<int, 4>{c.expected.hours, c.expected.minutes, c.expected.seconds, c.expected.hundredths}))
        << "start " << c.startMs << " + " << c.delayMs;
  }
}

TEST(HeadlessTime, OneSecondHoldsEighteenOrNineteenTicks) {
  Machine m;
  int changes = 0;
  ClockReading last = m.host.TimeOfDay();
  // Steps of 1 ms are far shorter than a tick, so no change is missed. A second holds 1000 / 54.9
  // = 18.2 ticks, which makes 18 or 19 changes depending on where in a tick it starts.
  for (int ms = 0; ms < 1000; ++ms) {
    m.host.Delay(1);
    const ClockReading now = m.host.TimeOfDay();
    if (now.hundredths != last.hundredths || now.seconds != last.seconds) {
      ++changes;
    }
    last = now;
  }
  EXPECT_GE(changes, 18);
  EXPECT_LE(changes, 19);
}

// --- polls and steps ---

TEST(HeadlessPolls, StepsRunOnlyAtPollsThatFindNothingNew) {
  // A poll that runs a step first lets 1 ms pass, which is why the keys are stamped 1001 and 1002
  // after a delay of 1000. Reading a key that already waits costs no time, so "key 98", the code
  // of 'b', has the same stamp as its step.
  Machine m;
  m.host.AddScript("key a\nkey b\n");
  m.host.Delay(1000);
  EXPECT_EQ(m.host.StepsLeft(), 2U) << "a delay is no poll";
  EXPECT_TRUE(m.host.KeyWaiting());
  EXPECT_EQ(m.host.StepsLeft(), 1U);
  EXPECT_TRUE(m.host.KeyWaiting());
  EXPECT_EQ(m.host.StepsLeft(), 1U) << "the waiting key is still new";
  EXPECT_EQ(m.host.ReadKey(), 'a');
  EXPECT_TRUE(m.host.KeyWaiting());
  EXPECT_EQ(m.host.ReadKey(), 'b');
  EXPECT_TRUE(m.Traced(std::to_string(kNoon + 1001) + " step key a"));
  EXPECT_TRUE(m.Traced(std::to_string(kNoon + 1002) + " step key b"));
  EXPECT_TRUE(m.Traced(std::to_string(kNoon + 1002) + " key 98"));
}

TEST(HeadlessPolls, ExtendedKeyReadsAsZeroThenItsScanCode) {
  Machine m;
  m.host.AddScript("key f1\nkey enter");
  EXPECT_EQ(m.host.ReadKey(), 0);
  // The scan code still to be read counts as a waiting key. The enter step must not run between
  // the two halves, or a program could mistake 59 for a key of its own.
  EXPECT_TRUE(m.host.KeyWaiting());
  EXPECT_EQ(m.host.StepsLeft(), 1U);
  EXPECT_EQ(m.host.ReadKey(), 59);
  EXPECT_EQ(m.host.ReadKey(), 13) << "ReadKey waits by polling, which runs the next step";
}

TEST(HeadlessPolls, WaitLetsTimePassOneMillisecondAPollOrByDelays) {
  {
    Machine m;
    m.host.AddScript("wait 100");
    m.PollUntilQuit();
    // 1 ms to begin the wait, 100 ms of waiting, and the poll that ends it
    // finds the script done.
    EXPECT_EQ(m.host.VirtualMs() - kNoon, 101U);
    EXPECT_TRUE(m.Traced(std::to_string(kNoon + 101) + " quit"));
  }
  {
    Machine m;
    m.host.AddScript("wait 100\nkey x");
    EXPECT_FALSE(m.host.KeyWaiting());  // +1 ms: the wait begins, to end at +101
    m.host.Delay(98);                   // +99: delays count toward the wait
    EXPECT_FALSE(m.host.KeyWaiting());  // +100
    EXPECT_EQ(m.host.StepsLeft(), 1U);
    EXPECT_TRUE(m.host.KeyWaiting());  // +101: the wait is over, the key comes
    EXPECT_EQ(m.host.ReadKey(), 'x');
  }
}

TEST(HeadlessPolls, IdlePollsAdvanceTimeBetweenSteps) {
  Machine m;
  m.host.AddScript("move 1 1\nmove 2 2\nmove 3 3");
  // Each read takes the change its own poll brought, so the next read finds nothing new and runs
  // the next step: three reads, three steps, 3 ms.
  for (int i = 0; i < 3; ++i) {
    m.host.MouseRead();
  }
  EXPECT_EQ(m.host.VirtualMs() - kNoon, 3U);
  EXPECT_EQ(m.host.PeekMouse().x, 3);
}

TEST(HeadlessPolls, MouseChangeStaysNewUntilMouseRead) {
  Machine m;
  m.host.AddScript("move 10 10\nmove 20 20");
  EXPECT_FALSE(m.host.KeyWaiting());  // runs the first move
  // The first move is still unread, so this poll runs no step. MouseRead then hands over that move
  // without running the second one, and just the poll after it does.
  EXPECT_FALSE(m.host.KeyWaiting());
  EXPECT_EQ(m.host.StepsLeft(), 1U);
  const MouseReading first = m.host.MouseRead();
  EXPECT_EQ(first.x, 10);
  EXPECT_EQ(m.host.StepsLeft(), 1U);
  EXPECT_FALSE(m.host.KeyWaiting());  // now the second move
  EXPECT_EQ(m.host.StepsLeft(), 0U);
  EXPECT_EQ(m.host.MouseRead().x, 20);
}

TEST(HeadlessPolls, AnIgnoredEffectDoesNotStallTheScript) {
  Machine m;
  // An unread mouse change holds the script back for a limited number of polls, after which the
  // next step runs anyway. The test fixes no exact number, just that it is below 1000.
  m.host.AddScript("move 5 5\nkey a");
  int polls = 0;
  while (!m.host.KeyWaiting() && polls < 1000) {
    ++polls;
  }
  EXPECT_LT(polls, 1000) << "a loop that never reads the mouse still gets its key";
  EXPECT_EQ(m.host.ReadKey(), 'a');
}

TEST(HeadlessMouse, MovesAreClampedAndReachTheHandlerInsideThePoll) {
  Machine m;
  ASSERT_TRUE(m.host.MouseReset());
  EXPECT_EQ(m.host.PeekMouse().x, 320);
  EXPECT_EQ(m.host.PeekMouse().y, 240);
  m.host.MouseSetXRange(0, 624);
  m.host.MouseSetYRange(464, 0);  // reversed limits are swapped
  std::vector<std::array<int, 2>> events;
  // The handler gets the position after clamping: 700 becomes 624, -5 becomes 0 and 470 becomes
  // 464. It runs within the MouseRead that executes the step, so its events are complete when that
  // call returns.
  m.host.MouseSetEventHandler([&](int16_t x, int16_t y) { events.push_back({x, y}); });
  m.host.AddScript("move 700 -5\nmove 100 50\nmove 100 50\nmove 20 470");
  const struct { int x, y; } expected[] = {{624, 0}, {100, 50}, {100, 50}, {20, 464}};
  for (const auto& e : expected) {
    const MouseReading r = m.host.MouseRead();
    EXPECT_EQ(r.x, e.x);
    EXPECT_EQ(r.y, e.y);
  }
  // The repeated move to the same spot is no movement: no event.
  EXPECT_EQ(events, (std::vector<std::array<int, 2>>{{624, 0}, {100, 50}, {20, 464}}));
}

TEST(HeadlessMouse, ClickIsDownAPollThenUpAndOnlyLeftAndRightRaiseEvents) {
  Machine m;
  m.host.MouseReset();
  int events = 0;
  m.host.MouseSetEventHandler([&](int16_t, int16_t) { ++events; });
  m.host.AddScript("click left\nclick middle\ndown right\nup right");
  // Four steps take six polls, because a click is pressed at one poll and released at the next
  // without using up another step. The bits are 1 for left, 2 for right and 4 for middle. Left and
  // right each go down and up, which makes the four events; the middle click changes the reading
  // but calls no handler.
  const uint8_t expected[] = {1, 0, 4, 0, 2, 0};
  for (const uint8_t buttons : expected) {
    EXPECT_EQ(m.host.MouseRead().buttons, buttons);
  }
  EXPECT_EQ(events, 4);
  EXPECT_TRUE(m.Traced(std::to_string(kNoon + 2) + " click up left"));
  EXPECT_TRUE(m.Traced(std::to_string(kNoon + 1) + " mouse event 320 240 1"));
}

TEST(HeadlessMouse, HandlerOnlyWhileRegisteredAndResetRemovesIt) {
  Machine m;
  m.host.MouseReset();
  int events = 0;
  m.host.MouseSetEventHandler([&](int16_t, int16_t) { ++events; });
  // The first move finds a handler, the second comes while it is removed, and the third comes
  // after the reset has dropped the new one. That leaves one event from three moves.
  m.host.AddScript("move 1 1\nmove 2 2\nmove 3 3");
  m.host.MouseRead();
  m.host.MouseSetEventHandler({});
  m.host.MouseRead();
  m.host.MouseSetEventHandler([&](int16_t, int16_t) { ++events; });
  EXPECT_TRUE(m.host.HasMouseHandler());
  m.host.MouseReset();
  EXPECT_FALSE(m.host.HasMouseHandler());
  m.host.MouseRead();
  EXPECT_EQ(events, 1);
  m.host.MouseSetPosition(1000, 7);
  EXPECT_EQ(m.host.PeekMouse().x, 639) << "SetPosition is clamped too";
  EXPECT_EQ(events, 1) << "SetPosition raises no event";
}

TEST(HeadlessMouse, NoMouseSettingMakesResetFail) {
  HostSettings settings;
  settings.noMouse = true;
  Machine m(settings);
  EXPECT_FALSE(m.host.MouseReset());
}

// --- the quit request ---

TEST(HeadlessQuit, ScriptEndBringsEscapeAtEveryCallThenTheStop) {
  Machine m;
  m.host.AddScript("key a");
  EXPECT_EQ(m.host.ReadKey(), 'a');
  // Taking the last key does not end the script. The request is raised by the next poll, which
  // finds no step left.
  EXPECT_FALSE(m.host.QuitRequested());
  EXPECT_TRUE(m.host.KeyWaiting());
  EXPECT_TRUE(m.host.QuitRequested());
  const uint64_t quitMs = m.host.VirtualMs();
  // From the quit on, a key always waits and it is always Escape, so a program with nested menus
  // can back out of each one. The request itself is traced once, however many polls follow.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(m.host.KeyWaiting());
    EXPECT_EQ(m.host.ReadKey(), 27);
  }
  EXPECT_EQ(m.Count("quit"), 1);

  ::testing::internal::CaptureStderr();
  int exitCode = -1;
  try {
    // Polls keep passing virtual time after the quit, so polling alone uses up the 60 s of grace.
    // The bound just keeps the test finite should the stop never come.
    for (int i = 0; i < 200000; ++i) {
      m.host.KeyWaiting();
    }
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, kExitHeadlessStuck);
  EXPECT_EQ(m.host.VirtualMs() - quitMs, 60000U);
  EXPECT_EQ(stderrText,
            "dovrel: the program did not end within 60 s of virtual time after its script ended\n");
  EXPECT_EQ(m.host.TraceLines().back(), std::to_string(quitMs + 60000) + " stop 99");
}

TEST(HeadlessQuit, DelayingPastTheGraceAlsoStops) {
  Machine m;
  m.PollUntilQuit();
  ::testing::internal::CaptureStderr();
  // The quit came at 1 ms past noon, so the grace runs to 60001. This delay ends at 60000, still
  // inside it and exactly on a retrace boundary; the retrace then waits a whole period, to 60016,
  // and throws.
  m.host.Delay(59999);
  EXPECT_THROW(m.host.WaitRetrace(), ProgramEnd);
  ::testing::internal::GetCapturedStderr();
}

TEST(HeadlessQuit, TimeLimitStopsAProgramThatNeverPolls) {
  Machine m;
  m.host.SetVirtualTimeLimit(5000);
  ::testing::internal::CaptureStderr();
  int retraces = 0;
  try {
    while (retraces < 1000) {
      m.host.WaitRetrace();
      ++retraces;
    }
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitHeadlessStuck);
  }
  const std::string text = ::testing::internal::GetCapturedStderr();
  // 300 periods of 16.67 ms are exactly 5000 ms. The retrace that lands on the limit still
  // returns, and the one after it throws. Without any poll there is no quit request, so the limit
  // alone ends this loop.
  EXPECT_EQ(retraces, 300);
  EXPECT_NE(text.find("5000 ms of virtual time"), std::string::npos) << text;
}

// --- trace, video, console ---

TEST(HeadlessTrace, FixedFormsAndTheTraceFile) {
  HostSettings settings;
  settings.trace = TempPath("trace.txt");
  {
    Machine m(settings);
    EXPECT_TRUE(m.host.SetMode(0x101));
    std::array<uint8_t, 768> dac{};
    m.host.LoadDac(dac);
    m.host.Delay(2);
    m.host.WaitRetrace();
    m.host.Tone(3000, 100);
    EXPECT_FALSE(m.host.SetMode(0x13));
    m.host.MouseReset();
    m.host.MouseSetXRange(0, 624);
    m.host.MouseSetYRange(0, 464);
    m.host.MouseSetPosition(320, 200);
    m.host.MouseSetEventHandler([](int16_t, int16_t) {});
    m.host.MouseHidePointer();
    m.host.MouseShowPointer();
    AudioFormat format;
    m.host.AudioOpen(format, [](std::span<uint8_t>) {});
    m.host.AudioClose();
    m.host.AddScript("key esc");
    m.host.ReadKey();
    m.host.SetTextMode();
    m.host.SetForeground(15);
    m.host.KeyWaiting();
    // The stamps follow the calls: the delay starts at 0 and ends at 2, the retrace is stamped on
    // its return at 16, and the tone's 100 ms lead to 116. Setting up the mouse and the audio
    // takes no time. ReadKey polls once to run the step, giving 117, and the last poll finds the
    // script done at 118.
    const std::vector<std::string> expected = {
        "43200000 mode 0x101",
        "43200000 dac f5a0f415",
        "43200000 delay 2",
        "43200016 retrace",
        "43200016 tone 3000 100",
        "43200116 mode 0x13 refused",
        "43200116 mouse reset",
        "43200116 mouse xrange 0 624",
        "43200116 mouse yrange 0 464",
        "43200116 mouse setpos 320 200",
        "43200116 mouse handler on",
        "43200116 mouse hide",
        "43200116 mouse show",
        "43200116 audio open 44100 2 16",
        "43200116 audio close",
        "43200117 step key esc",
        "43200117 key 27",
        "43200117 textmode",
        "43200117 colour 15",
        "43200118 quit",
    };
    EXPECT_EQ(m.host.TraceLines(), expected);
  }
  // The host's scope has ended by now, so the trace file is complete when it is read. It must hold
  // the same 20 lines as the list in memory.
  std::ifstream in(settings.trace);
  std::vector<std::string> fileLines;
  for (std::string line; std::getline(in, line);) {
    fileLines.push_back(line);
  }
  std::remove(settings.trace.c_str());
  EXPECT_EQ(fileLines.size(), 20U);
  EXPECT_EQ(fileLines.front(), "43200000 mode 0x101");
}

TEST(HeadlessVideo, NoVesaRefusesTheModeAndTheDacKeepsSixBits) {
  HostSettings settings;
  settings.noVesa = true;
  Machine m(settings);
  EXPECT_FALSE(m.host.SetMode(0x101));
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) {
    // Byte 67 is loaded with 67, which needs seven bits; the register keeps the low six, 67 - 64 =
    // 3. The palette loads even though the mode was refused.
    dac[i] = static_cast<uint8_t>(i);
  }
  m.host.LoadDac(dac);
  EXPECT_EQ(m.host.Dac()[5], 5);
  EXPECT_EQ(m.host.Dac()[64 + 3], 3) << "a DAC register holds 6 bits";
}

TEST(HeadlessConsole, KeepsRawBytesAndWritesUtf8ToItsSink) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  {
    // The second member says that the sink is no terminal, so no ANSI codes are mixed in. The test
    // still owns the file: it rewinds and closes it after the host is gone.
    HeadlessHost host(HostSettings{}, HeadlessHost::ConsoleSink{sink, false});
    host.SetTextMode();
    host.Write("\x80\r\n");
    EXPECT_EQ(host.ConsoleBytes(), "\x80\r\n");
  }
  std::rewind(sink);
  char text[16] = {};
  const size_t got = std::fread(text, 1, sizeof text, sink);
  std::fclose(sink);
  EXPECT_EQ(std::string(text, got), "А\n");
}

// --- snapshots ---

TEST(HeadlessSnap, WritesPngThroughTheDacAndRawIndicesAndDac) {
  Machine m;
  m.host.SetMode(0x101);
  for (uint32_t a = 0; a < FrameBuffer::kSize; ++a) {
    // A cycle of 251 does not divide the row length: each row starts 640 mod 251 = 138 values
    // further on, so shifted or swapped rows would show up in the comparison.
    m.host.Frame().Put(a, static_cast<uint8_t>(a % 251));
  }
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < 256; ++i) {
    dac[3 * i] = static_cast<uint8_t>(i % 64);
    dac[3 * i + 1] = static_cast<uint8_t>(63 - i % 64);
    dac[3 * i + 2] = 32;
  }
  m.host.LoadDac(dac);
  const std::string name = TempPath("snap");
  m.host.AddScript("snap " + name);
  m.host.KeyWaiting();

  const codec::IndexedResult png = codec::ReadPngIndexed(name + ".png");
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.image.width, 640);
  ASSERT_EQ(png.image.height, 480);
  const auto pixels = m.host.Frame().Pixels();
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), png.image.indices.begin(), png.image.indices.end()));
  ASSERT_EQ(png.image.palette.size(), 768U);
  // The PNG palette widens six bits to eight, while the .pal file keeps the DAC values as loaded.
  // For example 32 gives (8160 + 31) / 63 = 130 and 1 gives 286 / 63 = 4. Red rises while green
  // falls, so swapped channels would be noticed.
  const struct {
    size_t at;
    uint8_t eight;  // (v × 255 + 31) / 63
  } colours[] = {{0, 0}, {1, 255}, {2, 130}, {3, 4}, {4, 251}, {3 * 63, 255}};
  for (const auto& c : colours) {
    EXPECT_EQ(png.image.palette[c.at], c.eight) << "palette byte " << c.at;
  }
  const std::vector<uint8_t> idx = FileBytes(name + ".idx");
  const std::vector<uint8_t> pal = FileBytes(name + ".pal");
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), idx.begin(), idx.end()));
  EXPECT_EQ(pal, std::vector<uint8_t>(dac.begin(), dac.end()));
  for (const char* ext : {".png", ".idx", ".pal"}) {
    std::remove((name + ext).c_str());
  }
}

TEST(HeadlessSnap, AnUnwritableSnapStopsTheProgram) {
  Machine m;
  m.host.AddScript("snap /nonexistent-dovrel-folder/shot");
  ::testing::internal::CaptureStderr();
  // Steps run inside polls, so the failure leaves KeyWaiting as an exception; AddScript has
  // already accepted the step.
  EXPECT_THROW(m.host.KeyWaiting(), ProgramEnd);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("/nonexistent-dovrel-folder/shot.png"), std::string::npos) << text;
}

// --- script errors ---

TEST(HeadlessScript, MalformedStepsAreErrorsNamingTheLine) {
  Machine m;
  const struct {
    std::string script;
    std::string says;
  } cases[] = {
      {"move 1 2\njump 3", "script line 2: unknown step 'jump'"},
      {"\n\n\nkey escape please", "script line 4: key takes one key"},
      {"wait soon", "script line 1: wait takes a whole number"},
  };
  for (const auto& c : cases) {
    try {
      m.host.AddScript(c.script);
      ADD_FAILURE() << "no error for " << c.script;
    } catch (const std::runtime_error& error) {
      // Finding the text at position 0 means that the message starts with it; more may follow.
      EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0U) << error.what();
    }
  }
  EXPECT_EQ(m.host.StepsLeft(), 0U) << "a rejected script adds nothing";

  const std::string path = TempPath("bad-script.txt");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // host reads it.
  std::ofstream(path) << "# visit\nclick left\nclick elft\n";
  HostSettings settings;
  settings.script = path;
  try {
    HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind(path + " line 3: unknown button 'elft'", 0), 0U)
        << error.what();
  }
  std::remove(path.c_str());
  settings.script = "/nonexistent-dovrel-folder/script.txt";
  EXPECT_THROW(HeadlessHost(settings, HeadlessHost::ConsoleSink{}), std::runtime_error);
}

// --- audio ---

TEST(HeadlessAudio, RendersOnVirtualTimeHeldOffByTheLock) {
  Machine m;
  AudioFormat format{8000, 1, 8};
  bool loud = false;
  // The callback reads loud by reference, so a later change alters what the next rendering
  // produces.
  ASSERT_TRUE(m.host.AudioOpen(format, [&](std::span<uint8_t> out) {
    std::fill(out.begin(), out.end(), loud ? uint8_t{0xC0} : uint8_t{0x80});
  }));
  m.host.Delay(1000);
  EXPECT_EQ(m.host.AudioFramesRendered(), 8000U);
  EXPECT_FALSE(m.host.AudioHeardSound()) << "0x80 is silence in 8-bit audio";
  m.host.AudioLock();
  loud = true;
  // The lock postpones rendering and loses nothing: 500 ms at 8000 frames a second leave 4000
  // frames due. The unlock renders them at once, which gives 12000, and they are loud because the
  // flag changed in the meantime.
  m.host.Delay(500);
  EXPECT_EQ(m.host.AudioFramesRendered(), 8000U);
  m.host.AudioUnlock();
  EXPECT_EQ(m.host.AudioFramesRendered(), 12000U);
  EXPECT_TRUE(m.host.AudioHeardSound());
  m.host.AudioClose();
  m.host.Delay(1000);
  EXPECT_EQ(m.host.AudioFramesRendered(), 12000U);

  AudioFormat odd{1000, 6, 24};
  // AudioOpen writes the format it really uses back into its argument, so a caller must render by
  // the changed values: here 1000 Hz rises to 4000, six channels become two and 24 bits become 16.
  m.host.AudioOpen(odd, [](std::span<uint8_t>) {});
  EXPECT_EQ(odd.rate, 4000);
  EXPECT_EQ(odd.channels, 2);
  EXPECT_EQ(odd.bits, 16);
}

}  // namespace
}  // namespace dovrel::host::headless
