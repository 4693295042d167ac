#pragma once
// The long run: a scripted random walk through every screen for a given
// span of virtual time, with samples of the extended-memory blocks and the
// heap taken once a virtual minute, so that a leak shows as growth from the
// first minute to the last.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::testing {

// A walk of about `virtualMs` of waits from the title: each round opens a
// menu item (the linked text, a section, the menu's gallery), moves over
// rows and links, turns pages, clicks a link or a title now and then, and
// goes back to the menu by clicking the exit zone three times (from a
// viewer opened by a link, then its screen; in the menu that spot does
// nothing), so that a click that missed cannot put the walk out of step for
// long. No click lands on menu item 5, which would end the magazine.
// The same seed gives the same walk.
std::string RandomWalk(uint64_t virtualMs, uint32_t seed);

struct LongRunSample {
  uint64_t minute = 0;       // virtual minutes since the start
  size_t liveBlocks = 0;     // extended-memory blocks
  uint64_t heapBytes = 0;    // heap in use (mallinfo2), less the store's blocks
  uint64_t storeKbUsed = 0;  // extended memory in use
};

struct LongRunResult {
  int exitCode = -1;
  uint64_t virtualMs = 0;
  uint64_t screensOpened = 0;  // reader pages and contents lists noted
  bool musicPlayed = false;    // the audio output rendered sound
  std::vector<LongRunSample> samples;
  std::string console;
};

// Runs the whole magazine over the data file (and the module, if not
// empty) with the walk, keeping no trace lines (so that the host's own
// memory does not grow with the run).
// startTime is the time of day it begins at (DOVREL_TIME's form; empty:
// the default noon).
LongRunResult RunLongWalk(const std::filesystem::path& folder, const std::vector<uint8_t>& dataFile,
                          const std::vector<uint8_t>& module, uint64_t virtualMs, uint32_t seed,
                          const std::string& startTime = {});

// One line a sample, and the spread of the figures.
std::string DescribeLongRun(const LongRunResult& result);

}  // namespace dovrel::testing
