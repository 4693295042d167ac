#include "driver/Program.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/OutputFile.h"
#include "driver/CommandLine.h"
#include "driver/Magazine.h"
#include "host/HostSettings.h"
#include "host/ProgramEnd.h"
#include "host/SettingsFile.h"
#include "host/headless/HeadlessHost.h"
#ifdef __EMSCRIPTEN__
#include "host/web/WebHost.h"
#elif DOVREL_MODULES
#include "driver/HostModule.h"
#include "driver/WindowOnDemand.h"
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
#ifdef __EMSCRIPTEN__
  // In the browser the page stands where the window does.
  return host::web::CreateWebHost(settings);
#elif DOVREL_MODULES
  if (!settings.trace.empty() || !settings.record.empty()) {
    // A trace or a recording starts with the run: the window host at once.
    return LoadSdlHost(settings);
  }
  // Otherwise SDL2 is loaded when the magazine first needs the window; a
  // run that ends before never loads it.
  return std::make_unique<WindowOnDemand>(settings, [settings] {
    try {
      return LoadSdlHost(settings);
    } catch (const std::runtime_error& failure) {
      std::fprintf(stderr, "dovrel: %s\n", failure.what());
      throw host::ProgramEnd{kExitBadSetting};
    }
  });
#else
  return host::sdl::CreateSdlHost(settings);
#endif
}

// The console's text went to a closed pipe or a full disk: said once at
// the end; the exit code stays the magazine's.
void ReportLostOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return;
  }
  if (errno == 0 && codec::PipeWithoutReader(STDOUT_FILENO)) {
    errno = EPIPE;
  }
  std::fprintf(stderr, "dovrel: cannot write the standard output%s%s; the text shown there is incomplete\n",
               errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
}

}  // namespace

int RunProgram(int argc, char** argv) {
#ifndef __EMSCRIPTEN__
  // A reader that closes the pipe (| head -c1) must not kill the run
  // silently and lose its trace: the write fails instead, and is reported.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  const CommandLine line = ReadCommandLine(arguments);
  for (const std::string& note : line.notes) {
    std::fprintf(stderr, "dovrel: %s\n", note.c_str());
  }
  if (line.action == CommandLine::Action::kNoIssue) {
    // Before the magazine starts: it would only blame the current folder.
    return kExitBadSetting;
  }
  if (line.action != CommandLine::Action::kRun) {
    const std::string text = line.action == CommandLine::Action::kHelp ? HelpText() : VersionText();
    std::fputs(text.c_str(), stdout);
    return 0;
  }

  const host::EnvironmentLookup environment = host::ProcessEnvironment();
  host::SettingsResult read = host::ReadHostSettings(environment);
#ifndef __EMSCRIPTEN__
  // The page keeps its settings in its address, not in a file.
  if (read.error.empty() && read.settings.host == "sdl") {
    // The file holds window settings: a scripted run never reads it.
    const host::SettingsFile file = host::ReadSettingsFile(host::SettingsFilePath(environment));
    read = host::ReadHostSettings(environment, &file);
  }
#endif
  for (const std::string& note : read.notes) {
    std::fprintf(stderr, "dovrel: %s\n", note.c_str());
  }
  if (!read.error.empty()) {
    std::fprintf(stderr, "dovrel: %s\n", read.error.c_str());
    return kExitBadSetting;
  }
  read.settings.title = "dovrel - " + IssueName(line.dataFile);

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
    Magazine magazine(*host, MagazineOptions{line.parameters, environment, read.settings.xmsKb,
                                             line.dataFile.string(), line.moduleFile.string()});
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
  ReportLostOutput();
  return exitCode;
}

}  // namespace dovrel::driver
