// The window host opened on demand: the terminal's calls never open it, the
// first other call opens it once and every call from then on reaches it,
// and the state that call finds (the colour, a quit request) comes along.

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/WindowOnDemand.h"
#include "host/NullHost.h"

namespace dovrel::driver {
namespace {

// The window host as the test sees it: what reached it.
class SeenHost : public host::NullRelayHost {
 public:
  void SetForeground(uint8_t colour) override {
    colours.push_back(colour);
    RelayHost::SetForeground(colour);
  }
  uint8_t ReadKey() override {
    ++keyReads;
    return RelayHost::ReadKey();
  }

  std::vector<uint8_t> colours;
  int keyReads = 0;
};

class WindowOnDemandTest : public ::testing::Test {
 protected:
  WindowOnDemand host_{host::HostSettings{}, [this] {
                         ++opens_;
                         if (onOpen_) {
                           onOpen_();
                         }
                         auto made = std::make_unique<SeenHost>();
                         seen_ = made.get();
                         return made;
                       }};
  int opens_ = 0;
  SeenHost* seen_ = nullptr;
  std::function<void()> onOpen_;
};

TEST_F(WindowOnDemandTest, TheTerminalsCallsLeaveTheWindowHostUnopened) {
  host_.SetTextMode();
  host_.Write("");
  host_.SetForeground(14);
  static_cast<void>(host_.TimeOfDay());
  host_.Delay(1);
  EXPECT_FALSE(host_.KeyWaiting());
  host_.AudioLock();
  host_.AudioUnlock();
  host_.AudioClose();
  host_.TraceEvent("music none");
  EXPECT_EQ(opens_, 0);
  EXPECT_FALSE(host_.WindowHostOpen());
}

struct FirstNeed {
  std::string name;
  std::function<void(host::Host&)> call;
};

class WindowOnDemandFirstNeed : public WindowOnDemandTest, public ::testing::WithParamInterface<FirstNeed> {};

TEST_P(WindowOnDemandFirstNeed, OpensTheWindowHostOnceAndHandsItTheColour) {
  host_.SetForeground(11);
  GetParam().call(host_);
  ASSERT_EQ(opens_, 1);
  host_.SetForeground(7);
  static_cast<void>(host_.ReadKey());
  EXPECT_EQ(&host_.Frame(), &seen_->Frame());
  EXPECT_EQ(opens_, 1);
  EXPECT_EQ(seen_->colours, (std::vector<uint8_t>{11, 7}));
  EXPECT_GE(seen_->keyReads, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WindowOnDemandFirstNeed,
    ::testing::Values(FirstNeed{"ModeSet", [](host::Host& h) { static_cast<void>(h.SetMode(0x101)); }},
                      FirstNeed{"Frame", [](host::Host& h) { static_cast<void>(h.Frame()); }},
                      FirstNeed{"MouseReset", [](host::Host& h) { static_cast<void>(h.MouseReset()); }},
                      FirstNeed{"Tone", [](host::Host& h) { h.Tone(440, 1); }},
                      FirstNeed{"KeyRead", [](host::Host& h) { static_cast<void>(h.ReadKey()); }},
                      FirstNeed{"AudioOpen",
                                [](host::Host& h) {
                                  host::AudioFormat format;
                                  static_cast<void>(h.AudioOpen(format, [](std::span<uint8_t>) {}));
                                }}),
    [](const ::testing::TestParamInfo<FirstNeed>& row) { return row.param.name; });

// SIGTERM before the hand-over is a quit: a key waits, and the window host
// gets the signal again once its handling is in place.
TEST_F(WindowOnDemandTest, AQuitBeforeTheHandOverMakesAKeyWaitAndIsRaisedAgainAfterIt) {
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
  if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) {
    GTEST_SKIP() << "SIGTERM has no default action here";
  }
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // The window host's handling: a handler, and the signal held to look at.
  onOpen_ = [&term] {
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    sigaction(SIGTERM, &handler, nullptr);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
  };
  std::raise(SIGTERM);
  EXPECT_TRUE(host_.KeyWaiting());
  EXPECT_EQ(opens_, 0);
  static_cast<void>(host_.SetMode(0x101));
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGTERM), 1);
  const timespec now{0, 0};
  static_cast<void>(sigtimedwait(&term, nullptr, &now));
  pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  sigaction(SIGTERM, &before, nullptr);
}

}  // namespace
}  // namespace dovrel::driver
