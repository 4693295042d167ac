/*
 * Puts a data file and an optional module into a folder, plays a script through the whole magazine
 * on a headless host, and gathers the outcome into one record. The script's snapshots are steered
 * into the same folder, where the golden comparison later looks for them. A test therefore runs
 * the magazine first and compares afterwards, while the folder still exists.
 */
#include "e2e/MagazineRun.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

#include "support/Golden.h"
#include "support/MagazineOnHost.h"

namespace dovrel::testing {

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Snapshot names become paths in the run's folder.
std::string PlaceSnapshots(const std::filesystem::path& folder, const std::string& script) {
  std::string out;
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    // A last line without a newline still counts: start then becomes size + 1 and the loop ends.
    if (end == std::string::npos) {
      end = script.size();
    }
    std::string line = script.substr(start, end - start);
    if (line.rfind("snap ", 0) == 0) {
      line = "snap " + (folder / line.substr(5)).string();
    }
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

MagazineRun RunMagazine(const std::filesystem::path& folder, const std::vector<uint8_t>& dataFile,
                        const std::string& script, const MagazineSetup& setup) {
  const std::filesystem::path data = folder / "dovrel4.dat";
  const std::filesystem::path module = folder / "dovrel4.s3m";
  if (!dataFile.empty()) {
    WriteBytes(data, dataFile);
  }
  if (!setup.module.empty()) {
    WriteBytes(module, setup.module);
  }

  host::HostSettings settings;
  settings.host = "headless";
  settings.noVesa = setup.noVesa;
  settings.noMouse = setup.noMouse;
  settings.snapsDir = folder.string();
  if (!setup.startTime.empty()) {
    // Read as the program reads DOVREL_TIME.
    const host::SettingsResult read = host::ReadHostSettings([&setup](const std::string& name) {
      // Every other variable reads as unset, so the environment of the machine running the tests
      // has no say; only startMs is taken from the result.
      return name == "DOVREL_TIME" ? std::optional<std::string>(setup.startTime) : std::nullopt;
    });
    EXPECT_TRUE(read.error.empty()) << read.error;
    settings.startMs = read.settings.startMs;
  }
  host::headless::HeadlessHost host(settings, host::headless::HeadlessHost::ConsoleSink{});
  host.AddScript(PlaceSnapshots(folder, script));
  host.KeepTraceLines(setup.keepTrace);
  // The limit counts from the start of the run (VirtualMs from midnight).
  const uint64_t startMs = host.VirtualMs();
  host.SetVirtualTimeLimit(setup.virtualTimeLimitMs);

  driver::MagazineOptions options =
      MagazineOptionsFor({setup.parameters, setup.midas, setup.xmsKb, data, module});
  options.afterLoading = setup.afterLoading;

  MagazineRun run;
  {
    // The wrapper may hold a reference to host, so it is made after it and is gone before the
    // results below are read from the headless host itself.
    const std::unique_ptr<host::Host> wrapper = setup.wrapHost ? setup.wrapHost(host) : nullptr;
    const MagazineEnd end = RunMagazineToEnd(wrapper ? *wrapper : static_cast<host::Host&>(host), options);
    run.exitCode = end.exitCode;
    run.liveBlocksAtEnd = end.liveBlocksAtEnd;
  }
  run.virtualMs = host.VirtualMs() - startMs;
  run.console = host.ConsoleBytes();
  run.trace = host.TraceLines();
  run.audioHeardSound = host.AudioHeardSound();
  return run;
}

void ExpectSnapshotMatchesGolden(const std::filesystem::path& folder, const std::string& name) {
  const std::vector<uint8_t> indices = ReadAll(folder / (name + ".idx"));
  const std::vector<uint8_t> dac = ReadAll(folder / (name + ".pal"));
  // One byte a pixel, 640 x 480 = 307200; the DAC is 256 colours x 3 = 768. A missing file reads
  // as an empty vector, so these must be ASSERTs: the fixed-size spans below would otherwise reach
  // past the data.
  ASSERT_EQ(indices.size(), 307200U) << "snapshot " << name << " was not taken";
  ASSERT_EQ(dac.size(), 768U) << "snapshot " << name << " has no DAC";
  ExpectMatchesGolden(name, std::span<const uint8_t, 307200>(indices.data(), 307200),
                      std::span<const uint8_t, 768>(dac.data(), 768));
}

}  // namespace dovrel::testing
