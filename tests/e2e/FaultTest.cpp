// Faults of the machine under a whole magazine visiting every screen:
// extended memory full from each allocation after start-up on, an
// exhausted heap at points all through the run, a module damaged so that
// it fails while playing, the audio device vanishing or missing. None may
// crash the magazine or cost it the orderly end: the right exit code and
// message, text mode, the store given back, the host never having to stop
// it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "authoring/S3mWriter.h"
#include "codec/Cp866.h"
#include "e2e/FaultHost.h"
#include "e2e/MagazineRun.h"
#include "e2e/VisitScript.h"
#include "support/ExampleSong.h"
#include "support/IssueFixtures.h"
#include "support/IssueVariants.h"

namespace dovrel::testing {
namespace {

bool Has(const std::vector<std::string>& trace, const std::string& event) {
  return std::any_of(trace.begin(), trace.end(),
                     [&event](const std::string& line) { return line.find(event) != std::string::npos; });
}

bool Says(const MagazineRun& run, const char* utf8) {
  return run.console.find(codec::Cp866(utf8)) != std::string::npos;
}

// Graphics mode, if it was set, was left again.
bool EndsInTextMode(const std::vector<std::string>& trace) {
  const auto last = std::find_if(trace.rbegin(), trace.rend(), [](const std::string& line) {
    return line.ends_with(" mode 0x101") || line.ends_with(" textmode");
  });
  return last == trace.rend() || last->ends_with(" textmode");
}

size_t Count(const std::vector<std::string>& trace, const std::string& suffix) {
  return static_cast<size_t>(std::count_if(
      trace.begin(), trace.end(), [&suffix](const std::string& line) { return line.ends_with(suffix); }));
}

// What every faulty run must keep.
void ExpectOrderlyEnd(const MagazineRun& run) {
  EXPECT_FALSE(Has(run.trace, " stop 99")) << "the host had to stop the magazine";
  EXPECT_TRUE(EndsInTextMode(run.trace));
  EXPECT_LT(run.virtualMs, kEveryScreenBoundMs);
  EXPECT_EQ(Count(run.trace, " audio close"),
            static_cast<size_t>(std::count_if(
                run.trace.begin(), run.trace.end(),
                [](const std::string& line) { return line.find(" audio open ") != std::string::npos; })))
      << "an audio output was left open";
}

void ExpectVisitCompleted(const MagazineRun& run) {
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
  EXPECT_TRUE(Says(run, "Blue Fox Software Group")) << "no credits";
  for (const char* screen :
       {" note reader page 1 of ", " note contents entry 2 ", " note contents entry 3 "}) {
    EXPECT_TRUE(Has(run.trace, screen)) << "no" << screen;
  }
}

const std::vector<uint8_t>& Module() {
  static const std::vector<uint8_t> module = authoring::s3m::WriteS3m(testing::ExampleSong());
  return module;
}

// Counts what a clean visit does: extended-memory allocations after
// start-up and service calls.
struct CleanVisit {
  uint64_t allocationsAfterStartUp = 0;
  uint64_t serviceCalls = 0;
};

CleanVisit CountCleanVisit() {
  TempDir dir;
  const store::ExtendedMemory* memory = nullptr;
  uint64_t atStartUp = 0;
  uint64_t atEnd = 0;
  uint64_t calls = 0;
  MagazineSetup setup;
  setup.afterLoading = [&](store::ExtendedMemory& m) {
    memory = &m;
    atStartUp = m.AllocationsAsked();
  };
  setup.wrapHost = [&](host::headless::HeadlessHost& inner) {
    auto fault = std::make_unique<FaultHost>(inner);
    fault->Watch([&](uint64_t) {
      ++calls;
      if (memory != nullptr) {
        atEnd = memory->AllocationsAsked();
      }
    });
    return fault;
  };
  const MagazineRun run = RunMagazine(dir.Path(), SmallBuilt().file, kEveryScreen, setup);
  ExpectVisitCompleted(run);
  return {atEnd - atStartUp, calls};
}

TEST(Faults, ExtendedMemoryFullFromEveryAllocationAfterStartUp) {
  const CleanVisit clean = CountCleanVisit();
  ASSERT_GE(clean.allocationsAfterStartUp, 10U) << "the visit saves too few strips to test anything";
  for (uint64_t served = 0; served < clean.allocationsAfterStartUp; ++served) {
    SCOPED_TRACE("extended memory full after " + std::to_string(served) + " allocations");
    TempDir dir;
    MagazineSetup setup;
    setup.afterLoading = [served](store::ExtendedMemory& memory) {
      memory.FailAllocationsAfter(static_cast<uint32_t>(served), UINT32_MAX);
    };
    const MagazineRun run = RunMagazine(dir.Path(), SmallBuilt().file, kEveryScreen, setup);
    // A strip that was not had restores nothing; the magazine goes on.
    ExpectVisitCompleted(run);
    ExpectOrderlyEnd(run);
  }
}

TEST(Faults, AnExhaustedHeapEndsAsRunTimeError203) {
  const CleanVisit clean = CountCleanVisit();
  // The first calls (the title lines, the loader), then points all
  // through the visit.
  std::vector<uint64_t> points = {1, 2, 3, 4, 6, 10};
  for (uint64_t i = 1; i <= 40; ++i) {
    points.push_back(clean.serviceCalls * i / 41);
  }
  for (const uint64_t point : points) {
    SCOPED_TRACE("std::bad_alloc at service call " + std::to_string(point) + " of " +
                 std::to_string(clean.serviceCalls));
    TempDir dir;
    const store::ExtendedMemory* memory = nullptr;
    uint16_t storeHandle = 0;
    bool storeHeldAtLastCall = false;
    MagazineSetup setup;
    setup.afterLoading = [&](store::ExtendedMemory& m) {
      memory = &m;
      // The store is the first and only block at this point.
      for (uint16_t handle = 1; handle < 16 && storeHandle == 0; ++handle) {
        storeHandle = m.BlockSize(handle) > 0 ? handle : 0;
      }
    };
    setup.wrapHost = [&](host::headless::HeadlessHost& inner) {
      auto fault = std::make_unique<FaultHost>(inner);
      fault->ThrowBadAllocAtCall(point);
      fault->Watch(
          [&](uint64_t) { storeHeldAtLastCall = memory != nullptr && memory->BlockSize(storeHandle) > 0; });
      return fault;
    };
    const MagazineRun run = RunMagazine(dir.Path(), SmallBuilt().file, kEveryScreen, setup);
    EXPECT_EQ(run.exitCode, 203);
    EXPECT_NE(run.console.find("Runtime error 203"), std::string::npos);
    // The report is the last thing written, after the store went back.
    EXPECT_FALSE(storeHeldAtLastCall);
    EXPECT_FALSE(Says(run, "Blue Fox Software Group"));
    ExpectOrderlyEnd(run);
  }
}

TEST(Faults, ADamagedModuleFailsOrPlaysWithoutHarm) {
  std::vector<std::vector<uint8_t>> modules;
  for (const size_t percent : {5U, 20U, 40U, 60U, 80U, 95U}) {
    modules.emplace_back(Module().begin(),
                         Module().begin() + static_cast<std::ptrdiff_t>(Module().size() * percent / 100));
  }
  for (const size_t stride : {7U, 31U, 97U}) {
    // Pattern and sample bytes overwritten past the header.
    std::vector<uint8_t> damaged = Module();
    for (size_t i = 0x60 + stride; i < damaged.size(); i += stride) {
      damaged[i] = static_cast<uint8_t>(0xFF - damaged[i]);
    }
    modules.push_back(std::move(damaged));
  }
  for (size_t m = 0; m < modules.size(); ++m) {
    SCOPED_TRACE("damaged module " + std::to_string(m));
    TempDir dir;
    MagazineSetup setup;
    setup.module = modules[m];
    const MagazineRun run = RunMagazine(dir.Path(), SmallBuilt().file, kEveryScreen, setup);
    ExpectOrderlyEnd(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.liveBlocksAtEnd, 0U);
    if (!Says(run, "MIDAS Error: Invalid module file")) {
      ExpectVisitCompleted(run);
    }
  }
}

TEST(Faults, TheAudioDeviceVanishingWhilePlayingChangesNothingElse) {
  TempDir dir;
  uint64_t swallowed = 0;
  MagazineSetup setup;
  setup.module = Module();
  setup.wrapHost = [&swallowed](host::headless::HeadlessHost& inner) {
    auto fault = std::make_unique<FaultHost>(inner);
    fault->VanishAudioAt(inner.VirtualMs() + 3000);
    fault->Watch([&swallowed, raw = fault.get()](uint64_t) { swallowed = raw->RendersAfterVanishing(); });
    return fault;
  };
  const MagazineRun run = RunMagazine(dir.Path(), SmallBuilt().file, kEveryScreen, setup);
  ExpectVisitCompleted(run);
  ExpectOrderlyEnd(run);
  EXPECT_TRUE(run.audioHeardSound) << "the music never played before the device went";
  EXPECT_GT(swallowed, 0U) << "the device never went while the music played";
}

TEST(Faults, NoAudioDeviceIsSilenceWhenDetectedAndAHardwareFailureWhenGiven) {
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "device given (-s1)" : "device detected");
    TempDir dir;
    MagazineSetup setup;
    setup.module = Module();
    if (given) {
      setup.parameters = {"-s1"};
    }
    setup.wrapHost = [](host::headless::HeadlessHost& inner) {
      auto fault = std::make_unique<FaultHost>(inner);
      fault->NoAudioDevice();
      return fault;
    };
    const MagazineRun run = RunMagazine(dir.Path(), SmallBuilt().file, kEveryScreen, setup);
    ExpectOrderlyEnd(run);
    EXPECT_EQ(run.liveBlocksAtEnd, 0U);
    EXPECT_FALSE(Has(run.trace, " audio open "));
    if (given) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(Says(run, "MIDAS Error: Sound Device hardware failure\r\n")) << run.console;
      EXPECT_FALSE(Says(run, "Blue Fox Software Group"));
    } else {
      ExpectVisitCompleted(run);
    }
  }
}

}  // namespace
}  // namespace dovrel::testing
