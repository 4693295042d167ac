/*
 * Turns what a live host takes in into replay lines, each stamped with the service point
 * ServicePoint stored last; the event methods put their words together and pass them to At, or to
 * KeysAt for key codes, and write nothing when there is no recorder.
 */
#include "host/LiveRecording.h"

#include "host/machine/ScriptWords.h"

namespace dovrel::host {

LiveRecording::LiveRecording(const std::string& path) {
  if (!path.empty()) {
    recorder_ = Recorder::Open(path, Recorder::Form::kReplay);
  }
}

void LiveRecording::At(std::string_view what) {
  if (recorder_) {
    recorder_->At(point_, what);
  }
}

void LiveRecording::Moved(MouseReading at) {
  At(std::string(machine::kMoveWord) + " " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void LiveRecording::Button(machine::MouseButton button, bool down) {
  At(std::string(down ? machine::kDownWord : machine::kUpWord) + " " +
     std::string(machine::ButtonWord(button)));
}

void LiveRecording::Keys(std::string_view codes) {
  if (recorder_) {
    recorder_->KeysAt(point_, codes);
  }
}

void LiveRecording::Quit() {
  At(machine::kQuitWord);
}

void LiveRecording::Clock(const ClockReading& reading) {
  // An empty clock_ differs from a reading, so the first one is written too.
  if (recorder_ && clock_ != reading) {
    // Written when it changes: a replay reads the same from here on.
    clock_ = reading;
    At(machine::ClockWords(reading));
  }
}

void LiveRecording::Audio(const AudioFormat* opened) {
  At(machine::AudioWords(opened));
}

}  // namespace dovrel::host
