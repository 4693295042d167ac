#include "host/machine/Machine.h"

#include <utility>

#include "host/machine/ScriptWords.h"

namespace dovrel::host::machine {

Machine::Machine() {
  // The observer captures this, so the machine must stay at the same address while its mouse
  // driver lives.
  mouse_.SetEventObserver([this](const MouseReading& at) {
    Trace("mouse event " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
          std::to_string(at.buttons));
  });
}

void Machine::Trace(const std::string& line) const {
  if (hooks_.trace) {
    hooks_.trace(line);
  }
}

void Machine::LoadDac(DacPalette palette) {
  rule_.Break();
  dac_.Load(palette);
}

bool Machine::ResetMouse() {
  if (!hasMouse_) {
    return false;
  }
  mouse_.Reset();
  return true;
}

void Machine::SetMode() {
  frame_.Clear();
  frame_.Touch();
  dac_.Clear();
}

void Machine::ShowPointer() {
  rule_.Break();
  mouse_.ShowPointer();
}

void Machine::HidePointer() {
  rule_.Break();
  mouse_.HidePointer();
}

bool Machine::BeginPoll() {
  if (mouse_.InHandler()) {
    return false;  // the driver does not raise events inside its own handler
  }
  rule_.BeginPoll(ProgramGeneration());
  return !rule_.SomethingNew();
}

bool Machine::RunInput(uint64_t nowUs) {
  if (mouse_.InHandler() || keys_.Quitting()) {
    return false;
  }
  if (clickUpPending_ && clickPressRead_) {
    // The input loop has read the press: the button comes up at once, as a
    // reader's finger does while the magazine acts on the click.
    clickUpPending_ = false;
    Trace("click up " + std::string(ButtonWord(clickButton_)));
    SetButton(clickButton_, false);
    return false;
  }
  if (clickUpPending_ && ++clickUnreadPolls_ >= WaitRule::kPatience) {
    clickPressRead_ = true;  // a loop that never reads the mouse cannot stall the input
  }
  if (clickUpPending_) {
    return false;
  }
  if (!rule_.Waiting() && !(ReleaseIsDue() && !waiting_)) {
    return false;
  }
  if (waiting_) {
    if (nowUs < waitEndUs_) {
      return false;
    }
    waiting_ = false;
  }
  if (steps_.empty()) {
    return true;
  }
  const Step step = std::move(steps_.front());
  steps_.pop_front();
  Execute(step, nowUs);
  return false;
}

bool Machine::ReleaseIsDue() const {
  // A hand lets go while the magazine acts on its press (a fade, the next
  // screen's set-up): the release is the next thing it does, not something
  // that waits for the next screen's input loop.
  if (steps_.empty() || steps_.front().kind != StepKind::kUp) {
    return false;
  }
  const auto bit = static_cast<uint8_t>(steps_.front().button);
  return (mouse_.Read().buttons & bit) != 0 && (pressesRead_ & bit) != 0;
}

void Machine::EndPoll() {
  if (!mouse_.InHandler()) {
    rule_.EndPoll(ProgramGeneration());
  }
}

MouseReading Machine::ReadMouse() {
  const bool loop = rule_.LoopPoll() && !mouse_.InHandler();
  const MouseReading reading = mouse_.Poll(loop);
  rule_.MouseLooked();
  if (loop) {
    pressesRead_ = static_cast<uint8_t>(pressesRead_ | reading.buttons);
  }
  if (loop && clickUpPending_ && (reading.buttons & static_cast<uint8_t>(clickButton_)) != 0) {
    clickPressRead_ = true;
  }
  return reading;
}

uint8_t Machine::ReadKey() {
  const uint8_t code = keys_.Read();
  // An extended key takes two reads: after the 0 its scan code is still queued, so the rule is
  // told only after the second.
  if (keys_.Size() == 0) {
    rule_.KeysLooked();
  }
  return code;
}

void Machine::Queue(Step step) {
  steps_.push_back(std::move(step));
}

void Machine::RequestQuit() {
  keys_.RequestQuit();
}

bool Machine::MoveTo(FramePoint to) {
  const uint64_t before = frame_.Generation();
  const bool moved = mouse_.MoveTo(to);
  handlerDrawn_ += frame_.Generation() - before;
  if (!moved) {
    return false;
  }
  rule_.MouseChanged();
  return true;
}

bool Machine::SetButton(MouseButton button, bool down) {
  const uint64_t before = frame_.Generation();
  const bool changed = mouse_.SetButton(button, down);
  handlerDrawn_ += frame_.Generation() - before;
  if (!changed) {
    return false;
  }
  if (down) {
    pressesRead_ = static_cast<uint8_t>(pressesRead_ & ~static_cast<uint8_t>(button));
  }
  rule_.MouseChanged();
  return true;
}

void Machine::Execute(const Step& step, uint64_t nowUs) {
  if (step.kind != StepKind::kQuit) {
    Trace("step " + step.text);
  }
  if (hooks_.began) {
    hooks_.began(step);
  }
  switch (step.kind) {
    case StepKind::kMove:
      MoveTo(FramePoint{step.x, step.y});
      break;
    case StepKind::kDown:
      SetButton(step.button, true);
      break;
    case StepKind::kUp:
      SetButton(step.button, false);
      break;
    case StepKind::kClick:
      // If the button is already down, this press changes nothing, but the release still follows.
      SetButton(step.button, true);
      clickUpPending_ = true;
      clickPressRead_ = false;
      clickUnreadPolls_ = 0;
      clickButton_ = step.button;
      break;
    case StepKind::kKey:
      if (keys_.Push(step.keyCodes)) {  // a full BIOS buffer drops the key
        KeysCame();
      }
      break;
    case StepKind::kWait:
      waiting_ = true;
      // Widened before multiplying, as the largest ms times 1000 does not fit 32 bits. At nowUs
      // 5000000, "wait 250" ends at 5250000.
      waitEndUs_ = nowUs + uint64_t{step.ms} * 1000;
      break;
    case StepKind::kSnap:
      if (hooks_.snap) {
        hooks_.snap(step.name);
      }
      break;
    case StepKind::kQuit:
      RequestQuit();
      break;
  }
}

}  // namespace dovrel::host::machine
