#include "driver/Program.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/Magazine.h"
#include "host/HostSettings.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#if DOVREL_MODULES
#include "driver/HostModule.h"
#else
#include "host/sdl/SdlHost.h"
#endif

namespace dovrel::driver {

namespace {

// Exit code for a setting of ours the user got wrong (not a magazine code).
constexpr int kExitBadSetting = 2;

std::unique_ptr<host::Host> CreateHost(const host::HostSettings& settings) {
  if (settings.host == "headless") {
    auto headless = std::make_unique<host::headless::HeadlessHost>(settings);
    // Nothing reads the lines back in the program: without this, memory
    // would grow with every event of a long run.
    headless->KeepTraceLines(false);
    return headless;
  }
#if DOVREL_MODULES
  return LoadSdlHost(settings);
#else
  return host::sdl::CreateSdlHost(settings);
#endif
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const host::EnvironmentLookup environment = host::ProcessEnvironment();
  const host::SettingsResult read = host::ReadHostSettings(environment);
  if (!read.error.empty()) {
    std::fprintf(stderr, "dovrel: %s\n", read.error.c_str());
    return kExitBadSetting;
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }

  std::unique_ptr<host::Host> host;
  try {
    host = CreateHost(read.settings);
  } catch (const std::exception& failure) {
    // A script that does not parse, a trace file that cannot be written.
    std::fprintf(stderr, "dovrel: %s\n", failure.what());
    return kExitBadSetting;
  }

  int exitCode = 0;
  try {
    Magazine magazine(*host, MagazineOptions{arguments, environment, read.settings.xmsKb});
    exitCode = magazine.Run();
  } catch (const std::bad_alloc&) {
    // Run() reports a heap overflow itself; this is one while the magazine
    // was still being put together, before anything was shown.
    host->Write("Runtime error " + std::to_string(host::kExitHeapOverflow) +
                ": out of memory (heap overflow)\r\n");
    exitCode = host::kExitHeapOverflow;
  }
  // Tearing the host down restores the display and closes the audio.
  host.reset();
  return exitCode;
}

}  // namespace dovrel::driver
