// unpack then pack: the same bytes for a file pack could have made, the
// same exploded entries for any other.

#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "codec/IssueBuilder.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

TEST(RoundTrip, BuilderFileComesBackByteForByte) {
  TempDir dir;
  const std::vector<uint8_t> original = codec::BuildDataFile(SmallIssue());
  WriteBytes(dir / "in.dat", original);
  const ToolResult unpack = RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()});
  ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "src/keep")) << "a builder file needs no keep files";
  const ToolResult pack = RunTool({"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  EXPECT_EQ(ReadBytes(dir / "out.dat"), original);
}

}  // namespace
}  // namespace dovrel::testing
