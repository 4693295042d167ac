#pragma once
// The page turn of the bottom band that the viewer and the linked text reader
// share: five steps dim the text colours (k/11, compounding) while the band
// shows frames 1..5 forward or 11..7 backward; the screen paints its new page
// and frame 6; then the text colours rise while the band shows frames 7..12
// and 1 forward, or 5..1 backward. Every step waits FrameDelay once.
//
// The two screens order a step's wait, palette change and frame differently,
// and the reader's backward turn raises the ink alone: the four TurnShapes
// below say how, each with its reason.

#include <cstdint>
#include <functional>

#include "screens/ScreenContext.h"

namespace dovrel::screens {

enum class TurnDirection : uint8_t { kForward, kBackward };

// Where a step's wait and its palette change stand around its frame, which
// is always drawn inside a FrozenCursor scope.
enum class StepOrder : uint8_t {
  kWaitThenFrozen,     // wait; frozen { palette; frame }
  kFrozenThenWait,     // frozen { palette; frame }; wait
  kPaletteWaitFrozen,  // palette; wait; frozen { frame }
};

// What the rising steps of a backward turn scale back to full.
enum class RisingColours : uint8_t {
  kTextGroup,  // the ink and its sixteen companions
  kInkOnly,    // colour 194 alone
};

struct TurnShape {
  StepOrder dimming;
  StepOrder rising;
  RisingColours backwardRising;
  bool waitBeforeLastFrame;  // forward: a wait before the closing frame 1
};

// The turns as the two screens make them.
// The reader changes the text colours inside the frozen cursor, with the
// frame, waiting before each dimming step and after each rising one.
inline constexpr TurnShape kReaderForwardTurn{StepOrder::kWaitThenFrozen, StepOrder::kFrozenThenWait,
                                              RisingColours::kTextGroup, false};
// Turning back, the reader raises the ink alone: the picture's reload has
// already brought its companions back to full.
inline constexpr TurnShape kReaderBackwardTurn{StepOrder::kWaitThenFrozen, StepOrder::kFrozenThenWait,
                                               RisingColours::kInkOnly, false};
// The viewer raises the text colours outside the frozen cursor, waiting
// between that and the frame, and waits once more before the closing frame.
inline constexpr TurnShape kViewerForwardTurn{StepOrder::kWaitThenFrozen, StepOrder::kPaletteWaitFrozen,
                                              RisingColours::kTextGroup, true};
// Turning back, the viewer dims outside the frozen cursor as well.
inline constexpr TurnShape kViewerBackwardTurn{StepOrder::kPaletteWaitFrozen, StepOrder::kPaletteWaitFrozen,
                                               RisingColours::kTextGroup, false};

// Runs one turn of `direction` in `shape`, waiting `frameDelay` ms a step;
// `showTurnedPage` paints the new page between the dimming and the rising
// steps, frame 6 included. The caller has moved its page and taken the
// reference palette.
void RunPageTurn(ScreenContext& context, uint16_t frameDelay, TurnDirection direction, const TurnShape& shape,
                 const std::function<void()>& showTurnedPage);

}  // namespace dovrel::screens
