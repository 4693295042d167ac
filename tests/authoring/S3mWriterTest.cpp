/*
 * Writes songs with WriteS3m and takes the bytes apart again to check the header, the samples and
 * the patterns. The tests of the writer start from the example song, change or extend it, and may
 * hand the written file to Read, which turns stored pointers into file offsets. Those offsets lead
 * to the sample headers or go to Unpack, which rebuilds a pattern for comparison with the one put
 * in. Further tests check that unfit songs are refused, that cells outside a pattern cannot be
 * reached, and that synthesized waves have the expected size and amplitude.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "authoring/S3mWriter.h"
#include "format/LittleEndian.h"
#include "support/ExampleSong.h"

namespace dovrel::authoring::s3m {
namespace {

// An independent reading of the layout the writer documents: header fields,
// parapointers and packed patterns back into cells.
struct ReadBack {
  uint16_t orderCount = 0;
  uint16_t sampleCount = 0;
  uint16_t patternCount = 0;
  std::vector<uint8_t> orders;
  std::vector<size_t> sampleHeaders;  // file offsets
  std::vector<size_t> patterns;       // file offsets
  std::vector<uint8_t> pan;           // 32 bytes
};

// After the fixed 96 bytes come the orders, one byte each, then the pointers to the samples, those
// to the patterns and the 32 pan bytes. Each part starts where the one before ends, so the order
// of the loops matters. A pointer counts units of 16 bytes: 0x0012 means offset 288.
ReadBack Read(std::span<const uint8_t> file) {
  ReadBack r;
  r.orderCount = format::ReadU16(file, 32);
  r.sampleCount = format::ReadU16(file, 34);
  r.patternCount = format::ReadU16(file, 36);
  size_t at = 96;
  r.orders.assign(file.begin() + 96, file.begin() + 96 + r.orderCount);
  at += r.orderCount;
  for (size_t i = 0; i < r.sampleCount; ++i, at += 2) {
    r.sampleHeaders.push_back(size_t{format::ReadU16(file, at)} * 16);
  }
  for (size_t i = 0; i < r.patternCount; ++i, at += 2) {
    r.patterns.push_back(size_t{format::ReadU16(file, at)} * 16);
  }
  r.pan.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + 32));
  return r;
}

// Unpacks the pattern at `offset`; `length` receives its length word.
Pattern Unpack(std::span<const uint8_t> file, size_t offset, int channels, uint16_t& length) {
  // Cells that the packed data does not mention keep the values of a fresh pattern.
  Pattern pattern(channels);
  length = format::ReadU16(file, offset);
  size_t at = offset + 2;
  for (int row = 0; row < kRows; ++row) {
    while (true) {
      const uint8_t what = file[at++];
      if (what == 0) {
        break;
      }
      // The low five bits are the channel and the upper three say which parts follow, in this
      // order: 0xE3 is channel 3 with note and instrument, volume, and effect with its info byte.
      // A byte for an empty cell of channel 0 would be 0, which is the row end, so empty cells
      // have to be left out.
      Cell& cell = pattern.At(row, what & 31);
      if ((what & 0x20) != 0) {
        cell.note = file[at++];
        cell.instrument = file[at++];
      }
      if ((what & 0x40) != 0) {
        cell.volume = file[at++];
      }
      if ((what & 0x80) != 0) {
        cell.effect = static_cast<Effect>(file[at++]);
        cell.info = file[at++];
      }
    }
  }
  EXPECT_EQ(at - offset, length) << "the length word counts itself and the 64 rows";
  return pattern;
}

// The whole cell is one expectation, so a difference gives a single message with its place. The
// width comes from expected, and actual must be at least as wide, or At throws.
void ExpectSameCells(const Pattern& actual, const Pattern& expected) {
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < expected.Channels(); ++channel) {
      const Cell& a = actual.At(row, channel);
      const Cell& e = expected.At(row, channel);
      EXPECT_TRUE(a.note == e.note && a.instrument == e.instrument && a.volume == e.volume &&
                  a.effect == e.effect && a.info == e.info)
          << "row " << row << " channel " << channel;
    }
  }
}

TEST(S3mWriter, HeaderFields) {
  Song song = testing::ExampleSong();
  song.orders = {0, 1, 0};  // odd: padded to an even count with end markers
  const std::vector<uint8_t> file = WriteS3m(song);
  ASSERT_GE(file.size(), 96U);
  EXPECT_EQ(file.size() % 16, 0U);
  // The title is read up to its first zero byte, so the writer must put one after the text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "dovrel example");
  EXPECT_EQ(file[28], 0x1A);
  EXPECT_EQ(file[29], 16);
  EXPECT_EQ(std::string(file.begin() + 44, file.begin() + 48), "SCRM");
  EXPECT_EQ(format::ReadU16(file, 40), 0x1320);
  EXPECT_EQ(format::ReadU16(file, 42), 2);  // unsigned samples
  // Bytes 49 and 50 are the initial speed and tempo, and 51 is the master volume with the stereo
  // flag in its top bit.
  EXPECT_EQ(file[49], 3);
  EXPECT_EQ(file[50], 150);
  EXPECT_EQ(file[51], 0x80 | 48);  // stereo
  EXPECT_EQ(file[53], 0xFC);       // pan table follows
  const std::vector<uint8_t> channels(file.begin() + 64, file.begin() + 96);
  // 0xFF marks a channel as unused. The song's four channels alternate between the left group,
  // numbered from 0, and the right one, numbered from 8.
  std::vector<uint8_t> expectedChannels(32, 0xFF);
  expectedChannels[0] = 0;  // left 1
  expectedChannels[1] = 8;  // right 1
  expectedChannels[2] = 1;  // left 2
  expectedChannels[3] = 9;  // right 2
  EXPECT_EQ(channels, expectedChannels);
  const ReadBack r = Read(file);
  // Read takes the count from the header, and that count includes the padding: three orders and
  // one 0xFF make 4.
  EXPECT_EQ(r.orders, (std::vector<uint8_t>{0, 1, 0, 0xFF}));
  EXPECT_EQ(r.sampleCount, 4);
  EXPECT_EQ(r.patternCount, 2);
  // 0x20 says that the channel has a pan position, which sits in the low four bits. Channel index
  // 4 is not in use and gets neither.
  EXPECT_EQ(r.pan[0], 0x20 | 3);
  EXPECT_EQ(r.pan[1], 0x20 | 12);
  EXPECT_EQ(r.pan[4], 0);
}

TEST(S3mWriter, SampleHeadersAndData) {
  Song song = testing::ExampleSong();
  Sample probe;
  probe.name = "probe";
  // The values include both 16-bit extremes and steps of 256, which are one step in the top byte,
  // so they stay distinct in the 8-bit copy too.
  probe.data = {0, 256, -256, 32767, -32768};
  probe.sixteenBit = true;
  probe.looped = true;
  probe.loopBegin = 1;
  probe.loopEnd = 4;
  probe.volume = 40;
  probe.c4Rate = 22050;
  // push_back copies the probe, so it can be changed and added again. After the example song's
  // four samples the two copies have indices 4 and 5.
  song.samples.push_back(probe);
  probe.sixteenBit = false;
  song.samples.push_back(probe);
  const std::vector<uint8_t> file = WriteS3m(song);
  const ReadBack r = Read(file);
  ASSERT_EQ(r.sampleHeaders.size(), 6U);
  for (const size_t header : r.sampleHeaders) {
    ASSERT_LE(header + 80, file.size());
    EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(header + 76),
                          file.begin() + static_cast<std::ptrdiff_t>(header + 80)),
              "SCRS");
    EXPECT_EQ(file[header], 1);
    EXPECT_EQ(file[header + 30], 0);  // not packed
  }
  for (const auto& [index, sixteen] : {std::pair{size_t{4}, true}, std::pair{size_t{5}, false}}) {
    const size_t header = r.sampleHeaders[index];
    // Length and loop bounds count samples and not bytes, so both copies store the same 5, 1 and
    // 4.
    EXPECT_EQ(format::ReadU32(file, header + 16), 5U);
    EXPECT_EQ(format::ReadU32(file, header + 20), 1U);
    EXPECT_EQ(format::ReadU32(file, header + 24), 4U);
    EXPECT_EQ(file[header + 28], 40);
    // The flags are 1 for a loop and 4 for 16-bit data.
    EXPECT_EQ(file[header + 31], sixteen ? 5 : 1);
    EXPECT_EQ(format::ReadU32(file, header + 32), 22050U);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[header + 48])), "probe");
    // The data pointer has 24 bits: byte 13 holds the top eight and the word at 14 the rest, again
    // in units of 16 bytes.
    const size_t data = ((size_t{file[header + 13]} << 16) | format::ReadU16(file, header + 14)) * 16;
    ASSERT_LE(data + 10, file.size());
    if (sixteen) {
      // Samples are stored unsigned, with 0x8000 added to each: -256 becomes 0x7F00 and -32768
      // becomes 0.
      EXPECT_EQ(format::ReadU16(file, data), 0x8000);
      EXPECT_EQ(format::ReadU16(file, data + 2), 0x8100);
      EXPECT_EQ(format::ReadU16(file, data + 4), 0x7F00);
      EXPECT_EQ(format::ReadU16(file, data + 6), 0xFFFF);
      EXPECT_EQ(format::ReadU16(file, data + 8), 0x0000);
    } else {
      // 8-bit data keeps the top byte of the same unsigned value, so 256 goes from 0x8100 to 0x81.
      EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(data),
                                     file.begin() + static_cast<std::ptrdiff_t>(data + 5)),
                (std::vector<uint8_t>{0x80, 0x81, 0x7F, 0xFF, 0x00}));
    }
  }
}

TEST(S3mWriter, PatternsUnpackToTheirCells) {
  Song song = testing::ExampleSong();
  Pattern odd(song.channels);
  odd.At(0, 0) = Cell{Note(0, 0), 1, 0, Effect::kNone, 0};  // lowest note, volume 0
  odd.At(1, 1) = Cell{kNoteCut, 0, kNoVolume, Effect::kNone, 0};
  odd.At(2, 2) = Cell{kNoNote, 3, kNoVolume, Effect::kNone, 0};  // instrument alone
  odd.At(3, 3) = Cell{kNoNote, 0, 64, Effect::kNone, 0};         // volume alone
  odd.At(4, 0) = Cell{kNoNote, 0, kNoVolume, Effect::kPanning, 0x80};
  odd.At(63, 3) = Cell{Note(9, 11), 4, 12, Effect::kSpecial, 0xC3};  // everything, last row
  for (int channel = 0; channel < song.channels; ++channel) {
    odd.At(32, channel) = Cell{Note(5, channel), 2, 32, Effect::kVolumeSlide, 0x0F};  // a full row
  }
  // No order names the two added patterns, but they must be written all the same.
  song.patterns.push_back(odd);
  song.patterns.push_back(Pattern(song.channels));  // empty: 64 row ends
  const std::vector<uint8_t> file = WriteS3m(song);
  const ReadBack r = Read(file);
  ASSERT_EQ(r.patterns.size(), song.patterns.size());
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    EXPECT_EQ(r.patterns[p] % 16, 0U);
    uint16_t length = 0;
    ExpectSameCells(Unpack(file, r.patterns[p], song.channels, length), song.patterns[p]);
  }
  uint16_t emptyLength = 0;
  (void)Unpack(file, r.patterns.back(), song.channels, emptyLength);
  // An empty pattern is the length word and one zero byte for each row, 66 bytes in all.
  EXPECT_EQ(emptyLength, 2 + 64);
}

TEST(S3mWriter, RejectsWhatTheFormatCannotHold) {
  // A note byte holds the octave in its upper four bits and the semitone in the lower, so 0x4C is
  // semitone 12 of octave 4 and 0xA0 is octave 10. The example song has patterns 0 and 1, which
  // makes 2 the first order without a target.
  const std::vector<std::pair<std::string, std::function<void(Song&)>>> cases = {
      {"no channels", [](Song& s) { s.channels = 0; }},
      {"17 channels", [](Song& s) { s.channels = 17; }},
      {"no orders", [](Song& s) { s.orders.clear(); }},
      {"255 orders", [](Song& s) { s.orders.assign(255, 0); }},
      {"order names no pattern", [](Song& s) { s.orders.push_back(2); }},
      {"no patterns",
       [](Song& s) {
         s.patterns.clear();
         s.orders.clear();
       }},
      {"100 samples", [](Song& s) { s.samples.resize(100); }},
      {"pattern of other width", [](Song& s) { s.patterns.push_back(Pattern(3)); }},
      {"semitone 12", [](Song& s) { s.patterns[0].At(5, 0).note = 0x4C; }},
      {"octave 10", [](Song& s) { s.patterns[0].At(5, 0).note = 0xA0; }},
      {"instrument 5 of 4", [](Song& s) { s.patterns[0].At(5, 0).instrument = 5; }},
      {"volume 65", [](Song& s) { s.patterns[0].At(5, 0).volume = 65; }},
      {"effect 25", [](Song& s) { s.patterns[0].At(5, 0).effect = static_cast<Effect>(25); }},
      {"loop past the end",
       [](Song& s) { s.samples[0].loopEnd = static_cast<uint32_t>(s.samples[0].data.size() + 1); }},
      {"empty loop", [](Song& s) { s.samples[0].loopBegin = s.samples[0].loopEnd; }},
      {"sample volume 65", [](Song& s) { s.samples[0].volume = 65; }},
      {"speed 0", [](Song& s) { s.initialSpeed = 0; }},
      {"tempo 31", [](Song& s) { s.initialTempo = 31; }},
      {"pan 16",
       [](Song& s) {
         // A pan position has four bits, so 15 is the highest.
         s.pan = {0, 0, 0, 16};
       }},
      {"pan for 3 of 4 channels",
       [](Song& s) {
         s.pan = {0, 0, 0};
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // Each case gets a fresh example song, so no change carries over to the next.
    Song song = testing::ExampleSong();
    change(song);
    EXPECT_THROW((void)WriteS3m(song), std::invalid_argument);
  }
}

TEST(S3mWriter, PatternCellsAreBounded) {
  Pattern pattern(4);
  EXPECT_NO_THROW((void)pattern.At(63, 3));
  // Each pair is one step outside a single edge: rows run from 0 to 63 and, in this pattern,
  // channels from 0 to 3.
  for (const auto& [row, channel] : {std::pair{64, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, -1}}) {
    EXPECT_THROW((void)pattern.At(row, channel), std::out_of_range) << row << ", " << channel;
  }
}

TEST(S3mWriter, Synthesis) {
  const std::vector<int16_t> square = Waveform(Wave::kSquare, 8, 3, 1000);
  ASSERT_EQ(square.size(), 24U);
  // A period of 8 starts with its high half, so sample 4 is the first low one.
  EXPECT_EQ(square[0], 1000);
  EXPECT_EQ(square[4], -1000);
  const std::vector<int16_t> triangle = Waveform(Wave::kTriangle, 8, 1, 32767);
  // Full amplitude must reach both peaks without wrapping round. The low peak is -32767, not the
  // -32768 that 16 bits would allow.
  EXPECT_EQ(*std::max_element(triangle.begin(), triangle.end()), 32767);
  EXPECT_EQ(*std::min_element(triangle.begin(), triangle.end()), -32767);
  // The third argument is the seed: the same one repeats the noise exactly.
  EXPECT_EQ(Noise(100, 5000, 3), Noise(100, 5000, 3));
  EXPECT_NE(Noise(100, 5000, 3), Noise(100, 5000, 4));
  for (const int16_t v : Noise(1000, 5000, 9)) {
    EXPECT_LE(std::abs(v), 5000);
  }
  const std::vector<int16_t> kick = Sweep(20, 80, 500, 20000);
  EXPECT_EQ(kick.size(), 500U);
  const Sample looped = LoopedWave("w", Wave::kSine, 16, 100, true, 8363);
  EXPECT_TRUE(looped.looped);
  // The loop covers all the data, with loopEnd one past the last sample. The length is a whole
  // number of 16-sample periods, so the wave joins up where it repeats.
  EXPECT_EQ(looped.loopBegin, 0U);
  EXPECT_EQ(looped.loopEnd, looped.data.size());
  EXPECT_EQ(looped.data.size() % 16, 0U);
}

}  // namespace
}  // namespace dovrel::authoring::s3m
