// A headless host that keeps no trace lines in memory (the program's, and
// a long run's) still writes every line to its trace file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/headless/HeadlessHost.h"
#include "support/IssueFixtures.h"

namespace dovrel::host::headless {
namespace {

TEST(TraceKeep, LinesNotKeptStillReachTheTraceFile) {
  testing::TempDir dir;
  HostSettings settings;
  settings.host = "headless";
  settings.trace = (dir / "trace.txt").string();
  {
    HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
    host.Delay(5);
    EXPECT_EQ(host.TraceLines().size(), 1U);
    host.KeepTraceLines(false);
    EXPECT_TRUE(host.TraceLines().empty());
    for (int i = 0; i < 100; ++i) {
      host.Delay(1);
    }
    EXPECT_TRUE(host.TraceLines().empty());
  }
  std::ifstream in(dir / "trace.txt");
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
  }
  EXPECT_EQ(lines, 101);
}

}  // namespace
}  // namespace dovrel::host::headless
