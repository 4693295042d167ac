/*
 * Carries out the program's calls against the shared machine and the ports a concrete host
 * supplies. A typical call first runs Service, so that waiting events are applied before the call
 * acts, then does its work and writes a trace line if the host keeps a trace. ReadKey leaves the
 * pumping and waiting to the host's polls instead. SetMode is what brings the graphics display up,
 * and it changes the machine's mode only once the display has opened.
 */
#include "host/MachineHost.h"

#include <algorithm>
#include <utility>

#include "host/TraceFile.h"

namespace dovrel::host {
namespace {

// Orders the bounds for the trace only: 639 and 0 on the x axis give "mouse xrange 0 639", while
// the driver gets the pair as the program passed it.
std::string Range(std::string_view axis, int16_t min, int16_t max) {
  return "mouse " + std::string(axis) + "range " + std::to_string(std::min(min, max)) + " " +
         std::to_string(std::max(min, max));
}

}  // namespace

void MachineHost::SetTextMode() {
  Service();
  TextScreen();
  TraceIf("textmode");
}

void MachineHost::SetForeground(uint8_t colour) {
  Service();
  TextColour(colour);
  TraceIf("colour " + std::to_string(colour));
}

void MachineHost::Write(std::string_view cp866) {
  Service();
  Text(cp866);
}

uint8_t MachineHost::ReadKey() {
  const uint8_t code = TheirPolls().ReadKey();
  TraceIf("key " + std::to_string(code));
  return code;
}

ClockReading MachineHost::TimeOfDay() {
  Service();
  return ReadClock();
}

void MachineHost::Delay(uint32_t ms) {
  machine_.ProgramTime();
  Service();
  // Traced before PassTime, so the line marks the start of the delay; WaitRetrace traces after its
  // wait.
  TraceIf("delay " + std::to_string(ms));
  PassTime(ms);
}

bool MachineHost::SetMode(uint16_t mode) {
  // The service points count from here: the calls a terminal host took
  // before the window opened are no recording's.
  machine_.RestartCalls();
  Service();
  if (!machine_.ModeExists(mode)) {
    TraceIf(TraceFile::ModeRefused(mode));
    return false;
  }
  if (!OpenDisplay()) {
    return false;
  }
  machine_.SetMode();
  PresentNow();
  TraceIf("mode 0x101");
  return true;
}

void MachineHost::LoadDac(DacPalette palette) {
  Service();
  machine_.LoadDac(palette);
  // Checked here rather than by TraceIf, so the event text is not built when there is no trace.
  if (Tracing()) {
    Trace(TraceFile::DacEvent(machine_.Dac().Registers()));
  }
}

void MachineHost::WaitRetrace() {
  machine_.ProgramTime();
  Service();
  AwaitRetrace();
  TraceIf("retrace");
}

bool MachineHost::MouseReset() {
  Service();
  const bool present = machine_.ResetMouse();
  TraceIf(present ? "mouse reset" : "mouse reset none");
  return present;
}

void MachineHost::MouseShowPointer() {
  Service();
  machine_.ShowPointer();
  TraceIf("mouse show");
}

void MachineHost::MouseHidePointer() {
  Service();
  machine_.HidePointer();
  TraceIf("mouse hide");
}

void MachineHost::MouseSetPosition(int16_t x, int16_t y) {
  Service();
  machine_.Mouse().SetPosition(x, y);
  // Read back from the driver, so the trace and the host's pointer get the position it holds, not
  // the one asked for.
  const MouseReading at = machine_.Mouse().Read();
  if (Tracing()) {
    Trace("mouse setpos " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  if (machine_.HasMouse()) {
    WarpPointer(at);
  }
}

void MachineHost::MouseSetXRange(int16_t min, int16_t max) {
  Service();
  machine_.Mouse().SetXRange(min, max);
  if (Tracing()) {
    Trace(Range("x", min, max));
  }
}

void MachineHost::MouseSetYRange(int16_t min, int16_t max) {
  Service();
  machine_.Mouse().SetYRange(min, max);
  if (Tracing()) {
    Trace(Range("y", min, max));
  }
}

void MachineHost::MouseSetEventHandler(MouseEventHandler handler) {
  Service();
  machine_.Mouse().SetEventHandler(std::move(handler));
  // The handler has been moved away, so the driver is asked whether there is one.
  TraceIf(machine_.Mouse().HasHandler() ? "mouse handler on" : "mouse handler off");
}

void MachineHost::Tone(uint32_t hz, uint32_t ms) {
  machine_.ProgramTime();
  Service();
  TraceIf("tone " + std::to_string(hz) + " " + std::to_string(ms));
  SoundTone(hz, ms);
}

bool MachineHost::AudioOpen(AudioFormat& format, AudioRender render) {
  Service();
  const bool opened = OpenAudio(format, std::move(render));
  // format is passed by reference, so the trace gives its values as OpenAudio left them.
  if (Tracing()) {
    Trace(opened ? "audio open " + std::to_string(format.rate) + " " + std::to_string(format.channels) + " " +
                       std::to_string(format.bits)
                 : std::string("audio none"));
  }
  return opened;
}

void MachineHost::AudioClose() {
  Service();
  CloseAudio();
}

void MachineHost::AudioLock() {
  // Events first, so the mouse handler never runs with the audio held off.
  Service();
  LockAudio();
}

void MachineHost::TraceEvent(std::string_view event) {
  TraceIf("note " + std::string(event));
}

}  // namespace dovrel::host
