/*
 * Checks that a module player goes back to whoever made it, through the close function its owning
 * pointer carries. A counting player and closer first prove that the pointer calls that function
 * once for a player and not at all for null. The library that LoadMusicLibrary fills in then opens
 * players from good and from bad bytes, and must hand out its own close function with them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "authoring/S3mWriter.h"
#include "driver/ModulePlayer.h"
#include "support/ExampleSong.h"

namespace dovrel::driver {
namespace {

// A player is the module's object: handed out and given back, never copied
// or moved across the boundary.
static_assert(!std::is_copy_constructible_v<ModulePlayer> && !std::is_copy_assignable_v<ModulePlayer>);
static_assert(!std::is_move_constructible_v<ModulePlayer> && !std::is_move_assignable_v<ModulePlayer>);

// Kept outside the players, since a player is already deleted when the test looks at the record.
struct Closings {
  std::vector<const ModulePlayer*> players;
};

class CountedPlayer : public ModulePlayer {
 public:
  explicit CountedPlayer(Closings& record) : closings(record) {}
  size_t Render(int32_t, size_t, int, int16_t*) override { return 0; }
  Closings& closings;
};

void CloseCounted(ModulePlayer* player) {
  auto* counted = static_cast<CountedPlayer*>(player);
  // Recorded before the delete, because the record is reached through a reference inside the
  // player.
  counted->closings.players.push_back(player);
  delete counted;
}

TEST(ModulePlayerCloser, GivesEachPlayerBackThroughTheModulesEntryOnce) {
  Closings closings;
  auto* made = new CountedPlayer(closings);
  {
    const OwnedModulePlayer player(made, ModulePlayerCloser{CloseCounted});
    EXPECT_TRUE(closings.players.empty());
  }
  ASSERT_EQ(closings.players.size(), 1U);
  // Compares addresses only; the player itself is gone by now.
  EXPECT_EQ(closings.players[0], made);

  OwnedModulePlayer none(nullptr, ModulePlayerCloser{CloseCounted});
  none.reset();
  EXPECT_EQ(closings.players.size(), 1U) << "no player, nothing to give back";
}

struct BytesCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool player;
};

class LibraryPlayers : public ::testing::TestWithParam<BytesCase> {};

TEST_P(LibraryPlayers, ComeFromTheLoadedModuleAndGoBackToIt) {
  std::string reason;
  const MusicLibrary library = LoadMusicLibrary(reason);
  ASSERT_NE(library.open, nullptr) << reason;
  ASSERT_NE(library.close, nullptr) << "a library that can open a player can close it";
  ASSERT_NE(library.inspect, nullptr);

  OwnedModulePlayer player = library.Open(GetParam().bytes);
  ASSERT_EQ(player != nullptr, GetParam().player);
  // Holds for the refused bytes too: an empty pointer still carries the library's close function.
  EXPECT_EQ(player.get_deleter().close, library.close);
  if (player) {
    // 64 stereo frames are 128 interleaved samples.
    std::vector<int16_t> frames(2 * 64);
    EXPECT_EQ(player->Render(44100, 64, 2, frames.data()), 64U);
  }
  player.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LibraryPlayers,
    ::testing::Values(BytesCase{"Module", authoring::s3m::WriteS3m(testing::ExampleSong()), true},
                      BytesCase{"NoModule", std::vector<uint8_t>(300, 0x5A), false}),
    [](const ::testing::TestParamInfo<BytesCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dovrel::driver
