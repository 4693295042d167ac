// The title picture: shown, faded in, held until a button or a key, faded
// out; a key that ends it is consumed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver/MenuFixture.h"
#include "driver/TitleScreen.h"

namespace dovrel::driver {
namespace {

using menutest::Call;
using menutest::MenuWorld;

struct EndCase {
  const char* name;
  std::string script;
  std::vector<int> keysRead;  // by the title
  int leftWaiting;            // the key code still waiting after it, -1 for none
};

class TitleEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(TitleEnds, ShowsTheTitleUntilAButtonOrAKey) {
  const EndCase& c = GetParam();
  auto world = std::make_unique<MenuWorld>();
  world->pictures.SetPictureRows(390);  // whatever a screen left: the title is whole
  world->headless.AddScript(c.script);
  TitleScreen(world->context);

  EXPECT_EQ(world->pictures.PictureRows(), 480);
  // No pointer on the title: its pixels exactly.
  EXPECT_TRUE(menutest::ScreenIs(world->host.Frame(), menutest::TitleScreenImage()));

  // Faded in before the first poll, out after the last.
  const auto& calls = world->host.calls;
  std::vector<size_t> dacs;
  std::vector<size_t> reads;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind == Call::kDac) {
      dacs.push_back(i);
    } else if (calls[i].kind == Call::kMouseRead) {
      reads.push_back(i);
    }
  }
  ASSERT_EQ(dacs.size(), 11U);
  ASSERT_FALSE(reads.empty());
  EXPECT_LT(dacs[5], reads.front());
  EXPECT_GT(dacs[6], reads.back());
  const auto palette = world->palette.ScreenPalette();
  EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](uint8_t b) { return b == 0; }));

  std::vector<int> keys;
  for (const Call& key : world->host.Of(Call::kReadKey)) {
    keys.push_back(key.x);
  }
  EXPECT_EQ(keys, c.keysRead);
  if (c.leftWaiting >= 0) {
    ASSERT_TRUE(world->headless.KeyWaiting());
    EXPECT_EQ(world->headless.ReadKey(), c.leftWaiting);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TitleEnds,
    ::testing::Values(
        EndCase{"LeftButton", menutest::Steps({"move 50 50", "down left", "move 60 60"}), {}, -1},
        EndCase{"RightButton", menutest::Steps({"down right", "key x"}), {}, -1},
        EndCase{"Key", menutest::Steps({"move 50 50", "key a", "click left"}), {'a'}, -1},
        // An extended key leaves its scan code for the menu.
        EndCase{"ExtendedKey", menutest::Steps({"key f1", "key b"}), {0}, 59}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dovrel::driver
