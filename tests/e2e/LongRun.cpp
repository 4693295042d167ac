#include "e2e/LongRun.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>

#include "e2e/FaultHost.h"
#include "e2e/MagazineRun.h"
#include "store/ExtendedMemory.h"

namespace dovrel::testing {

namespace {

constexpr uint64_t kMsPerMinute = 60000;
constexpr uint64_t kHeapEveryMs = 100;  // how often the heap is looked at
constexpr uint32_t kAllKb = 65535;

class Walk {
 public:
  explicit Walk(uint32_t seed) : random_(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void Move(int x, int y) { Line("move " + std::to_string(x) + " " + std::to_string(y)); }
  void Wait(int ms) {
    Line("wait " + std::to_string(ms));
    waited_ += static_cast<uint64_t>(ms);
  }
  void Click() { Line("click left"); }
  void Line(const std::string& line) { script_ += line + "\n"; }

  // A forward or backward turn at the screen's edge, armed by a movement
  // the other way first.
  void Turn(bool forward) {
    const int y = Between(100, 380);
    if (forward) {
      Move(600, y);
      Move(590, y);
      Move(630, y);
    } else {
      Move(20, y);
      Move(25, y);
      Move(5, y);
    }
    Wait(Between(300, 800));
  }

  // The exit zone of every screen (the viewer's, the reader's and the
  // contents' overlap there); in the menu it is no item.
  // Each click needs its own move: a screen the viewer returns to puts the
  // pointer back where the link was clicked, the menu puts it at (320, 200).
  void BackToMenu() {
    for (int i = 0; i < 3; ++i) {
      Move(570, 430);
      Wait(30);
      Click();
      Wait(400);
    }
  }

  // A click somewhere on a screen's text; never on menu item 5, which
  // would end the magazine if a missed click had left the walk in the menu.
  void ClickAt(int x, int y) {
    if (x > 290 && x < 441 && y > 290 && y < 341) {
      x = 200;
    }
    Move(x, y);
    Wait(30);
    Click();
    Wait(400);
  }

  // Moves over the text, turns pages, now and then clicks what is under the
  // pointer (a link or a title opens a viewer, which is turned and left).
  void Browse(int left, int top) {
    const int actions = Between(5, 20);
    for (int a = 0; a < actions; ++a) {
      switch (Between(0, 9)) {
        case 0:
        case 1:
        case 2:
          Move(Between(left, 600), Between(top, 380));
          Wait(Between(20, 600));
          break;
        case 3:
          Turn(true);
          break;
        case 4:
          Turn(false);
          break;
        case 5:
          // A link or a title opens its gallery; it is turned and closed.
          ClickAt(Between(left, 600), top + 17 * Between(0, 12) + 8);
          Turn(true);
          Turn(false);
          ClickAt(570, 430);
          break;
        case 6:
          Line("key space");
          Wait(Between(20, 200));
          break;
        case 7:
          ClickAt(410, 450);  // the next-page button
          break;
        default:
          Wait(Between(500, 5000));
          break;
      }
    }
  }

  std::string Make(uint64_t virtualMs) {
    Click();  // the title
    Wait(300);
    while (waited_ < virtualMs) {
      switch (Between(0, 3)) {
        case 0:
          Move(280, 140);
          Wait(30);
          Click();
          Wait(400);
          Browse(300, 102);
          break;
        case 1:
        case 2: {
          Move(300, Between(0, 1) == 0 ? 180 : 220);
          Wait(30);
          Click();
          Wait(400);
          Browse(10, 150);
          break;
        }
        default:
          Move(320, 270);
          Wait(30);
          Click();
          Wait(400);
          for (int t = Between(1, 6); t > 0; --t) {
            Turn(Between(0, 2) != 0);
          }
          break;
      }
      BackToMenu();
      Move(Between(0, 639), Between(0, 479));  // over the menu, highlighting what it meets
      Wait(Between(20, 300));
    }
    return script_;
  }

 private:
  std::mt19937 random_;
  std::string script_;
  uint64_t waited_ = 0;
};

// Heap in use now, less the extended memory's blocks (ordinary vectors on
// this machine), so that strips coming and going do not count.
uint64_t ConventionalHeap(const store::ExtendedMemory& memory) {
  const struct mallinfo2 info = mallinfo2();
  const uint64_t storeBytes = uint64_t{kAllKb - memory.XmsTotalFreeKb()} * 1024;
  return info.uordblks > storeBytes ? info.uordblks - storeBytes : 0;
}

}  // namespace

std::string RandomWalk(uint64_t virtualMs, uint32_t seed) {
  return Walk(seed).Make(virtualMs);
}

LongRunResult RunLongWalk(const std::filesystem::path& folder, const std::vector<uint8_t>& dataFile,
                          const std::vector<uint8_t>& module, uint64_t virtualMs, uint32_t seed,
                          const std::string& startTime) {
  LongRunResult result;
  const store::ExtendedMemory* memory = nullptr;
  uint64_t startMs = 0;
  uint64_t nextHeapLook = 0;
  uint64_t screens = 0;

  MagazineSetup setup;
  setup.keepTrace = false;
  setup.module = module;
  setup.startTime = startTime;
  setup.xmsKb = kAllKb;
  setup.virtualTimeLimitMs = virtualMs * 2 + 10 * kMsPerMinute;
  setup.afterLoading = [&memory](store::ExtendedMemory& m) { memory = &m; };
  setup.wrapHost = [&](host::headless::HeadlessHost& inner) {
    startMs = inner.VirtualMs();
    auto fault = std::make_unique<FaultHost>(inner);
    fault->Watch([&](uint64_t nowMs) {
      if (memory == nullptr || nowMs < nextHeapLook) {
        return;
      }
      nextHeapLook = nowMs + kHeapEveryMs;
      const uint64_t minute = (nowMs - startMs) / kMsPerMinute;
      if (result.samples.empty() || result.samples.back().minute != minute) {
        result.samples.push_back({minute, memory->LiveBlocks(), std::numeric_limits<uint64_t>::max(),
                                  std::numeric_limits<uint64_t>::max()});
      }
      // Each minute keeps its quietest moment: the fewest blocks and the
      // least heap, as between two screens.
      LongRunSample& sample = result.samples.back();
      sample.liveBlocks = std::min(sample.liveBlocks, memory->LiveBlocks());
      sample.heapBytes = std::min(sample.heapBytes, ConventionalHeap(*memory));
      sample.storeKbUsed = std::min<uint64_t>(sample.storeKbUsed, kAllKb - memory->XmsTotalFreeKb());
    });
    fault->CountNotes(&screens);
    return fault;
  };
  const MagazineRun run = RunMagazine(folder, dataFile, RandomWalk(virtualMs, seed), setup);
  result.exitCode = run.exitCode;
  result.virtualMs = run.virtualMs;
  result.screensOpened = screens;
  result.musicPlayed = run.audioHeardSound;
  result.console = run.console;
  return result;
}

std::string DescribeLongRun(const LongRunResult& result) {
  std::string text;
  char line[160];
  for (const LongRunSample& s : result.samples) {
    std::snprintf(
        line, sizeof line, "minute %3llu: %zu blocks at rest, heap %llu bytes, extended memory %llu KB\n",
        static_cast<unsigned long long>(s.minute), s.liveBlocks, static_cast<unsigned long long>(s.heapBytes),
        static_cast<unsigned long long>(s.storeKbUsed));
    text += line;
  }
  std::snprintf(line, sizeof line, "%llu ms of virtual time, %llu screens opened, music %s, exit code %d\n",
                static_cast<unsigned long long>(result.virtualMs),
                static_cast<unsigned long long>(result.screensOpened),
                result.musicPlayed ? "played" : "silent", result.exitCode);
  text += line;
  return text;
}

}  // namespace dovrel::testing
