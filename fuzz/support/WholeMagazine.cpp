/*
 * Runs the complete magazine on a headless host from a data file held in memory and a script, and
 * judges how the run ended. RunWholeMagazine writes its files to a folder owned by the process,
 * plays the script and copies exit code, console, trace and memory state into a WholeRun;
 * CheckOrderlyEnd then aborts with a report if that record breaks a promise. TakeScript and
 * PutScript handle the shared input layout, a two-byte length, the script and the remaining bytes,
 * and must change together.
 */
#include "support/WholeMagazine.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "authoring/S3mWriter.h"
#include "codec/Cp866.h"
#include "host/headless/HeadlessHost.h"
#include "host/headless/ScriptParser.h"
#include "support/ExampleSong.h"
#include "support/MagazineOnHost.h"

namespace dovrel::fuzz {

namespace {

// This process's own folder, removed when the process ends (libFuzzer's
// -fork mode starts many).
class RunFolderOwner {
 public:
  // The process id in the name keeps fuzzers running side by side from overwriting each other's
  // files.
  RunFolderOwner()
      : path_(std::filesystem::temp_directory_path() / ("dovrel-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~RunFolderOwner() {
    // Selects the overload that reports through a code instead of throwing, as an exception
    // leaving a destructor would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would delete the folder while the original still uses it.
  RunFolderOwner(const RunFolderOwner&) = delete;
  RunFolderOwner& operator=(const RunFolderOwner&) = delete;
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The static is built on the first call, so a process that writes no run file makes no folder.
const std::filesystem::path& RunFolder() {
  static const RunFolderOwner folder;
  return folder.Path();
}

[[noreturn]] void Broken(const std::string& what, const WholeRun& run) {
  std::fprintf(stderr, "broken promise: %s (exit code %d, %zu blocks left, %zu trace lines)\n", what.c_str(),
               run.exitCode, run.liveBlocksAtEnd, run.trace.size());
  // Prints the last 20 trace lines: 50 lines start at index 30. The comparison keeps the unsigned
  // subtraction from wrapping on a shorter trace.
  const size_t from = run.trace.size() > 20 ? run.trace.size() - 20 : 0;
  for (size_t i = from; i < run.trace.size(); ++i) {
    std::fprintf(stderr, "  %s\n", run.trace[i].c_str());
  }
  std::abort();
}

const std::vector<uint8_t>& ExampleModule() {
  static const std::vector<uint8_t> module = authoring::s3m::WriteS3m(testing::ExampleSong());
  return module;
}

// The console holds Cp866 bytes, so the UTF-8 text of this source must be converted before it can
// match.
bool Says(const WholeRun& run, const char* utf8) {
  return run.console.find(codec::Cp866(utf8)) != std::string::npos;
}

}  // namespace

// Each run reuses the same names, and truncation drops the previous run's content. The stream
// closes on return, so the bytes are flushed before the caller passes the path on.
std::filesystem::path WriteRunFile(const std::string& name, std::span<const uint8_t> bytes) {
  const std::filesystem::path file = RunFolder() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

WholeRun RunWholeMagazine(std::span<const uint8_t> dataFile, const std::string& script,
                          const WholeSetup& setup) {
  const std::filesystem::path data = WriteRunFile("dovrel4.dat", dataFile);
  host::HostSettings settings;
  settings.host = "headless";
  host::headless::HeadlessHost host(settings, host::headless::HeadlessHost::ConsoleSink{});
  host.AddScript(script);
  // Taken after the script is added and before the run, so endMs is the virtual time the run
  // itself took.
  const uint64_t startMs = host.VirtualMs();

  const std::filesystem::path module =
      setup.module ? WriteRunFile("dovrel4.s3m", ExampleModule()) : RunFolder() / "no-module.s3m";
  const testing::MagazineEnd end = testing::RunMagazineToEnd(
      host, testing::MagazineOptionsFor({setup.parameters, setup.midas, setup.xmsKb, data, module}));

  WholeRun run;
  run.exitCode = end.exitCode;
  run.liveBlocksAtEnd = end.liveBlocksAtEnd;
  run.console = host.ConsoleBytes();
  run.trace = host.TraceLines();
  run.endMs = host.VirtualMs() - startMs;
  return run;
}

// The checks up to the graphics mode hold for every exit code; after them each code has its own
// evidence to show. Codes 100 and 2 return early, so what follows the last code check concerns
// code 0 alone.
void CheckOrderlyEnd(const WholeRun& run) {
  for (const std::string& line : run.trace) {
    if (line.ends_with(" stop 99")) {
      Broken("the magazine did not end after its script", run);
    }
  }
  if (run.liveBlocksAtEnd != 0) {
    Broken("extended-memory blocks left at the end", run);
  }
  // Graphics mode, once set, is always left again.
  const auto lastMode = std::find_if(run.trace.rbegin(), run.trace.rend(), [](const std::string& line) {
    return line.ends_with(" mode 0x101") || line.ends_with(" textmode");
  });
  // The search runs backwards, so it finds the last mode change. Reaching rend means none was
  // made, which is accepted for a run that ended before any graphics.
  if (lastMode != run.trace.rend() && lastMode->ends_with(" mode 0x101")) {
    Broken("the run ended in graphics mode", run);
  }
  // Returns before the audio lines are compared, so a run that ends with this code may leave an
  // output open.
  if (run.exitCode == 100) {
    if (run.console.find("Runtime error 100") == std::string::npos) {
      Broken("exit code 100 without the run-time's report", run);
    }
    return;
  }
  size_t opens = 0;
  size_t closes = 0;
  for (const std::string& line : run.trace) {
    opens += line.find(" audio open ") != std::string::npos ? 1 : 0;
    closes += line.ends_with(" audio close") ? 1 : 0;
  }
  if (opens != closes) {
    Broken("an audio output left open", run);
  }
  if (run.exitCode == 2) {
    // The leading character is the digit zero, not a letter, and must stay so for the bytes to
    // match.
    if (!Says(run, "0ШИБКА: нету XMS'а :-(")) {
      Broken("exit code 2 without the XMS message", run);
    }
    return;
  }
  if (run.exitCode != 0) {
    Broken("an exit code other than 0, 2 or 100", run);
  }
  // Plain ASCII reads the same in Cp866, so these texts are searched without conversion.
  const bool soundMessage = run.console.find("MIDAS ") != std::string::npos ||
                            run.console.find("Invalid command line option") != std::string::npos ||
                            run.console.find("Illegal Sound Device") != std::string::npos ||
                            run.console.find("Invalid output mode character") != std::string::npos ||
                            run.console.find("Unknown option character") != std::string::npos;
  if (!Says(run, "Blue Fox Software Group") && !Says(run, "0ШИБКА: Файл данных поврежден") &&
      !Says(run, "[У Вас] ПР0БЛЕМА: памяти только ") &&
      !Says(run, " Использование: dovrel.exe <параметры>") && !soundMessage) {
    Broken("exit code 0 with neither the credits nor a start-up message", run);
  }
}

// Rebuilds the script from parsed steps instead of copying it, so the host receives only lines the
// parser accepted, within the caller's limits on steps and single waits. An input under two bytes
// gives an empty script and an empty rest.
ScriptAndRest TakeScript(std::span<const uint8_t> input, size_t maxSteps, uint32_t maxWaitMs) {
  ScriptAndRest result;
  if (input.size() < 2) {
    return result;
  }
  // A length beyond the input is cut to what is there: a 5-byte input claiming 65535 yields 3
  // bytes of script and no rest.
  const size_t length = std::min<size_t>(input[0] | (size_t{input[1]} << 8), input.size() - 2);
  const std::string_view text(reinterpret_cast<const char*>(input.data() + 2), length);
  result.rest = input.subspan(2 + length);
  size_t steps = 0;
  size_t at = 0;
  while (at < text.size() && steps < maxSteps) {
    // Without a further newline find returns npos, and the minimum turns that into the end of the
    // text.
    const size_t end = std::min(text.find('\n', at), text.size());
    const host::headless::ParsedLine parsed = host::headless::ParseScriptLine(text.substr(at, end - at));
    at = end + 1;
    // Skipped lines do not count towards maxSteps. Snap steps are dropped because they would write
    // files.
    if (!parsed.step || parsed.step->kind == host::headless::StepKind::kSnap) {
      continue;
    }
    if (parsed.step->kind == host::headless::StepKind::kWait) {
      // With a limit of 1000, "wait 5000" becomes "wait 1000".
      result.script += "wait " + std::to_string(std::min(parsed.step->ms, maxWaitMs)) + "\n";
    } else {
      result.script += parsed.step->text + "\n";
    }
    ++steps;
  }
  return result;
}

std::vector<uint8_t> PutScript(const std::string& script, std::span<const uint8_t> rest) {
  // The prefix has two bytes, so a longer script is cut at 65535.
  const size_t length = std::min<size_t>(script.size(), 0xFFFF);
  // Low byte first, as TakeScript reads it: 300 is stored as 0x2C, 0x01.
  std::vector<uint8_t> input = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  input.insert(input.end(), script.begin(), script.begin() + static_cast<std::ptrdiff_t>(length));
  input.insert(input.end(), rest.begin(), rest.end());
  return input;
}

}  // namespace dovrel::fuzz
