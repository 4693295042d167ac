/*
 * Builds the song from constants in three stages: four samples, two patterns filled from note
 * tables, then speed, tempo and the fade. The lead plays on channel 0, bass on 1, kick on 2 and
 * snare on 3. The last stage writes into cells of patterns the song already holds, so it has to
 * follow the loop that adds them.
 */
#include "support/ExampleSong.h"

#include <array>
#include <string>

namespace dovrel::testing {

authoring::s3m::Song ExampleSong() {
  using namespace authoring::s3m;
  // One cycle of 64 frames at 16726 Hz puts C-4 at middle C (261 Hz).
  constexpr uint32_t kRate = 16726;
  // Samples are numbered from 1 in the order they are pushed below; moving a push_back without
  // changing its constant gives the notes another sound.
  constexpr uint8_t kLead = 1;
  constexpr uint8_t kBass = 2;
  constexpr uint8_t kKick = 3;
  constexpr uint8_t kSnare = 4;
  Song song;
  song.title = "dovrel example";
  song.channels = 4;
  song.samples.push_back(LoopedWave("lead", Wave::kTriangle, 64, 24000, true, kRate));
  song.samples.push_back(LoopedWave("bass", Wave::kSquare, 64, 16000, false, kRate));
  Sample kick;
  kick.name = "kick";
  kick.data = Sweep(110, 330, 3000, 30000);
  kick.c4Rate = kRate;
  song.samples.push_back(kick);
  Sample snare;
  snare.name = "snare";
  snare.data = Noise(2500, 20000, 7);
  snare.c4Rate = kRate;
  song.samples.push_back(snare);

  // Melody notes, one every 4 rows, as (octave, semitone); -1 = rest.
  constexpr std::array<std::array<int, 2>, 16> kMelody0 = {{{5, 0},
                                                            {5, 4},
                                                            {5, 7},
                                                            {5, 4},
                                                            {5, 5},
                                                            {5, 9},
                                                            {5, 7},
                                                            {5, 4},
                                                            {5, 2},
                                                            {5, 5},
                                                            {5, 4},
                                                            {5, 0},
                                                            {5, 2},
                                                            {4, 11},
                                                            {5, 0},
                                                            {-1, 0}}};
  constexpr std::array<std::array<int, 2>, 16> kMelody1 = {{{5, 7},
                                                            {5, 9},
                                                            {5, 11},
                                                            {6, 0},
                                                            {5, 9},
                                                            {5, 5},
                                                            {5, 7},
                                                            {5, 4},
                                                            {5, 5},
                                                            {5, 2},
                                                            {5, 4},
                                                            {5, 0},
                                                            {4, 11},
                                                            {5, 2},
                                                            {5, 0},
                                                            {5, 0}}};
  // Bass, one note every 8 rows.
  constexpr std::array<int, 8> kBass0 = {0, 0, 5, 5, 7, 7, 0, 0};
  constexpr std::array<int, 8> kBass1 = {9, 9, 5, 5, 7, 7, 0, 0};

  for (int p = 0; p < 2; ++p) {
    Pattern pattern(song.channels);
    const auto& melody = p == 0 ? kMelody0 : kMelody1;
    const auto& bass = p == 0 ? kBass0 : kBass1;
    for (int step = 0; step < 16; ++step) {
      const auto& [octave, semitone] = melody[static_cast<size_t>(step)];
      // Step 15 of kMelody0 is a rest: row 60 of pattern 0 gets no note, so the looped lead struck
      // at row 56 sounds on.
      if (octave >= 0) {
        Cell& cell = pattern.At(step * 4, 0);
        cell.note = Note(octave, semitone);
        cell.instrument = kLead;
        cell.volume = 48;
      }
    }
    for (int step = 0; step < 8; ++step) {
      Cell& cell = pattern.At(step * 8, 1);
      cell.note = Note(3, bass[static_cast<size_t>(step)]);
      cell.instrument = kBass;
    }
    // Row 16 gives 2, even, so a kick on channel 2; row 24 gives 3, odd, so a snare on channel 3.
    // At C-4 a drum plays at its own c4Rate.
    for (int row = 0; row < kRows; row += 8) {
      Cell& cell = pattern.At(row, (row / 8) % 2 == 0 ? 2 : 3);
      cell.note = Note(4, 0);
      cell.instrument = (row / 8) % 2 == 0 ? kKick : kSnare;
    }
    // The song takes a copy, so later edits must go through song.patterns.
    song.patterns.push_back(pattern);
  }
  // Speed and tempo, also set by effects on the first row (the snare rests there).
  song.initialSpeed = 3;
  // A tick lasts 2.5 / 150 s, about 16.7 ms, and 3 ticks make a row of 50 ms. The effects below
  // repeat both numbers and take over at row 0, so change them together.
  song.initialTempo = 150;
  // A cell holds one effect, so speed and tempo need two; the tempo shares its cell with the first
  // bass note.
  song.patterns[0].At(0, 3).effect = Effect::kSetSpeed;
  song.patterns[0].At(0, 3).info = 3;
  song.patterns[0].At(0, 1).effect = Effect::kSetTempo;
  song.patterns[0].At(0, 1).info = 150;
  // The last melody note of pattern 1 fades out.
  for (int row = 57; row < kRows; ++row) {
    // Only effect and info change, so the note at row 60 keeps its volume of 48 and starts the
    // slide afresh. Sliding down 4 on each tick but a row's first takes off 8 a row at speed 3: 48
    // falls to 24 over rows 57 to 59.
    Cell& cell = song.patterns[1].At(row, 0);
    cell.effect = Effect::kVolumeSlide;
    cell.info = 0x04;
  }
  song.orders = {0, 1};
  return song;
}

}  // namespace dovrel::testing
