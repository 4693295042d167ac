#pragma once
// The demo song's instruments, synthesised: band-limited single-cycle waves
// for the lead and the bass, a detuned pad with a soft attack, a decaying
// bell for the arpeggios, and the drum kit. Every sample plays C-4 at middle
// C (a cycle of 128 frames at 33452 Hz) and is the same on every run.

#include "authoring/S3mWriter.h"

namespace dovrel::demo::music {

inline constexpr uint32_t kRate = 33452;
inline constexpr uint32_t kPeriod = 128;

authoring::s3m::Sample Lead();  // a soft 25 % pulse
authoring::s3m::Sample Bell();  // sine with decaying overtones, not looped
authoring::s3m::Sample Pad();   // two detuned saws, fading in
authoring::s3m::Sample Bass();  // triangle with a little square
authoring::s3m::Sample Kick();
authoring::s3m::Sample Snare();
authoring::s3m::Sample ClosedHat();
authoring::s3m::Sample OpenHat();
authoring::s3m::Sample Crash();

}  // namespace dovrel::demo::music
