#pragma once
// A small writer of Scream Tracker 3 modules (.s3m): synthesized 8- or
// 16-bit samples with loop points, up to 16 PCM channels, 64-row patterns of
// notes, instruments, volumes and effects, and an order list. Tests build
// their modules with it, and the demo issue its song.
//
// The file layout it writes (all numbers little-endian; a parapointer is a
// file offset / 16, so every block it names starts on a 16-byte boundary):
//
//   0    song header, 96 bytes
//        0  title, 28 bytes, zero-padded      28 1Ah       29 type 16 (module)
//        32 order count (even)  34 sample count  36 pattern count  38 flags 0
//        40 tracker version 1320h (ST 3.20)   42 sample format 2 (unsigned)
//        44 "SCRM"   48 global volume  49 speed  50 tempo
//        51 master volume, bit 7 = stereo     52 click removal  53 FCh = pan table follows
//        62 special parapointer 0   64 channel settings, 32 bytes: 0..7 left
//        1..8, 8..15 right 1..8, FFh unused
//   96   orders (order count bytes; FFh = end, FEh = skip)
//        sample parapointers (2 bytes each), pattern parapointers (2 bytes each)
//        pan table, 32 bytes: 20h | pan 0..15 for each channel
//   then each sample header, 80 bytes:
//        0  type 1 (sample)   1 file name, 12 bytes   13 data parapointer,
//        bits 16..23 (one byte)   14 its bits 0..15 (two bytes)
//        16 length, 20 loop begin, 24 loop end (frames, 4 bytes each)
//        28 volume 0..64   30 pack 0   31 flags: 1 loop, 4 16-bit
//        32 C-4 playback rate in Hz (4 bytes)   48 name, 28 bytes   76 "SCRS"
//   then each pattern, packed: a 2-byte length that counts itself, then 64
//        rows; a row is a list of events ended by a 0 byte. An event begins
//        with a byte: channel in bits 0..4; bit 5: note and instrument bytes
//        follow; bit 6: a volume byte; bit 7: effect and info bytes.
//        Note byte: octave << 4 | semitone, FEh = note cut, FFh = none.
//   then each sample's data: unsigned 8-bit bytes, or unsigned 16-bit words.
// Patterns come before the sample data so that their 16-bit parapointers
// stay small; sample data may lie anywhere below 256 MB.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::authoring::s3m {

inline constexpr int kRows = 64;
inline constexpr int kMaxChannels = 16;  // the PCM channels (the rest are AdLib)
inline constexpr size_t kMaxSamples = 99;
inline constexpr size_t kMaxPatterns = 200;
inline constexpr size_t kMaxOrders = 254;

inline constexpr uint8_t kNoNote = 0xFF;
inline constexpr uint8_t kNoteCut = 0xFE;
inline constexpr uint8_t kNoVolume = 0xFF;
inline constexpr uint8_t kOrderSkip = 0xFE;

// A note byte: octave 0..9, semitone 0 (C) .. 11 (B). C-4 plays a sample at
// its C-4 rate.
constexpr uint8_t Note(int octave, int semitone) {
  return static_cast<uint8_t>(((octave & 0xF) << 4) | (semitone & 0xF));
}

// Effect letters as ST3 shows them; the value is the command byte.
enum class Effect : uint8_t {
  kNone = 0,
  kSetSpeed = 1,                // A: ticks per row
  kJumpToOrder = 2,             // B
  kPatternBreak = 3,            // C: info = next pattern's row, BCD
  kVolumeSlide = 4,             // D: x0 up, 0y down, xF / Fy fine
  kPortamentoDown = 5,          // E
  kPortamentoUp = 6,            // F
  kTonePortamento = 7,          // G
  kVibrato = 8,                 // H: speed << 4 | depth
  kTremor = 9,                  // I
  kArpeggio = 10,               // J: x, y semitones
  kVibratoVolumeSlide = 11,     // K
  kPortamentoVolumeSlide = 12,  // L
  kSampleOffset = 15,           // O: × 256 frames
  kRetrigger = 17,              // Q
  kTremolo = 18,                // R
  kSpecial = 19,                // S: e.g. S8x panning, SCx note cut, SDx note delay
  kSetTempo = 20,               // T: BPM
  kFineVibrato = 21,            // U
  kGlobalVolume = 22,           // V
  kPanning = 24,                // X: 00..80h
};

struct Cell {
  uint8_t note = kNoNote;
  uint8_t instrument = 0;      // sample number from 1; 0 = none
  uint8_t volume = kNoVolume;  // 0..64
  Effect effect = Effect::kNone;
  uint8_t info = 0;
};

class Pattern {
 public:
  explicit Pattern(int channels);
  // Throws std::out_of_range outside 64 rows × the channels.
  Cell& At(int row, int channel);
  [[nodiscard]] const Cell& At(int row, int channel) const;
  [[nodiscard]] int Channels() const { return channels_; }

 private:
  int channels_;
  std::vector<Cell> cells_;
};

struct Sample {
  std::string name;           // up to 27 characters are kept
  std::vector<int16_t> data;  // signed, full scale; an 8-bit sample keeps the high byte
  bool sixteenBit = false;
  bool looped = false;
  uint32_t loopBegin = 0;  // frames; the loop is [loopBegin, loopEnd)
  uint32_t loopEnd = 0;
  uint8_t volume = 64;     // 0..64
  uint32_t c4Rate = 8363;  // Hz at which C-4 plays the sample
};

struct Song {
  std::string title;           // up to 27 characters are kept
  int channels = 4;            // 1..16, alternately left and right
  uint8_t initialSpeed = 6;    // ticks per row, 1..255
  uint8_t initialTempo = 125;  // BPM, 32..255
  uint8_t globalVolume = 64;   // 0..64
  uint8_t masterVolume = 48;   // 16..127
  bool stereo = true;
  std::vector<uint8_t> pan;     // per channel 0 (left) .. 15 (right); empty = 3 and 12 alternately
  std::vector<Sample> samples;  // instrument 1 is samples[0]
  std::vector<Pattern> patterns;
  std::vector<uint8_t> orders;  // pattern numbers, or kOrderSkip
};

// Writes the module. Throws std::invalid_argument naming the first value out
// of range (a channel count, a note, an instrument number, a loop past the
// end, an order naming no pattern, ...).
std::vector<uint8_t> WriteS3m(const Song& song);

// Sample synthesis for songs made in code. A waveform of `cycles` periods of
// `period` frames at `amplitude` (0..32767).
enum class Wave { kSine, kSquare, kSaw, kTriangle };
std::vector<int16_t> Waveform(Wave wave, uint32_t period, uint32_t cycles, int amplitude);
// A sine whose pitch falls from startPeriod to endPeriod frames over
// `frames`, fading out: a kick drum.
std::vector<int16_t> Sweep(uint32_t startPeriod, uint32_t endPeriod, uint32_t frames, int amplitude);
// Noise fading out linearly over `frames`: snares and hats. Deterministic
// for a seed.
std::vector<int16_t> Noise(uint32_t frames, int amplitude, uint32_t seed);
// A looped single-cycle sample: C-4 plays at c4Rate / period Hz.
Sample LoopedWave(std::string name, Wave wave, uint32_t period, int amplitude, bool sixteenBit,
                  uint32_t c4Rate);

}  // namespace dovrel::authoring::s3m
