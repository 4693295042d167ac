// The first step of every screen's loop pass: what counts as news. The
// viewer and the contents wake on a changed button, the reader on a button
// that is down; all three on a moved pointer and on a waiting key, which is
// asked for only when the mouse brought no news.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/NullHost.h"
#include "input/Mouse.h"
#include "screens/MousePoll.h"

namespace dovrel::screens::test {
namespace {

class PollHost final : public host::NullRelayHost {
 public:
  host::MouseReading reading;
  bool keyWaiting = false;
  int keyQuestions = 0;

  host::MouseReading MouseRead() override { return reading; }
  bool KeyWaiting() override {
    ++keyQuestions;
    return keyWaiting;
  }
};

struct PollCase {
  std::string name;
  host::MouseReading before;  // what the last pass read
  host::MouseReading now;     // what this pass reads
  bool keyWaiting;
  bool newsOnChange;  // the viewer's and the contents' answer
  bool newsOnDown;    // the reader's
};

class MouseNews : public ::testing::TestWithParam<PollCase> {};

TEST_P(MouseNews, ComesFromAMoveAButtonOrAKey) {
  const PollCase& c = GetParam();
  for (const ButtonNews rule : {ButtonNews::kChanged, ButtonNews::kDown}) {
    const bool expected = rule == ButtonNews::kChanged ? c.newsOnChange : c.newsOnDown;
    PollHost host;
    input::Mouse mouse(host);
    host.reading = c.before;
    mouse.ReadMouse();
    host.reading = c.now;
    host.keyWaiting = c.keyWaiting;
    input::MouseState previous;

    EXPECT_EQ(ReadMouseNews(mouse, host, previous, rule), expected)
        << (rule == ButtonNews::kChanged ? "changed-button rule" : "button-down rule");
    EXPECT_EQ(previous.x, c.before.x) << "previous keeps the last pass's reading";
    EXPECT_EQ(mouse.state.x, c.now.x) << "the mouse holds the new reading";
    // The table's key case brings no mouse news.
    const bool fromMouse = expected && !c.keyWaiting;
    EXPECT_EQ(host.keyQuestions, fromMouse ? 0 : 1) << "the key is asked for only without mouse news";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, MouseNews,
    ::testing::Values(PollCase{"Still", {100, 100, 0}, {100, 100, 0}, false, false, false},
                      PollCase{"MovedRight", {100, 100, 0}, {101, 100, 0}, false, true, true},
                      PollCase{"MovedDown", {100, 100, 0}, {100, 99, 0}, false, true, true},
                      PollCase{"LeftPressed", {100, 100, 0}, {100, 100, 1}, false, true, true},
                      PollCase{"LeftHeld", {100, 100, 1}, {100, 100, 1}, false, false, true},
                      PollCase{"RightHeld", {100, 100, 2}, {100, 100, 2}, false, false, true},
                      PollCase{"LeftReleased", {100, 100, 1}, {100, 100, 0}, false, true, false},
                      PollCase{"MiddleOnly", {100, 100, 0}, {100, 100, 4}, false, false, false},
                      PollCase{"KeyWaiting", {100, 100, 0}, {100, 100, 0}, true, true, true}),
    [](const ::testing::TestParamInfo<PollCase>& test) { return test.param.name; });

}  // namespace
}  // namespace dovrel::screens::test
