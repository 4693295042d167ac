// The replay form of a script: what a live session's recording says, line by
// line, and what a bad line is told.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/headless/ReplayParser.h"

namespace dovrel::host::headless {
namespace {

// Checks how a recorded session is recognised and turned into entries, and how a broken one is
// refused. IsReplay looks at the opening header; ParseReplay then gives one entry per "at" line,
// with its service point and either a clock reading, an audio format or a script step. Bad input
// arrives as a std::runtime_error whose text names the file and the line.
constexpr const char* kHeader = "# dovrel replay: a live session\n";

TEST(ReplayParser, OnlyTheHeaderMakesAReplay) {
  EXPECT_TRUE(IsReplay(kHeader));
  EXPECT_FALSE(IsReplay("# dovrel session recorded 2027-01-01\nmove 1 2\n"));
  // The header counts only at the very start: here it is the second line.
  EXPECT_FALSE(IsReplay("move 1 2\n# dovrel replay\n"));
}

TEST(ReplayParser, EachLineAtItsServicePoint) {
  const std::vector<ReplayEntry> entries = ParseReplay(std::string(kHeader) +
                                                           "at 3 clock 12:00:01.05\n"
                                                           "at 7 audio 22050 1 8\n"
                                                           "at 7 move 300 182\n"
                                                           "at 9 down left\n"
                                                           "# a note\n"
                                                           "at 9 key esc\n"
                                                           "at 12 audio none\n"
                                                           "at 40 snap here\n"
                                                           "at 41 quit\n",
                                                       "r.txt");
  // Nine lines follow the header, but the note makes no entry, so eight remain and "at 9 key esc"
  // is entries[4]. Two entries may share a service point, as those at 7 and at 9 do, and they keep
  // their order.
  ASSERT_EQ(entries.size(), 8U);
  EXPECT_EQ(entries[0].at, 3U);
  EXPECT_EQ(entries[0].kind, ReplayEntry::Kind::kClock);
  // The digits after the point are hundredths: 12:00:01.05 reads as 12, 0, 1 and 5.
  EXPECT_EQ(entries[0].clock, (ClockReading{12, 0, 1, 5}));
  EXPECT_EQ(entries[1].kind, ReplayEntry::Kind::kAudio);
  ASSERT_TRUE(entries[1].audio.has_value());
  EXPECT_EQ(entries[1].audio->rate, 22050);
  EXPECT_EQ(entries[1].audio->channels, 1);
  EXPECT_EQ(entries[1].audio->bits, 8);
  // The step's text starts after the service point, so "at 7" is not part of it.
  EXPECT_EQ(entries[2].step.text, "move 300 182");
  EXPECT_EQ(entries[3].step.kind, machine::StepKind::kDown);
  EXPECT_EQ(entries[4].step.keyCodes, std::vector<uint8_t>{27});
  EXPECT_EQ(entries[5].kind, ReplayEntry::Kind::kAudio);
  EXPECT_FALSE(entries[5].audio.has_value()) << "no sound card";
  EXPECT_EQ(entries[6].step.kind, machine::StepKind::kSnap);
  EXPECT_EQ(entries[7].step.kind, machine::StepKind::kQuit);
  EXPECT_EQ(entries[7].at, 41U);
}

struct BadReplay {
  const char* lines;
  const char* says;
};

TEST(ReplayParser, ABadLineIsToldWhatIsWrong) {
  const BadReplay cases[] = {
      {"move 1 2\n", "line 2: a replay line begins with 'at'"},
      {"at x move 1 2\n", "line 2: a replay line begins with 'at'"},
      {"at 5 wait 10\n", "line 2: a replay's input comes at service points, not after waits"},
      {"at 5 mvoe 1 2\n", "line 2: unknown step 'mvoe'"},
      {"at 5 clock 25:00:00.00\n", "line 2: clock takes a time of day"},
      {"at 5 clock noon\n", "line 2: clock takes a time of day"},
      {"at 5 audio 44100 3 16\n", "line 2: audio takes RATE CHANNELS BITS"},
      {"at 5 audio loud\n", "line 2: audio takes RATE CHANNELS BITS"},
      {"at 9 move 1 2\nat 5 move 1 3\n", "line 3: the service points go back"},
  };
  for (const BadReplay& bad : cases) {
    try {
      ParseReplay(std::string(kHeader) + bad.lines, "r.txt");
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "no error for " << bad.lines;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("r.txt ") + bad.says), std::string::npos)
          << bad.lines << " -> " << error.what();
    }
  }
}

}  // namespace
}  // namespace dovrel::host::headless
