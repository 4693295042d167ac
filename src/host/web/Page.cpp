/*
 * Carries calls from the program to the page's JavaScript object and brings its input events back.
 * The EM_JS functions at the top hold the JavaScript and take plain numbers and pointers; the C++
 * functions below wrap them in spans, strings and bools. Data crosses through the program's linear
 * memory, as an address and mostly a length. Waiting is the one asynchronous call: it suspends the
 * program so that the browser can run, while the others return directly.
 */
#include "host/web/Page.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "codec/Cp866.h"
#include "host/FrameBuffer.h"
#include "host/sdl/AudioMix.h"

// Each call reaches the page object the page handed the program as
// Module.page (web/page/run-page.js has its side of every call).

// clang-format off
EM_JS(int, dovrel_next_event, (int* numbers, char* text, int capacity), {
  const event = Module.page.nextEvent();
  if (!event) return 0;
  HEAP32[numbers >> 2] = event.a | 0;
  HEAP32[(numbers >> 2) + 1] = event.b | 0;
  HEAP32[(numbers >> 2) + 2] = event.c | 0;
  stringToUTF8(event.text || "", text, capacity);
  return event.kind;
});
// The program's stack is suspended until the page's promise settles.
EM_ASYNC_JS(void, dovrel_wait, (int ms, int frame), {
  await Module.page.wait(ms, frame !== 0);
});
EM_JS(double, dovrel_now, (), { return performance.now(); });
// Built from the local clock's fields: 01:02:03.004 gives 3723 seconds, so 3723004.
EM_JS(double, dovrel_local_ms, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 + now.getMilliseconds();
});
// `subarray` is a view of the program's memory, not a copy, so the bytes hold just for this call
// unless the page copies them. `size` counts bytes, not pixels.
EM_JS(void, dovrel_present, (const uint8_t* rgba, int size, int width, int height), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + size), width, height);
});
EM_JS(void, dovrel_show_graphics, (int graphics), { Module.page.showGraphics(graphics !== 0); });
EM_JS(void, dovrel_clear_text, (), { Module.page.clearText(); });
// The length goes along because a string_view need not end in a zero byte.
EM_JS(void, dovrel_write_text, (const char* text, int size, int colour), {
  Module.page.writeText(UTF8ToString(text, size), colour);
});
EM_JS(void, dovrel_note, (const char* text, int size), { Module.page.note(UTF8ToString(text, size)); });
EM_JS(int, dovrel_audio_open, (int rate, int channels), {
  return Module.page.audioOpen(rate, channels) ? 1 : 0;
});
EM_JS(void, dovrel_audio_close, (), { Module.page.audioClose(); });
EM_JS(int, dovrel_toggle_mute, (), { return Module.page.toggleMute() ? 1 : 0; });
EM_JS(int, dovrel_change_volume, (int step, int steps), { return Module.page.changeVolume(step, steps); });
EM_JS(void, dovrel_toggle_fullscreen, (), { Module.page.toggleFullscreen(); });
// `slice` copies, unlike the view in dovrel_present, so the page may keep the music after the
// caller's buffer is gone.
EM_JS(void, dovrel_music_load, (const uint8_t* bytes, int size), {
  Module.page.musicLoad(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, dovrel_music_play, (int playing), { Module.page.musicPlay(playing !== 0); });
// Whoever mirrors the screen's text (web/page/a11y.js) listens for this.
EM_JS(void, dovrel_screen_text, (const char* text, int size), {
  document.dispatchEvent(new CustomEvent("dovrel-screen-text", {detail : UTF8ToString(text, size)}));
});
EM_JS(void, dovrel_program_ended, (int code), { Module.page.programEnded(code); });
// clang-format on

namespace dovrel::host::web {
namespace {

// A text event is one key's characters; longer pastes come in pieces.
constexpr int kTextCapacity = 256;

int Size(std::span<const uint8_t> bytes) {
  return static_cast<int>(bytes.size());
}

}  // namespace

// When the queue is empty, the JavaScript side returns 0 and writes nothing; the zeroed arrays
// then give kNone with zero numbers and empty text. The terminator counts towards the capacity,
// which leaves 255 bytes for text.
PageEvent NextPageEvent() {
  std::array<int, 3> numbers{};
  std::array<char, kTextCapacity> text{};
  PageEvent event;
  event.kind = static_cast<PageEventKind>(dovrel_next_event(numbers.data(), text.data(), kTextCapacity));
  event.a = numbers[0];
  event.b = numbers[1];
  event.c = numbers[2];
  event.text = text.data();
  return event;
}

void WaitForPage(int ms, bool frame) {
  dovrel_wait(ms, frame ? 1 : 0);
}

double PageNow() {
  return dovrel_now();
}

double PageLocalMsSinceMidnight() {
  return dovrel_local_ms();
}

void PagePresent(std::span<const uint8_t> rgba) {
  // The page sizes its canvas from the frame's geometry, which lives here.
  dovrel_present(rgba.data(), Size(rgba), FrameBuffer::kWidth, FrameBuffer::kHeight);
}

void PageShowGraphics(bool graphics) {
  dovrel_show_graphics(graphics ? 1 : 0);
}

void PageClearText() {
  dovrel_clear_text();
}

void PageWriteText(std::string_view utf8, int colour) {
  dovrel_write_text(utf8.data(), static_cast<int>(utf8.size()), colour);
}

void PageNote(std::string_view utf8) {
  dovrel_note(utf8.data(), static_cast<int>(utf8.size()));
}

bool PageAudioOpen(int rate, int channels) {
  return dovrel_audio_open(rate, channels) != 0;
}

void PageAudioClose() {
  dovrel_audio_close();
}

// The words tell the state after the switch, not the one before.
std::string PageToggleMute() {
  return dovrel_toggle_mute() != 0 ? "sound muted" : "sound on";
}

std::string PageChangeVolume(int step) {
  // The window's volume steps, so that a level means the same in both.
  const int level = dovrel_change_volume(step, sdl::kVolumeSteps);
  // Level 3 of 8 steps would read "volume 3/8".
  return "volume " + std::to_string(level) + "/" + std::to_string(sdl::kVolumeSteps);
}

void PageToggleFullscreen() {
  dovrel_toggle_fullscreen();
}

void PageMusicLoad(std::span<const uint8_t> bytes) {
  dovrel_music_load(bytes.data(), Size(bytes));
}

void PageMusicPlay(bool playing) {
  dovrel_music_play(playing ? 1 : 0);
}

void PageScreenText(std::string_view cp866Lines) {
  // Line by line: on the graphics screen the control codes are glyphs, and
  // only the line ends are not.
  std::string utf8;
  // "AB\n\nC" is taken as "AB", an empty line and "C", and comes out as "AB\n\nC\n". A last line
  // without an end gains one; input that already ends in '\n' gets no extra empty line.
  size_t from = 0;
  while (from < cp866Lines.size()) {
    // `find` gives npos on a last line without an end, and the minimum turns that into the end of
    // the text.
    const size_t end = std::min(cp866Lines.find('\n', from), cp866Lines.size());
    utf8 += codec::Cp866ToUtf8(cp866Lines.substr(from, end - from), codec::Controls::kGlyphs);
    utf8 += '\n';
    from = end + 1;
  }
  dovrel_screen_text(utf8.data(), static_cast<int>(utf8.size()));
}

void PageProgramEnded(int exitCode) {
  // Flushes all open output streams, so that buffered output is written before the page hears of
  // the end.
  std::fflush(nullptr);
  dovrel_program_ended(exitCode);
}

}  // namespace dovrel::host::web
