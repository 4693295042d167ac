#pragma once
// A small module for the tests of the music and the sound options.

#include "authoring/S3mWriter.h"

namespace dovrel::testing {

// About six seconds of melody, bass and drums on 4 channels: patterns 0 and
// 1 in the orders 0 1, speed 3 and tempo 150 set by effects on the first row
// (one row = 50 ms, a pattern 3.2 s), a volume slide fading the last notes.
// Samples: a 16-bit looped triangle lead, an 8-bit looped square bass, a
// kick and a snare.
authoring::s3m::Song ExampleSong();

}  // namespace dovrel::testing
