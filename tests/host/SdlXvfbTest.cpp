// The window host on a real X server (Xvfb), with and without a window
// manager: a fullscreen switch and back, and leaving the window at its right
// edge, never move the magazine's cursor nor get recorded; fullscreen covers
// the display either way. Skipped, with the reason, where Xvfb (or the
// window manager) is not installed.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SdlKeyPress.h"
#include "host/sdl/SdlHost.h"
#include "support/IssueFixtures.h"

// SDL on X11 opens D-Bus, which keeps its allocations until dbus_shutdown,
// and SDL 2.26 never calls it: no leak of ours, so the sanitizer build is
// told to pass over it.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): the sanitizer's own name
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace dovrel::host::sdl {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): tests start no threads here
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return std::nullopt;
}

// A child process of the test, ended (by its own id) when this goes.
class Child {
 public:
  // `environment`: NAME=VALUE, all the child gets.
  Child(const fs::path& program, std::vector<std::string> arguments, std::vector<std::string> environment,
        posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    for (std::string& a : arguments) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& e : environment) {
      envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  [[nodiscard]] bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Xvfb on a display number it picks itself, 1920 × 1080.
class Xvfb {
 public:
  explicit Xvfb(const fs::path& program) {
    int fds[2];
    if (pipe(fds) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    server_.emplace(program,
                    std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             "1920x1080x24", "-nolisten", "tcp"},
                    std::vector<std::string>{}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    if (server_->Started() && !number.empty()) {
      display_ = ":" + number;
    }
  }
  [[nodiscard]] const std::string& Display() const { return display_; }

 private:
  std::optional<Child> server_;
  std::string display_;
};

struct Place {
  int x = 0;
  int y = 0;
};

class SdlOnXvfb : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const auto xvfb = OnPath("Xvfb");
    if (!xvfb) {
      GTEST_SKIP() << "Xvfb is not installed (DOVREL_SETUP_EXTRAS=1 scripts/setup installs it)";
    }
    if (GetParam()) {
      windowManager_ = OnPath("openbox");
      if (!windowManager_) {
        GTEST_SKIP() << "openbox is not installed, so there is no window manager to try";
      }
    }
    server_ = std::make_unique<Xvfb>(*xvfb);
    if (server_->Display().empty()) {
      GTEST_SKIP() << "Xvfb did not start";
    }
    setenv("DISPLAY", server_->Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Mesa's GL driver leaks at exit (the sanitizer build would fail for it).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    if (windowManager_) {
      manager_ = std::make_unique<Child>(
          *windowManager_, std::vector<std::string>{},
          std::vector<std::string>{"DISPLAY=" + server_->Display(), "HOME=" + config_.Path().string()});
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // until it manages the screen
    }
  }
  void TearDown() override {
    manager_.reset();
    server_.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }

  // Lets the host handle events for a while, polling as a magazine waiting
  // for input does (an idle poll sleeps until the next event, briefly);
  // every reading is kept.
  void Run(Host& host, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      const MouseReading at = host.MouseRead();
      readings_.push_back(Place{at.x, at.y});
    }
  }
  static SDL_Window* TheWindow() {
    for (Uint32 id = 1; id < 16; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) {
        return w;
      }
    }
    return nullptr;
  }
  static void AltEnter() { PushKeyPress(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT); }

  std::optional<fs::path> windowManager_;
  std::unique_ptr<Xvfb> server_;
  testing::TempDir config_;  // the window manager's home
  std::unique_ptr<Child> manager_;
  std::vector<Place> readings_;
};

TEST_P(SdlOnXvfb, FullscreenAndLeavingMoveNoCursor) {
  const testing::TempDir folder;
  HostSettings settings;
  settings.record = (folder / "session.txt").string();
  auto host = CreateSdlHost(settings);
  ASSERT_TRUE(host->SetMode(0x101)) << "the window opens on " << server_->Display();
  ASSERT_TRUE(host->MouseReset());
  host->MouseSetXRange(0, 624);
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  Run(*host, 300);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1280) << "the largest whole factor on 1080 rows is 2";
  EXPECT_EQ(h, 960);

  // Off the display's centre, as a reader leaves it, so the picture's place
  // on the screen differs between the window and fullscreen; the pointer into
  // the middle of the picture: frame (320, 200).
  SDL_SetWindowPosition(window, 100, 50);
  Run(*host, 300);
  int wx = 0;
  int wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  SDL_WarpMouseGlobal(wx + 640, wy + 400);
  Run(*host, 300);
  ASSERT_EQ(host->MouseRead().x, 320);
  ASSERT_EQ(host->MouseRead().y, 200);

  for (int expectedWidth : {1920, 1280}) {
    readings_.clear();
    AltEnter();
    Run(*host, 1200);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, expectedWidth) << "fullscreen covers the display, and comes back";
    for (const Place& p : readings_) {
      ASSERT_EQ(p.x, 320) << "a switch to " << expectedWidth << " moved the cursor";
      ASSERT_EQ(p.y, 200) << "a switch to " << expectedWidth << " moved the cursor";
    }
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &w, &h);
    // The system pointer back over the cursor: 2× centred either way.
    EXPECT_LE(std::abs(gx - (wx + (w - 1280) / 2 + 640)), 1) << gx;
    EXPECT_LE(std::abs(gy - (wy + (h - 960) / 2 + 400)), 1) << gy;
    // A reader's small nudge then moves the cursor a little, not across the picture.
    SDL_WarpMouseGlobal(gx + 2, gy);
    Run(*host, 300);
    EXPECT_LE(std::abs(host->MouseRead().x - 321), 1) << "after the switch to " << expectedWidth;
    EXPECT_EQ(host->MouseRead().y, 200) << "after the switch to " << expectedWidth;
    SDL_WarpMouseGlobal(gx, gy);
    Run(*host, 300);
  }

  // Out at the right edge, quickly: the cursor stays where the last motion
  // inside left it.
  SDL_GetWindowPosition(window, &wx, &wy);
  SDL_WarpMouseGlobal(wx + 1200, wy + 400);
  Run(*host, 300);
  ASSERT_EQ(host->MouseRead().x, 600);
  SDL_WarpMouseGlobal(wx + 1400, wy + 400);
  Run(*host, 300);
  EXPECT_EQ(host->MouseRead().x, 600) << "leaving the window moved the cursor";

  host->SetTextMode();
  host.reset();
  std::ifstream recorded(folder / "session.txt");
  std::vector<std::string> moves;
  for (std::string line; std::getline(recorded, line);) {
    // A window manager may open the window under the pointer: what it
    // reports before the test's first move is the pointer's own.
    if (line == "move 320 200" || (!moves.empty() && line.starts_with("move "))) {
      moves.push_back(line);
    }
  }
  const std::vector<std::string> made = {"move 320 200", "move 321 200", "move 320 200",
                                         "move 321 200", "move 320 200", "move 600 200"};
  EXPECT_EQ(moves, made) << "only the moves made, the nudges after each switch among them";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SdlOnXvfb, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Openbox" : "None");
                         });

}  // namespace
}  // namespace dovrel::host::sdl
