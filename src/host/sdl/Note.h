#pragma once
// The window's short notes (mute, volume, screenshots): drawn by the host
// over the presented picture, never into the magazine's frame, in a small
// font of its own, and gone after a moment. Plain pixels and milliseconds,
// tested without a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::host::sdl {

// A note as an ARGB image: light letters on a dark, slightly clear box.
struct NoteImage {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> pixels;  // w × h, row by row
};

inline constexpr uint32_t kNoteInk = 0xFFF0F0F0U;
inline constexpr uint32_t kNotePaper = 0xC0202020U;

// The text in capitals of 5 × 7 cells; a character the font lacks is blank.
NoteImage DrawNote(std::string_view text);

class NoteTimer {
 public:
  static constexpr uint64_t kShownMs = 1500;

  // A new note replaces the one shown.
  void Show(std::string text, uint64_t nowMs);
  // The note to draw now, empty when none; the first call after it expired
  // reports `Expired` once, so the window can be drawn without it.
  [[nodiscard]] const std::string& Current(uint64_t nowMs) const;
  bool TakeExpired(uint64_t nowMs);
  // When the shown note goes, for an idle wait to wake; 0 when none.
  [[nodiscard]] uint64_t EndsAtMs() const { return text_.empty() ? 0 : endMs_; }

 private:
  std::string text_;
  uint64_t endMs_ = 0;
};

}  // namespace dovrel::host::sdl
