/*
 * Plays one page turn as a dimming loop, the caller's repaint callback and a rising loop, in that
 * order. Both loops hand Step a frame number and a palette lambda, and Step orders them around the
 * wait. The callback runs once a turn, between the loops, so the new page is painted while the
 * text is at its dimmest.
 */
#include "screens/PageTurn.h"

#include "format/ScreenLayout.h"

namespace dovrel::screens {

namespace {

constexpr uint8_t kDimSteps = 5;
constexpr uint8_t kDimDenominator = 11;
constexpr uint8_t kRiseDenominator = 12;

void Step(ScreenContext& context, uint16_t frameDelay, StepOrder order,
          const std::function<void()>& changePalette, uint8_t frame) {
  // The frozen scope lasts until the lambda returns, so it covers the palette change and the frame
  // but not the host's wait.
  const auto frozenFrame = [&](bool withPalette) {
    const input::FrozenCursor frozen(context.cursor);
    if (withPalette) {
      changePalette();
    }
    context.pictures.DrawPageFrame(frame);
  };
  switch (order) {
    case StepOrder::kWaitThenFrozen:
      context.host.Delay(frameDelay);
      frozenFrame(true);
      break;
    case StepOrder::kFrozenThenWait:
      frozenFrame(true);
      context.host.Delay(frameDelay);
      break;
    case StepOrder::kPaletteWaitFrozen:
      changePalette();
      context.host.Delay(frameDelay);
      frozenFrame(false);
      break;
  }
}

}  // namespace

void RunPageTurn(ScreenContext& context, uint16_t frameDelay, TurnDirection direction, const TurnShape& shape,
                 const std::function<void()>& showTurnedPage) {
  graphics::PaletteControl& palette = context.palette;
  const bool forward = direction == TurnDirection::kForward;

  for (uint8_t k = 1; k <= kDimSteps; ++k) {
    const uint8_t frame = forward ? k : static_cast<uint8_t>(12 - k);
    Step(
        context, frameDelay, shape.dimming, [&] { palette.DimTextColours(k, kDimDenominator); }, frame);
  }
  showTurnedPage();
  if (forward) {
    // Frame number and numerator coincide here: frame 7 goes with 7/12, frame 12 with 12/12, which
    // is full colour.
    for (uint8_t k = 7; k <= 12; ++k) {
      Step(
          context, frameDelay, shape.rising, [&] { palette.ScaleTextColours(k, kRiseDenominator); }, k);
    }
    if (shape.waitBeforeLastFrame) {
      context.host.Delay(frameDelay);
    }
    const input::FrozenCursor frozen(context.cursor);
    context.pictures.DrawPageFrame(1);
    return;
  }
  for (uint8_t k = 1; k <= kDimSteps; ++k) {
    // k of 1 to 5 gives 8/12 up to 12/12, so this shorter loop also ends at full colour, on frame
    // 1.
    const auto factor = static_cast<uint8_t>(k + 7);
    Step(
        context, frameDelay, shape.rising,
        [&] {
          if (shape.backwardRising == RisingColours::kInkOnly) {
            palette.ScaleColour(format::kTextInk, factor, kRiseDenominator);
          } else {
            palette.ScaleTextColours(factor, kRiseDenominator);
          }
        },
        static_cast<uint8_t>(6 - k));
  }
}

}  // namespace dovrel::screens
