#pragma once
// «Зимняя ночь» (A winter night), the demo issue's song: an original
// chiptune in A minor on nine channels (lead, bell arpeggios, a three-voice
// pad, bass, kick, snare, hats), eleven patterns of four bars at 125 beats a
// minute, about 84 seconds before it loops back to the first verse.

#include "authoring/S3mWriter.h"

namespace dovrel::demo::music {

authoring::s3m::Song WinterNight();

}  // namespace dovrel::demo::music
