// The page turn's band frames against its waits, for each screen and
// direction: which frame the band shows while each wait runs, and where the
// turn ends. The palette's side of the same steps is pinned by the viewer's
// and the reader's turn sequences.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "host/NullHost.h"
#include "screens/PageTurn.h"

namespace dovrel::screens::test {
namespace {

// Notes the frame on the band's top row whenever a wait begins.
class WaitWatcher final : public host::RelayHost {
 public:
  explicit WaitWatcher(host::Host& inner) : RelayHost(inner) {}
  void Delay(uint32_t ms) override {
    framesAtWaits.push_back(Frame().Get(format::kBandTopRow * host::FrameBuffer::kWidth) - FrameColour(0));
    RelayHost::Delay(ms);
  }
  std::vector<int> framesAtWaits;
};

struct TurnCase {
  std::string name;
  const TurnShape* shape;
  TurnDirection direction;
  std::vector<int> framesAtWaits;
};

class PageTurnFrames : public ::testing::TestWithParam<TurnCase> {};

TEST_P(PageTurnFrames, ShowEachFrameForItsWaitAndEndOnFrameOne) {
  const TurnCase& c = GetParam();
  ScreensRig rig;
  const ScreenContext& context = rig.wiring->context;
  WaitWatcher watcher(rig.host);
  ScreenContext watched{
      watcher,         context.memory,   context.directory, context.storeHandle, context.storeDataEnd,
      context.palette, context.pictures, context.text,      context.mouse,       context.cursor};
  context.pictures.DrawPageFrame(1);
  context.palette.TakeReferencePalette();

  int paints = 0;
  RunPageTurn(watched, 5, c.direction, *c.shape, [&] {
    ++paints;
    const input::FrozenCursor frozen(context.cursor);
    context.pictures.DrawPageFrame(6);
  });

  EXPECT_EQ(paints, 1);
  EXPECT_EQ(watcher.framesAtWaits, c.framesAtWaits);
  EXPECT_EQ(rig.Screen()[format::kBandTopRow * host::FrameBuffer::kWidth], FrameColour(1));
}

INSTANTIATE_TEST_SUITE_P(Screens, PageTurnFrames,
                         ::testing::Values(
                             // Waits before each dimming frame, after each rising one; frame 1 at once.
                             TurnCase{"ReaderForward",
                                      &kReaderForwardTurn,
                                      TurnDirection::kForward,
                                      {1, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12}},
                             TurnCase{"ReaderBackward",
                                      &kReaderBackwardTurn,
                                      TurnDirection::kBackward,
                                      {1, 11, 10, 9, 8, 5, 4, 3, 2, 1}},
                             // Rising: each wait before its frame, and one more before frame 1.
                             TurnCase{"ViewerForward",
                                      &kViewerForwardTurn,
                                      TurnDirection::kForward,
                                      {1, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}},
                             TurnCase{"ViewerBackward",
                                      &kViewerBackwardTurn,
                                      TurnDirection::kBackward,
                                      {1, 11, 10, 9, 8, 6, 5, 4, 3, 2}}),
                         [](const ::testing::TestParamInfo<TurnCase>& test) { return test.param.name; });

}  // namespace
}  // namespace dovrel::screens::test
