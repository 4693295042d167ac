#pragma once
// The calls between the program and its page (web/page/run-page.js), which
// keeps the canvas, the text panel, the input queue and the player.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dovrel::host::web {

// What the page's input queue holds, in the order it happened. The page's
// table of the same numbers is web/page/event-kinds.js (a test holds them equal).
enum class PageEventKind : int {
  kNone = 0,
  kPointer = 1,  // a: frame x, b: frame y
  kButton = 2,   // a: 1 left, 2 right, 4 middle; b: 1 down, 0 up
  kKeyDown = 3,  // a: the key's USB usage number; b: modifiers (1 ctrl, 2 alt, 4 shift); c: repeat
  kKeyUp = 4,
  kText = 5,      // text: UTF-8
  kQuit = 6,      // the reader left the page
  kClick = 7,     // a: the button, pressed and released as a script's click (a tap)
  kStepMove = 8,  // a: frame x, b: frame y, a move run as a script's step at the magazine's next wait (a
                  // tap's approach)
};

struct PageEvent {
  PageEventKind kind = PageEventKind::kNone;
  int a = 0;
  int b = 0;
  int c = 0;
  std::string text;
};

// The oldest event, kind kNone when there is none.
PageEvent NextPageEvent();
// Hands the thread to the browser until an event arrives, `ms` pass (never
// with kUntilInput), or (with `frame`) the display's next frame begins.
inline constexpr int kUntilInput = -1;
void WaitForPage(int ms, bool frame);
// Milliseconds on the page's monotonic clock.
double PageNow();
// Milliseconds since local midnight on the reader's clock.
double PageLocalMsSinceMidnight();

// The screen: the frame's RGBA bytes onto the canvas, sized to the frame.
void PagePresent(std::span<const uint8_t> rgba);
// Graphics (the canvas) or the text screen in front.
void PageShowGraphics(bool graphics);
// The text screen: cleared; then UTF-8 text in one of the 16 text colours.
void PageClearText();
void PageWriteText(std::string_view utf8, int colour);
// A line of the host's own (the sound muted, the volume) beside the screen.
void PageNote(std::string_view utf8);

// The sound card: the page's AudioContext at `rate`, `channels`; false
// when the browser has no audio worklets.
bool PageAudioOpen(int rate, int channels);
void PageAudioClose();
// The reader's keys: sound on/off, volume up or down (the window's steps);
// returns the new state's words.
std::string PageToggleMute();
std::string PageChangeVolume(int step);
void PageToggleFullscreen();
// The module's bytes to the player; then play or pause it.
void PageMusicLoad(std::span<const uint8_t> bytes);
void PageMusicPlay(bool playing);

// The text on the screen now (code page 866 lines, each ended by '\n'), for
// the page's copy that screen readers read.
void PageScreenText(std::string_view cp866Lines);

// The program has ended with `exitCode`; its output is flushed.
void PageProgramEnded(int exitCode);

}  // namespace dovrel::host::web
