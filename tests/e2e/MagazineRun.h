#pragma once
// Runs the whole magazine in-process on the headless host over a data file
// built from content, with a script, and gives what a test checks: the exit
// code, the console bytes, the trace, the store, and the snapshots the
// script took.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/IssueContent.h"
#include "host/headless/HeadlessHost.h"
#include "store/ExtendedMemory.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {

struct MagazineRun {
  int exitCode = -1;
  std::string console;             // code page 866 bytes
  std::vector<std::string> trace;  // "MS EVENT"
  size_t liveBlocksAtEnd = 0;      // extended-memory blocks still allocated
  bool audioHeardSound = false;
  uint64_t virtualMs = 0;  // virtual time the run took
};

struct MagazineSetup {
  std::vector<std::string> parameters;
  uint32_t xmsKb = 65535;
  bool noVesa = false;
  bool noMouse = false;
  std::vector<uint8_t> module;       // written as the module file when not empty
  std::string startTime;             // DOVREL_TIME, empty for the default
  std::optional<std::string> midas;  // the MIDAS variable, unset by default
  // A host of the test's own between the magazine and the headless host
  // (fault injection, sampling); none: the magazine runs on the headless
  // host itself.
  std::function<std::unique_ptr<host::Host>(host::headless::HeadlessHost&)> wrapHost;
  // Called once the data file is loaded, with the store.
  std::function<void(store::ExtendedMemory&)> afterLoading;
  uint64_t virtualTimeLimitMs = 30U * 60U * 1000U;  // a lost event fails instead of hanging
  bool keepTrace = true;  // false: MagazineRun::trace stays empty, and memory flat over a long run
};

// The data file is written to folder/dovrel4.dat (nothing when empty: a
// missing file). The script may name snapshots as "snap NAME"; they land in
// `folder`.
MagazineRun RunMagazine(const std::filesystem::path& folder, const std::vector<uint8_t>& dataFile,
                        const std::string& script, const MagazineSetup& setup = {});

// Compares snapshot NAME (NAME.idx and NAME.pal in folder) with the golden
// image of that name.
void ExpectSnapshotMatchesGolden(const std::filesystem::path& folder, const std::string& name);

}  // namespace dovrel::testing
