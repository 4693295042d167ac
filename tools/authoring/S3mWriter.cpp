/*
 * Writes a song as an S3M module in memory and generates simple waveforms for its samples.
 * WriteS3m first has the whole song checked, so that the later steps can narrow values and index
 * cells without further tests. It then appends header, orders, pointer tables, pan table, sample
 * headers, patterns and sample data to one buffer. Pointers are filled in as soon as the place
 * they name is known, which is why the tables are reserved before anything they point to. The
 * generators return 16-bit frames, which are turned into the stored form only when the data is
 * written.
 */
#include "authoring/S3mWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "format/LittleEndian.h"

namespace dovrel::authoring::s3m {
namespace {

constexpr size_t kHeaderSize = 96;
constexpr size_t kSampleHeaderSize = 80;
constexpr size_t kPanTableSize = 32;
constexpr size_t kTitleField = 28;  // the last byte stays 0
constexpr uint16_t kTrackerVersion = 0x1320;
constexpr uint16_t kUnsignedSamples = 2;
constexpr uint8_t kPanTablePresent = 0xFC;
constexpr uint8_t kChannelUnused = 0xFF;
constexpr uint8_t kSampleLoop = 1;
constexpr uint8_t kSample16Bit = 4;
constexpr uint8_t kMaxNoteByte = Note(9, 11);
// A sample's data parapointer has 24 bits, a pattern's 16.
constexpr size_t kMaxSampleOffset = size_t{1} << 28;
// The last paragraph a 16-bit pointer can name, offset 1048560. It is itself usable, so the check
// against it is `>`, while kMaxSampleOffset is the first offset out of reach and is checked with
// `>=`.
constexpr size_t kMaxPatternOffset = size_t{0xFFFF} << 4;

[[noreturn]] void Invalid(const std::string& what) {
  throw std::invalid_argument("S3M writer: " + what);
}

// Pads with zeros to the next multiple of 16, since parapointers count in units of 16 bytes: size
// 97 grows to 112, and 96 stays.
void Align16(std::vector<uint8_t>& out) {
  out.resize((out.size() + 15) & ~size_t{15}, 0);
}

// Copies at most field - 1 characters, so the field's last byte keeps the 0 already there; a
// 40-character title is cut to 27. The buffer must already reach past the field, because nothing
// is resized here.
void PutText(std::vector<uint8_t>& out, size_t at, std::string_view text, size_t field) {
  const size_t length = std::min(text.size(), field - 1);
  std::copy_n(text.begin(), length, out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Drops the low four bits, so the offset must be aligned first. Offset 0x1230 becomes 0x123.
uint16_t Parapointer(size_t offset) {
  return static_cast<uint16_t>(offset >> 4);
}

// An Effect can hold any byte through a cast, so the range is tested as well as the four values
// inside it that are refused.
bool ValidEffect(Effect effect) {
  const auto value = static_cast<uint8_t>(effect);
  return value <= static_cast<uint8_t>(Effect::kPanning) && value != 13 && value != 14 && value != 16 &&
         value != 23;
}

// Throws at the first thing that does not fit, naming where it is. What depends on the final
// layout, the reach of the pointers, is left to WriteS3m.
void CheckSong(const Song& song) {
  if (song.channels < 1 || song.channels > kMaxChannels) {
    Invalid("channel count " + std::to_string(song.channels) + " is not 1..16");
  }
  if (song.samples.size() > kMaxSamples) {
    Invalid(std::to_string(song.samples.size()) + " samples, at most 99 fit");
  }
  if (song.patterns.empty() || song.patterns.size() > kMaxPatterns) {
    Invalid(std::to_string(song.patterns.size()) + " patterns, 1..200 fit");
  }
  if (song.orders.empty() || song.orders.size() > kMaxOrders) {
    Invalid(std::to_string(song.orders.size()) + " orders, 1..254 fit");
  }
  if (song.initialSpeed == 0) {
    Invalid("initial speed 0");
  }
  if (song.initialTempo < 32) {
    Invalid("initial tempo " + std::to_string(song.initialTempo) + " is below 32");
  }
  if (song.globalVolume > 64) {
    Invalid("global volume above 64");
  }
  // The upper limit keeps bit 7 free, which WriteS3m uses for the stereo flag in the same byte.
  if (song.masterVolume < 16 || song.masterVolume > 127) {
    Invalid("master volume is not 16..127");
  }
  // An empty table is allowed and selects the default panning in WriteS3m.
  if (!song.pan.empty() && song.pan.size() != static_cast<size_t>(song.channels)) {
    Invalid("pan table has " + std::to_string(song.pan.size()) + " entries for " +
            std::to_string(song.channels) + " channels");
  }
  for (const uint8_t pan : song.pan) {
    if (pan > 15) {
      Invalid("pan " + std::to_string(pan) + " is not 0..15");
    }
  }
  for (size_t i = 0; i < song.orders.size(); ++i) {
    const uint8_t order = song.orders[i];
    if (order != kOrderSkip && order >= song.patterns.size()) {
      Invalid("order " + std::to_string(i) + " names pattern " + std::to_string(order) + " of " +
              std::to_string(song.patterns.size()));
    }
  }
  for (size_t s = 0; s < song.samples.size(); ++s) {
    const Sample& sample = song.samples[s];
    const std::string which = "sample " + std::to_string(s + 1);
    if (sample.volume > 64) {
      Invalid(which + ": volume above 64");
    }
    // loopEnd is exclusive, so a loop 0..100 fits a sample of 100 frames. A looped sample without
    // data is always refused, as no loop can then have a positive length inside it.
    if (sample.looped && (sample.loopBegin >= sample.loopEnd || sample.loopEnd > sample.data.size())) {
      Invalid(which + ": loop " + std::to_string(sample.loopBegin) + ".." + std::to_string(sample.loopEnd) +
              " is not inside its " + std::to_string(sample.data.size()) + " frames");
    }
  }
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    const Pattern& pattern = song.patterns[p];
    const std::string which = "pattern " + std::to_string(p);
    // Has to come before the cells are visited: the loops below run to the song's channel count,
    // and Pattern::At throws for a channel the pattern lacks.
    if (pattern.Channels() != song.channels) {
      Invalid(which + " has " + std::to_string(pattern.Channels()) + " channels, the song " +
              std::to_string(song.channels));
    }
    for (int row = 0; row < kRows; ++row) {
      for (int channel = 0; channel < song.channels; ++channel) {
        const Cell& cell = pattern.At(row, channel);
        const std::string where =
            which + " row " + std::to_string(row) + " channel " + std::to_string(channel);
        // The low four bits are the semitone, 0..11, and the high four the octave, so bytes with a
        // low half of 12..15 are refused even below the maximum.
        const bool noteOk = cell.note == kNoNote || cell.note == kNoteCut ||
                            (cell.note <= kMaxNoteByte && (cell.note & 0xF) < 12);
        if (!noteOk) {
          Invalid(where + ": note byte " + std::to_string(cell.note));
        }
        // Instruments count from 1 and 0 means none, so a value equal to the sample count is still
        // valid.
        if (cell.instrument > song.samples.size()) {
          Invalid(where + ": instrument " + std::to_string(cell.instrument) + " of " +
                  std::to_string(song.samples.size()));
        }
        if (cell.volume != kNoVolume && cell.volume > 64) {
          Invalid(where + ": volume " + std::to_string(cell.volume));
        }
        if (!ValidEffect(cell.effect)) {
          Invalid(where + ": effect " + std::to_string(static_cast<int>(cell.effect)));
        }
      }
    }
  }
}

// Appends the pattern in packed form: for each cell in use a byte with the channel in its low bits
// and flags for the parts that follow, then those parts. A note and volume on channel 3 give 63h,
// note, instrument, volume. Empty cells take no space.
void PackPattern(std::vector<uint8_t>& out, const Pattern& pattern) {
  const size_t start = out.size();
  // Room for the length word, filled in at the end. Its place is kept as an index because the
  // vector may move its storage while it grows.
  out.resize(start + 2);
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < pattern.Channels(); ++channel) {
      const Cell& cell = pattern.At(row, channel);
      // Note and instrument share one flag, so if either is present both bytes are written, the
      // absent one with its "none" value.
      const bool noteOrInstrument = cell.note != kNoNote || cell.instrument != 0;
      const bool volume = cell.volume != kNoVolume;
      const bool effect = cell.effect != Effect::kNone;
      if (!noteOrInstrument && !volume && !effect) {
        continue;
      }
      out.push_back(static_cast<uint8_t>(channel | (noteOrInstrument ? 0x20 : 0) | (volume ? 0x40 : 0) |
                                         (effect ? 0x80 : 0)));
      if (noteOrInstrument) {
        out.push_back(cell.note);
        out.push_back(cell.instrument);
      }
      if (volume) {
        out.push_back(cell.volume);
      }
      if (effect) {
        out.push_back(static_cast<uint8_t>(cell.effect));
        out.push_back(cell.info);
      }
    }
    // Cannot be mistaken for a cell, whose first byte always has at least one of the three flag
    // bits set.
    out.push_back(0);  // end of row
  }
  // The length counts its own two bytes too.
  format::WriteU16(out, start, static_cast<uint16_t>(out.size() - start));
}

// Flipping the top bit maps -32768 to 0, 0 to 8000h and 32767 to FFFFh. This must agree with
// kUnsignedSamples in the header. An 8-bit sample keeps only the high byte, so silence becomes
// 80h.
void WriteSampleData(std::vector<uint8_t>& out, const Sample& sample) {
  for (const int16_t value : sample.data) {
    const auto word = static_cast<uint16_t>(static_cast<uint16_t>(value) ^ 0x8000U);  // to unsigned
    if (sample.sixteenBit) {
      out.push_back(static_cast<uint8_t>(word));
      out.push_back(static_cast<uint8_t>(word >> 8));
    } else {
      out.push_back(static_cast<uint8_t>(word >> 8));
    }
  }
}

}  // namespace

// The channel count is clamped instead of refused, so Pattern(0) has one channel. cells_ is sized
// from channels_, which therefore has to be initialised first.
Pattern::Pattern(int channels)
    : channels_(std::clamp(channels, 1, kMaxChannels)),
      cells_(static_cast<size_t>(kRows) * static_cast<size_t>(channels_)) {}

// Shares the range check of the const overload. The cast only takes back the const added here,
// since this object is not const.
Cell& Pattern::At(int row, int channel) {
  return const_cast<Cell&>(static_cast<const Pattern&>(*this).At(row, channel));
}

const Cell& Pattern::At(int row, int channel) const {
  if (row < 0 || row >= kRows || channel < 0 || channel >= channels_) {
    throw std::out_of_range("S3M pattern cell " + std::to_string(row) + ", " + std::to_string(channel));
  }
  // Cells lie row by row: with 4 channels, row 2 channel 1 is cell 9.
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(channels_) + static_cast<size_t>(channel)];
}

std::vector<uint8_t> WriteS3m(const Song& song) {
  CheckSong(song);
  // An even order count, padded with end markers.
  std::vector<uint8_t> orders = song.orders;
  // At least one end marker is always added, then a second if the count is odd: 3 orders become 4
  // bytes, 4 orders become 6. The header stores this padded count.
  orders.push_back(0xFF);
  if (orders.size() % 2 != 0) {
    orders.push_back(0xFF);
  }
  const size_t sampleCount = song.samples.size();
  const size_t patternCount = song.patterns.size();

  std::vector<uint8_t> out(kHeaderSize, 0);
  PutText(out, 0, song.title, kTitleField);
  out[28] = 0x1A;
  out[29] = 16;
  format::WriteU16(out, 32, static_cast<uint16_t>(orders.size()));
  format::WriteU16(out, 34, static_cast<uint16_t>(sampleCount));
  format::WriteU16(out, 36, static_cast<uint16_t>(patternCount));
  format::WriteU16(out, 40, kTrackerVersion);
  format::WriteU16(out, 42, kUnsignedSamples);
  std::copy_n("SCRM", 4, out.begin() + 44);
  out[48] = song.globalVolume;
  out[49] = song.initialSpeed;
  out[50] = song.initialTempo;
  out[51] = static_cast<uint8_t>(song.masterVolume | (song.stereo ? 0x80 : 0));
  out[52] = 16;
  out[53] = kPanTablePresent;
  for (int channel = 0; channel < 32; ++channel) {
    uint8_t setting = kChannelUnused;
    if (channel < song.channels) {
      // Even channels take settings 0..7 (left), odd ones 8..15 (right): channel 4 gets 2 and
      // channel 5 gets 10. With at most 16 channels neither group overflows.
      setting = static_cast<uint8_t>(channel % 2 == 0 ? channel / 2 : 8 + channel / 2);
    }
    out[64 + static_cast<size_t>(channel)] = setting;
  }
  out.insert(out.end(), orders.begin(), orders.end());
  const size_t samplePointers = out.size();
  const size_t patternPointers = samplePointers + 2 * sampleCount;
  // Reserves both pointer tables as zeros, so that the pan table can follow and the pointers can
  // be written in place later.
  out.resize(patternPointers + 2 * patternCount, 0);
  for (size_t channel = 0; channel < kPanTableSize; ++channel) {
    uint8_t pan = 0;
    if (channel < static_cast<size_t>(song.channels)) {
      const uint8_t given =
          song.pan.empty() ? static_cast<uint8_t>(channel % 2 == 0 ? 3 : 12) : song.pan[channel];
      // Bit 5 marks the entry as given, and the low four bits are the pan, which CheckSong has
      // limited to 15. Channels not in use keep 0. Without a table of its own, a song alternates 3
      // and 12.
      pan = static_cast<uint8_t>(0x20 | given);
    }
    out.push_back(pan);
  }

  // Sample headers; their data pointers are filled in once the data's place is known.
  std::vector<size_t> sampleHeaders;
  for (size_t s = 0; s < sampleCount; ++s) {
    Align16(out);
    const Sample& sample = song.samples[s];
    const size_t at = out.size();
    sampleHeaders.push_back(at);
    // Needs no range check: with the limits CheckSong sets, all sample headers lie within the
    // first few kilobytes.
    format::WriteU16(out, samplePointers + 2 * s, Parapointer(at));
    out.resize(at + kSampleHeaderSize, 0);
    out[at] = sample.data.empty() ? 0 : 1;
    const std::string fileName = "SMP" + std::to_string(s + 1) + ".RAW";
    // The field ends at at + 13, which is also the high byte of the data pointer. PutText leaves
    // the last byte of a field alone, so the two do not collide.
    PutText(out, at + 1, fileName, 13);
    // Length and loop points are counted in frames, not bytes, also for 16-bit samples.
    format::WriteU32(out, at + 16, static_cast<uint32_t>(sample.data.size()));
    format::WriteU32(out, at + 20, sample.looped ? sample.loopBegin : 0);
    format::WriteU32(out, at + 24, sample.looped ? sample.loopEnd : 0);
    out[at + 28] = sample.volume;
    out[at + 31] =
        static_cast<uint8_t>((sample.looped ? kSampleLoop : 0) | (sample.sixteenBit ? kSample16Bit : 0));
    format::WriteU32(out, at + 32, sample.c4Rate);
    PutText(out, at + 48, sample.name, kTitleField);
    std::copy_n("SCRS", 4, out.begin() + static_cast<std::ptrdiff_t>(at + 76));
  }

  // Patterns go before the sample data because their pointers have only 16 bits; large samples in
  // front could push them out of reach.
  for (size_t p = 0; p < patternCount; ++p) {
    Align16(out);
    if (out.size() > kMaxPatternOffset) {
      Invalid("pattern " + std::to_string(p) + " lies past the first megabyte");
    }
    format::WriteU16(out, patternPointers + 2 * p, Parapointer(out.size()));
    PackPattern(out, song.patterns[p]);
  }

  for (size_t s = 0; s < sampleCount; ++s) {
    const Sample& sample = song.samples[s];
    // An empty sample keeps type 0 and data pointer 0 in its header.
    if (sample.data.empty()) {
      continue;
    }
    Align16(out);
    if (out.size() >= kMaxSampleOffset) {
      Invalid("sample " + std::to_string(s + 1) + " lies past 256 MB");
    }
    const size_t pointer = out.size() >> 4;
    // The 24-bit pointer is split, with its high byte first and the low word after it. Data at
    // offset 123450h has pointer 12345h, stored as 01h and the word 2345h.
    out[sampleHeaders[s] + 13] = static_cast<uint8_t>(pointer >> 16);
    format::WriteU16(out, sampleHeaders[s] + 14, static_cast<uint16_t>(pointer));
    WriteSampleData(out, sample);
  }
  Align16(out);
  return out;
}

// Computes every frame from its position within the period, so each cycle is identical and a loop
// over whole cycles closes without a jump. Period 0 gives no data.
std::vector<int16_t> Waveform(Wave wave, uint32_t period, uint32_t cycles, int amplitude) {
  std::vector<int16_t> data;
  if (period == 0) {
    return data;
  }
  // Limiting the peak to 32767 keeps both +peak and -peak within 16 bits.
  const double peak = std::clamp(amplitude, 0, 32767);
  data.reserve(static_cast<size_t>(period) * cycles);
  for (uint32_t i = 0; i < period * cycles; ++i) {
    const double phase = static_cast<double>(i % period) / period;  // 0..1
    double value = 0;
    switch (wave) {
      case Wave::kSine:
        value = std::sin(2 * std::numbers::pi * phase);
        break;
      case Wave::kSquare:
        value = phase < 0.5 ? 1 : -1;
        break;
      case Wave::kSaw:
        value = 2 * phase - 1;
        break;
      case Wave::kTriangle:
        // Rises from -1 to 1 in the first half and falls back in the second: a period of 4 gives
        // -1, 0, 1, 0 times the peak.
        value = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        break;
    }
    data.push_back(static_cast<int16_t>(std::lround(value * peak)));
  }
  return data;
}

// A sine whose period moves linearly from startPeriod towards endPeriod while its volume fades
// linearly. From 100 to 50 over 1000 frames, frame 500 has period 75 and half the peak. With 0
// frames the loop, and so the division by frames, is never reached.
std::vector<int16_t> Sweep(uint32_t startPeriod, uint32_t endPeriod, uint32_t frames, int amplitude) {
  std::vector<int16_t> data;
  data.reserve(frames);
  const double peak = std::clamp(amplitude, 0, 32767);
  double phase = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / frames;
    const double period = startPeriod + (static_cast<double>(endPeriod) - startPeriod) * t;
    // The phase is summed up frame by frame, so a changing period bends the pitch without a jump
    // in the wave. Periods below 1 count as 1, which also rules out a division by 0.
    phase += 1.0 / std::max(period, 1.0);
    data.push_back(
        static_cast<int16_t>(std::lround(std::sin(2 * std::numbers::pi * phase) * peak * (1 - t))));
  }
  return data;
}

// Fading noise that depends only on its arguments: the same seed gives the same frames each time.
// Seed 0 is replaced by 1, so these two sound alike.
std::vector<int16_t> Noise(uint32_t frames, int amplitude, uint32_t seed) {
  std::vector<int16_t> data;
  data.reserve(frames);
  const double peak = std::clamp(amplitude, 0, 32767);
  uint32_t state = seed == 0 ? 1 : seed;
  for (uint32_t i = 0; i < frames; ++i) {
    state = state * 1664525U + 1013904223U;  // a linear congruential generator
    // Uses the upper 16 bits, since the low bits of such a generator repeat after short cycles.
    // The division maps 0..65535 to -1..1.
    const double value = static_cast<double>(state >> 16) / 32767.5 - 1;
    const double fade = 1 - static_cast<double>(i) / frames;
    data.push_back(static_cast<int16_t>(std::lround(value * peak * fade)));
  }
  return data;
}

Sample LoopedWave(std::string name, Wave wave, uint32_t period, int amplitude, bool sixteenBit,
                  uint32_t c4Rate) {
  Sample sample;
  sample.name = std::move(name);
  // Several cycles, so that the loop is not too short for careless players.
  constexpr uint32_t kCycles = 4;
  sample.data = Waveform(wave, period, kCycles, amplitude);
  sample.sixteenBit = sixteenBit;
  sample.looped = true;
  sample.loopBegin = 0;
  // The loop covers the whole sample: period 64 gives 256 frames and the loop 0..256. Period 0
  // gives an empty loop, which CheckSong refuses when the song is written.
  sample.loopEnd = static_cast<uint32_t>(sample.data.size());
  sample.c4Rate = c4Rate;
  return sample;
}

}  // namespace dovrel::authoring::s3m
