/*
 * Tells the input loop's polls from others by comparing frame generations between EndPoll and the
 * next BeginPoll.
 */
#include "host/machine/WaitRule.h"

namespace dovrel::host::machine {

bool WaitRule::BeginPoll(uint64_t frameGeneration) {
  loopPoll_ = !polled_ || (!broken_ && frameGeneration == generationAfterPoll_);
  if (SomethingNew()) {
    // The 100th such poll in a row drops both flags, so Waiting() can already hold there.
    if (++ignoredPolls_ >= kPatience) {
      mouseNew_ = false;
      keysNew_ = false;
      ignoredPolls_ = 0;
    }
  } else {
    ignoredPolls_ = 0;
  }
  return loopPoll_;
}

void WaitRule::EndPoll(uint64_t frameGeneration) {
  polled_ = true;
  broken_ = false;
  generationAfterPoll_ = frameGeneration;
}

}  // namespace dovrel::host::machine
