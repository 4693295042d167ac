#pragma once
// When the magazine is waiting for input: the rule by which a headless
// script's steps run and a recording is stamped, the same on every host.
//
// The program calls the host; three calls are polls (MouseRead, KeyWaiting,
// ReadKey, and each pass of ReadKey's own wait). A poll is the input loop's
// when, since the program's previous poll,
//   - the program let no time pass (Delay, WaitRetrace, Tone),
//   - it loaded no palette (LoadDac),
//   - it did not show or hide the driver's pointer (the cursor's redraw), and
//   - it did not change the frame buffer (what the mouse handler draws, at
//     any service point, is the cursor following the hand and never counts).
// The first poll of a run is the input loop's too. The magazine is waiting
// at a poll of its input loop that finds nothing new: no pointer change
// that no MouseRead has returned, no key in the buffer that no read has
// taken. (An effect the program ignores for kPatience polls in a row stops
// counting as new, so a loop that never reads the mouse cannot stall.)
//
// A read of the pointer inside ShowCursor or ThawCursor follows a pointer
// call or a drawing step, so it is never the input loop's: nothing runs
// there, and it does not settle a latched press (MouseDriver).

#include <cstdint>

namespace dovrel::host::machine {

class WaitRule {
 public:
  static constexpr uint32_t kPatience = 100;

  // A call that is not a poll and breaks the input loop's run: time, the
  // palette, the driver's pointer.
  void Break() { broken_ = true; }
  // The pointer changed, or keys came: new until looked at.
  void MouseChanged() {
    mouseNew_ = true;
    ignoredPolls_ = 0;
  }
  void KeysCame() {
    keysNew_ = true;
    ignoredPolls_ = 0;
  }
  // The program read the pointer (MouseRead) or emptied the buffer.
  void MouseLooked() { mouseNew_ = false; }
  void KeysLooked() { keysNew_ = false; }

  // A poll begins, with the frame's generation now. Returns whether the
  // poll is the input loop's; Waiting() then says whether it waits.
  bool BeginPoll(uint64_t frameGeneration);
  // The poll ends (after whatever ran in it), with the frame's generation.
  void EndPoll(uint64_t frameGeneration);

  [[nodiscard]] bool LoopPoll() const { return loopPoll_; }
  [[nodiscard]] bool SomethingNew() const { return mouseNew_ || keysNew_; }
  // The current poll is the input loop's and finds nothing new.
  [[nodiscard]] bool Waiting() const { return loopPoll_ && !SomethingNew(); }

 private:
  bool polled_ = false;
  bool broken_ = false;
  uint64_t generationAfterPoll_ = 0;
  bool loopPoll_ = false;
  bool mouseNew_ = false;
  bool keysNew_ = false;
  uint32_t ignoredPolls_ = 0;
};

}  // namespace dovrel::host::machine
