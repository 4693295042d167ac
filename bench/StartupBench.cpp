// The viewer as a process, from start to exit: the built binary, headless,
// on the capacity issue, with an empty script (so it quits at the title).
// Beside it, StormLib's decoder on the same entries alone (in memory, into
// buffers of their exploded sizes): the yardstick for start-up and loading.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CapacityIssue.h"

#ifdef DOVREL_HAVE_STORMLIB
#include "StormExports.h"
#endif

namespace dovrel::bench {
namespace {

// Runs the viewer once and waits for it. Returns its exit code, or -1 if it could not be started
// or was ended by a signal; exit codes are not negative, so the two cannot be confused.
int RunViewer(const CapacityIssue& issue, const std::string& script) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in the issue's folder, where dovrel4.dat lies; this process keeps its own
  // working directory.
  posix_spawn_file_actions_addchdir_np(&actions, issue.Folder().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string host = "DOVREL_HOST=headless";
  std::string scriptSetting = "DOVREL_SCRIPT=" + script;
  // This is the child's whole environment, so settings in the caller's shell cannot affect the
  // run. The array holds bare pointers, so the strings must live until the spawn.
  std::vector<char*> environment = {host.data(), scriptSetting.data(), nullptr};
  std::string program = DOVREL_BINARY;
  std::vector<char*> arguments = {program.data(), nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ViewerStartToExit(benchmark::State& state) {
  const CapacityIssue issue;
  const std::string script = (issue.Folder() / "script.txt").string();
  std::ofstream(script).flush();
  for ([[maybe_unused]] auto _ : state) {
    if (RunViewer(issue, script) != 0) {
      state.SkipWithError("the viewer did not exit with 0");
      break;
    }
  }
  state.counters["exploded_MB"] = static_cast<double>(issue.TotalSize()) / 1e6;
}
// A second at least, whatever --benchmark_min_time says: a run is tens of
// milliseconds, and two or three of them gave ratios that moved by a third
// from pass to pass.
constexpr double kStartupMinSeconds = 1.0;
BENCHMARK(BM_ViewerStartToExit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kStartupMinSeconds);

#ifdef DOVREL_HAVE_STORMLIB
struct StormEntry {
  std::span<const uint8_t> stream;
  size_t at = 0;
  std::vector<uint8_t>* out;
  size_t written = 0;
};

// Hands out at most what is left and returns 0 once the stream is used up.
unsigned int StormRead(char* buf, unsigned int* size, void* param) {
  auto& entry = *static_cast<StormEntry*>(param);
  const size_t n = std::min<size_t>(*size, entry.stream.size() - entry.at);
  std::memcpy(buf, entry.stream.data() + entry.at, n);
  entry.at += n;
  return static_cast<unsigned int>(n);
}

void StormWrite(char* buf, unsigned int* size, void* param) {
  auto& entry = *static_cast<StormEntry*>(param);
  // Limits the copy to the space left, so surplus output is dropped instead of overrunning the
  // buffer.
  const size_t n = std::min<size_t>(*size, entry.out->size() - entry.written);
  std::memcpy(entry.out->data() + entry.written, buf, n);
  entry.written += n;
}

void BM_StormExplodeCapacityEntries(benchmark::State& state) {
  const CapacityIssue issue;
  const std::vector<CapacityIssue::Stream> streams = issue.Streams();
  std::vector<std::vector<uint8_t>> outputs;
  outputs.reserve(streams.size());
  for (const CapacityIssue::Stream& stream : streams) {
    outputs.emplace_back(stream.explodedSize);
  }
  std::vector<char> work(65536);
  for ([[maybe_unused]] auto _ : state) {
    for (size_t i = 0; i < streams.size(); ++i) {
      StormEntry entry{streams[i].bytes, 0, &outputs[i], 0};
      benchmark::DoNotOptimize(explode(StormRead, StormWrite, work.data(), &entry));
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * issue.TotalSize());
}
BENCHMARK(BM_StormExplodeCapacityEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(kStartupMinSeconds);
#endif

}  // namespace
}  // namespace dovrel::bench
