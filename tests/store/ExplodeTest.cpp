// Our decoder against hand-checked streams, the call-back contract and
// damaged input.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "format/ImplodeCodes.h"
#include "store/Explode.h"

namespace dovrel::store {
namespace {

using Bytes = std::vector<uint8_t>;

// What one Explode call did, as seen from its call-backs.
struct Outcome {
  ExplodeStatus status = ExplodeStatus::kOk;
  Bytes output;
  std::vector<size_t> pieces;    // sizes of the write calls
  std::vector<size_t> requests;  // sizes asked by the read calls
  size_t readsAfterEnd = 0;      // read calls after one returned 0
};

// Feeds `stream` in reads of at most `chunk` bytes.
Outcome Decode(const Bytes& stream, size_t chunk = 2048) {
  Outcome run;
  size_t at = 0;
  bool ended = false;
  std::vector<uint8_t> work(kExplodeWorkAreaSize + 64, 0xA5);
  auto read = [&](std::span<uint8_t> buffer) {
    run.requests.push_back(buffer.size());
    if (ended) {
      ++run.readsAfterEnd;
    }
    const size_t n = std::min({buffer.size(), chunk, stream.size() - at});
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
    at += n;
    ended = n == 0;
    return static_cast<uint16_t>(n);
  };
  auto write = [&](std::span<const uint8_t> piece) {
    run.pieces.push_back(piece.size());
    run.output.insert(run.output.end(), piece.begin(), piece.end());
  };
  run.status =
      Explode(read, write, std::span<uint8_t, kExplodeWorkAreaSize>(work.data(), kExplodeWorkAreaSize));
  for (size_t i = kExplodeWorkAreaSize; i < work.size(); ++i) {
    EXPECT_EQ(work[i], 0xA5) << "wrote past the work area at " << i;
  }
  return run;
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Builds streams bit by bit, least significant bit of each byte first.
class StreamBuilder {
 public:
  StreamBuilder(uint8_t coding, uint8_t dictionaryBits) : bytes_{coding, dictionaryBits} {}
  // Raw field, least significant bit first.
  StreamBuilder& Raw(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      Bit((value >> i) & 1);
    }
    return *this;
  }
  // Code as written in the tables: leftmost bit first.
  StreamBuilder& Code(const char* bits) {
    for (const char* c = bits; *c != 0; ++c) {
      Bit(*c == '1' ? 1 : 0);
    }
    return *this;
  }
  // A literal in the stream's coding.
  StreamBuilder& Literal(uint8_t byte) {
    Raw(0, 1);
    if (bytes_[0] == 0) {
      return Raw(byte, 8);
    }
    return Raw(format::implode::kAsciiWire[byte], format::implode::kAsciiCodeBits[byte]);
  }
  StreamBuilder& End() { return Raw(1, 1).Code("0000000").Raw(0xFF, 8); }
  // A match of 2 to 518 bytes, `distance` back (within the dictionary).
  StreamBuilder& Match(size_t length, size_t distance) {
    namespace implode = format::implode;
    const auto symbol = implode::kLengthSymbol[length];
    Raw(1, 1)
        .Raw(implode::kLengthWire[symbol], implode::kLengthCodeBits[symbol])
        .Raw(static_cast<uint32_t>(length - implode::kLengthBase[symbol]), implode::kLengthExtraBits[symbol]);
    const uint32_t lowBits = length == 2 ? 2 : bytes_[1];
    const auto high = static_cast<uint32_t>((distance - 1) >> lowBits);
    return Raw(implode::kDistanceWire[high], implode::kDistanceCodeBits[high])
        .Raw(static_cast<uint32_t>(distance - 1) & ((1u << lowBits) - 1), lowBits);
  }
  Bytes Finish() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | (bit << used_));
    ++used_;
  }
  Bytes bytes_;
  uint32_t used_ = 8;
};

// A stream and the output it must give, built side by side.
struct Script {
  Script(uint8_t coding, uint8_t dictionaryBits) : builder(coding, dictionaryBits) {}
  void Literal(uint8_t byte) {
    builder.Literal(byte);
    expected.push_back(byte);
  }
  void Match(size_t length, size_t distance) {
    builder.Match(length, distance);
    for (size_t i = 0; i < length; ++i) {
      expected.push_back(expected[expected.size() - distance]);
    }
  }
  StreamBuilder builder;
  Bytes expected;
};

// The script's stream gives its output through the window, in reads of any
// size, and into a flat buffer.
void ExpectOutputEverywhere(Script& script, const std::string& name) {
  const Bytes stream = script.builder.End().Finish();
  const Bytes& expected = script.expected;
  for (const size_t chunk : {size_t{2048}, size_t{7}}) {
    const Outcome run = Decode(stream, chunk);
    EXPECT_EQ(run.status, ExplodeStatus::kOk) << name;
    EXPECT_TRUE(run.output == expected) << name << ", reads of " << chunk;
  }
  Bytes flat(expected.size() + kExplodeIntoMargin, 0);
  const ExplodeIntoResult into = ExplodeInto(stream, flat);
  EXPECT_EQ(into.status, ExplodeStatus::kOk) << name;
  ASSERT_EQ(into.produced, expected.size()) << name;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), flat.begin())) << name;
}

TEST(Explode, ReferenceStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string expected;
  };
  const Case cases[] = {
      {"binary literals and an overlapping match",
       {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f},
       "AIAIAIAIAIAIA"},
      {"empty, binary, 4096", {0x00, 0x06, 0x01, 0xFF}, ""},
      {"one ASCII literal, 1024", {0x01, 0x04, 0xE2, 0x80, 0x7F}, "A"},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{2048}, size_t{1}}) {
      const Outcome run = Decode(c.stream, chunk);
      EXPECT_EQ(run.status, ExplodeStatus::kOk) << c.name;
      EXPECT_EQ(Text(run.output), c.expected) << c.name << ", reads of " << chunk;
    }
  }
}

// Hand-made streams for codes the encoder's choices may not reach.
TEST(Explode, HandMadeTokens) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string expected;
  };
  std::string longRun(1 + 518, 'x');
  std::string twoBack = "abab";
  const Case cases[] = {
      // Length 518 (code 0000000, extra 254) at distance 1 (code 11, low bits 0).
      {"longest match repeats one byte",
       StreamBuilder(0, 6)
           .Literal('x')
           .Raw(1, 1)
           .Code("0000000")
           .Raw(254, 8)
           .Code("11")
           .Raw(0, 6)
           .End()
           .Finish(),
       longRun},
      // Length 2 uses 2 low bits: distance 2 is H 0, low 1.
      {"length 2 carries two low bits",
       StreamBuilder(0, 4)
           .Literal('a')
           .Literal('b')
           .Raw(1, 1)
           .Code("101")
           .Code("11")
           .Raw(1, 2)
           .End()
           .Finish(),
       twoBack},
      // Trailing bytes after the end code are never looked at.
      {"bytes after the end code",
       [] {
         Bytes s = StreamBuilder(0, 5).Literal('q').End().Finish();
         s.insert(s.end(), {0xDE, 0xAD, 0xBE, 0xEF});
         return s;
       }(),
       "q"},
  };
  for (const Case& c : cases) {
    const Outcome run = Decode(c.stream);
    EXPECT_EQ(run.status, ExplodeStatus::kOk) << c.name;
    EXPECT_EQ(Text(run.output), c.expected) << c.name;
  }
}

// A distance as large as the dictionary is valid (the largest high part and
// all low bits set) once that much output exists.
TEST(Explode, DistanceOfTheWholeDictionary) {
  for (uint8_t d = 4; d <= 6; ++d) {
    const uint32_t size = format::implode::DictionarySize(d);
    StreamBuilder builder(0, d);
    Bytes expected;
    for (uint32_t i = 0; i < size; ++i) {
      const auto byte = static_cast<uint8_t>(i * 7 + i / 256);
      builder.Literal(byte);
      expected.push_back(byte);
    }
    // Length 3 (code 11), H 63 (code 00000000), low bits all ones.
    builder.Raw(1, 1).Code("11").Code("00000000").Raw((1u << d) - 1, d).End();
    expected.insert(expected.end(), expected.begin(), expected.begin() + 3);
    const Outcome run = Decode(builder.Finish());
    EXPECT_EQ(run.status, ExplodeStatus::kOk) << "D " << int{d};
    EXPECT_EQ(run.output, expected) << "D " << int{d};
  }
}

TEST(Explode, DistanceBeforeTheStartIsCorrupt) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      // Nothing output yet, distance 1.
      {"match first", StreamBuilder(0, 6).Raw(1, 1).Code("11").Code("11").Raw(0, 6).End().Finish()},
      // One byte output, distance 2 (length 2: H 0, low 1).
      {"one byte back too far",
       StreamBuilder(0, 4).Literal('a').Raw(1, 1).Code("101").Code("11").Raw(1, 2).End().Finish()},
      // Three bytes output, distance 4 with D bits.
      {"long distance", StreamBuilder(1, 5)
                            .Raw(0, 1)
                            .Code("100011")
                            .Raw(0, 1)
                            .Code("100011")
                            .Raw(0, 1)
                            .Code("100011")
                            .Raw(1, 1)
                            .Code("11")
                            .Code("11")
                            .Raw(3, 5)
                            .End()
                            .Finish()},
  };
  for (const Case& c : cases) {
    const Outcome run = Decode(c.stream);
    EXPECT_EQ(run.status, ExplodeStatus::kCorrupt) << c.name;
    ASSERT_FALSE(run.pieces.empty()) << c.name << ": the last piece is written also on failure";
  }
}

TEST(Explode, BadHeader) {
  struct Case {
    Bytes stream;
    ExplodeStatus expected;
  };
  const Case cases[] = {
      {{0x02, 0x06, 0x01, 0xFF}, ExplodeStatus::kBadHeader},
      {{0xFF, 0x06, 0x01, 0xFF}, ExplodeStatus::kBadHeader},
      {{0x00, 0x03, 0x01, 0xFF}, ExplodeStatus::kBadHeader},
      {{0x00, 0x07, 0x01, 0xFF}, ExplodeStatus::kBadHeader},
      {{0x01, 0x00, 0x01, 0xFF}, ExplodeStatus::kBadHeader},
      {{0x00, 0xFF, 0x01, 0xFF}, ExplodeStatus::kBadHeader},
      {{0x05}, ExplodeStatus::kBadHeader},
      {{}, ExplodeStatus::kTruncated},
      {{0x00}, ExplodeStatus::kTruncated},
  };
  for (const Case& c : cases) {
    const Outcome run = Decode(c.stream);
    EXPECT_EQ(run.status, c.expected) << "stream of " << c.stream.size() << " bytes";
    EXPECT_EQ(run.pieces, std::vector<size_t>{0}) << "one empty last piece";
  }
}

// Every cut of a valid stream fails cleanly, and what was written is a
// prefix of the real output.
TEST(Explode, TruncatedAtEveryCut) {
  StreamBuilder builder(1, 4);
  std::string expected;
  for (const char c : std::string("the quick brown fox ")) {
    builder.Raw(0, 1);
    const auto byte = static_cast<uint8_t>(c);
    const uint32_t bits = format::implode::kAsciiCodeBits[byte];
    builder.Raw(format::implode::kAsciiWire[byte], bits);
    expected += c;
  }
  // "the quick brown fox " again: length 20 (code 00010, extra 4) at
  // distance 20 (H 1, code 1011, low bits 3).
  builder.Raw(1, 1).Code("00010").Raw(4, 3).Code("1011").Raw(3, 4);
  expected += expected;
  const Bytes stream = builder.End().Finish();
  ASSERT_EQ(Text(Decode(stream).output), expected);
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    for (size_t chunk : {size_t{2048}, size_t{3}}) {
      const Outcome run =
          Decode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)), chunk);
      EXPECT_NE(run.status, ExplodeStatus::kOk) << "cut at " << cut;
      EXPECT_EQ(run.readsAfterEnd, 0u) << "cut at " << cut << ": read again after the end of input";
      EXPECT_EQ(run.pieces.size(), 1u) << "cut at " << cut;
      EXPECT_EQ(Text(run.output), expected.substr(0, run.output.size())) << "cut at " << cut;
    }
  }
}

// The read call-back may return fewer bytes than asked; every request stays
// within 2048 bytes, and a read of 0 ends the input for good.
TEST(Explode, ReadRequests) {
  StreamBuilder builder(0, 6);
  Bytes expected;
  for (uint32_t i = 0; i < 9000; ++i) {
    const auto byte = static_cast<uint8_t>((i * 2654435761u) >> 24);
    builder.Literal(byte);
    expected.push_back(byte);
  }
  const Bytes stream = builder.End().Finish();
  for (size_t chunk : {size_t{1}, size_t{5}, size_t{2047}, size_t{2048}}) {
    const Outcome run = Decode(stream, chunk);
    EXPECT_EQ(run.status, ExplodeStatus::kOk);
    EXPECT_EQ(run.output, expected);
    for (size_t request : run.requests) {
      EXPECT_GT(request, 0u);
      EXPECT_LE(request, 2048u);
    }
  }
}

// Output goes out in 4096-byte pieces and a last piece with the rest, which
// is empty when the size is a multiple of 4096.
TEST(Explode, WritePieces) {
  struct Case {
    size_t size;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {
      {0, {0}},
      {1, {1}},
      {4095, {4095}},
      {4096, {4096, 0}},
      {4097, {4096, 1}},
      {8192, {4096, 4096, 0}},
      {10000, {4096, 4096, 1808}},
  };
  for (const Case& c : cases) {
    // A run of literals, then one long match, so that a match crosses the
    // piece boundary too.
    StreamBuilder builder(0, 6);
    Bytes expected;
    const size_t literals = std::min<size_t>(c.size, 3000);
    for (size_t i = 0; i < literals; ++i) {
      builder.Literal(static_cast<uint8_t>(i % 251));
      expected.push_back(static_cast<uint8_t>(i % 251));
    }
    size_t left = c.size - literals;
    while (left > 0) {
      // Matches of up to 518 at distance 251 repeat the pattern.
      const size_t length = std::min<size_t>(left, 518);
      if (length < 2) {
        builder.Literal(expected[expected.size() - 251]);
        expected.push_back(expected[expected.size() - 251]);
        --left;
        continue;
      }
      builder.Match(length, 251);
      for (size_t i = 0; i < length; ++i) {
        expected.push_back(expected[expected.size() - 251]);
      }
      left -= length;
    }
    const Outcome run = Decode(builder.End().Finish());
    EXPECT_EQ(run.status, ExplodeStatus::kOk) << c.size;
    EXPECT_EQ(run.output, expected) << c.size;
    EXPECT_EQ(run.pieces, c.pieces) << c.size;
  }
}

// Short matches at short distances, where the copy overlaps its source:
// every length up to 20 at every distance up to 20, each after a literal
// that changes the period's content, through the window and into a flat
// buffer alike.
TEST(Explode, ShortMatchesAtShortDistances) {
  for (size_t distance = 1; distance <= 20; ++distance) {
    for (const uint8_t coding : {uint8_t{0}, uint8_t{1}}) {
      StreamBuilder builder(coding, 4);
      Bytes expected;
      auto literal = [&](uint8_t byte) {
        builder.Literal(byte);
        expected.push_back(byte);
      };
      for (size_t i = 0; i < distance; ++i) {
        literal(static_cast<uint8_t>('a' + i));
      }
      for (size_t length = 2; length <= 20; ++length) {
        literal(static_cast<uint8_t>(0x80 + length));
        builder.Match(length, distance);
        for (size_t i = 0; i < length; ++i) {
          expected.push_back(expected[expected.size() - distance]);
        }
      }
      const Bytes stream = builder.End().Finish();
      const Outcome run = Decode(stream);
      EXPECT_EQ(run.status, ExplodeStatus::kOk) << "distance " << distance << ", coding " << int{coding};
      EXPECT_EQ(run.output, expected) << "distance " << distance << ", coding " << int{coding};

      Bytes flat(expected.size() + kExplodeIntoMargin, 0);
      const ExplodeIntoResult into = ExplodeInto(stream, flat);
      EXPECT_EQ(into.status, ExplodeStatus::kOk) << "flat, distance " << distance;
      ASSERT_EQ(into.produced, expected.size()) << "flat, distance " << distance;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), flat.begin()))
          << "flat, distance " << distance;
    }
  }
}

// Output that changes character from piece to piece, so that the decoder
// changes how it takes tokens along the way: stretches where literals and
// short matches alternate at random, then stretches of literal runs and
// long matches. The same output through the window, in reads of any size,
// and into a flat buffer.
TEST(Explode, ChangingMixtures) {
  for (const uint8_t coding : {uint8_t{0}, uint8_t{1}}) {
    for (const uint8_t dictionaryBits : {uint8_t{4}, uint8_t{6}}) {
      Script script(coding, dictionaryBits);
      uint32_t state = 2024u + coding + dictionaryBits;
      auto next = [&](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
      };
      const size_t dictionary = format::implode::DictionarySize(dictionaryBits);
      script.Literal('s');
      for (size_t stretch = 0; stretch < 10; ++stretch) {
        const size_t until = script.expected.size() + 3 * 4096;
        while (script.expected.size() < until) {
          const size_t reach = std::min(script.expected.size(), dictionary);
          if (stretch % 2 == 0) {
            if (next(2) == 0) {
              script.Literal(static_cast<uint8_t>(next(256)));
            } else {
              const size_t length = 2 + next(7);
              script.Match(length,
                           1 + next(static_cast<uint32_t>(std::min<size_t>(reach, length == 2 ? 256 : 64))));
            }
          } else {
            for (uint32_t run = 1 + next(40); run > 0; --run) {
              script.Literal(static_cast<uint8_t>('a' + next(26)));
            }
            script.Match(9 + next(300), 1 + next(static_cast<uint32_t>(reach)));
          }
        }
      }
      ExpectOutputEverywhere(script,
                             "coding " + std::to_string(coding) + ", D " + std::to_string(dictionaryBits));
    }
  }
}

// Matches of the whole dictionary's distance that start at, just before and
// well before the end of a piece, run over it, and reach back into history
// that the window has since moved: every piece end after the first, each
// with its own offset, through the window and into a flat buffer.
TEST(Explode, MatchesOverPieceEnds) {
  constexpr size_t kPiece = 4096;
  const size_t offsets[] = {0, 1, 7, 300, 517};
  for (const uint8_t coding : {uint8_t{0}, uint8_t{1}}) {
    for (const uint8_t dictionaryBits : {uint8_t{4}, uint8_t{5}, uint8_t{6}}) {
      const size_t dictionary = format::implode::DictionarySize(dictionaryBits);
      Script script(coding, dictionaryBits);
      uint32_t state = 77u + coding + dictionaryBits;
      for (size_t end = 2 * kPiece; end <= 11 * kPiece; end += kPiece) {
        while (script.expected.size() < end - offsets[(end / kPiece) % std::size(offsets)]) {
          state = state * 1103515245u + 12345u;
          script.Literal(static_cast<uint8_t>(state >> 24));
        }
        script.Match(format::implode::kMaxLength, dictionary);
        script.Match(3 + (end / kPiece) % 7, dictionary);
        script.Match(2, std::min<size_t>(dictionary, 256));
      }
      ExpectOutputEverywhere(script,
                             "coding " + std::to_string(coding) + ", D " + std::to_string(dictionaryBits));
    }
  }
}

// A stream that only repeats garbage bits must end in failure, never loop
// or overrun: literal flags and long matches of random distances.
TEST(Explode, GarbageEndsCleanly) {
  uint32_t state = 12345;
  for (int trial = 0; trial < 200; ++trial) {
    Bytes stream = {static_cast<uint8_t>(trial % 2), static_cast<uint8_t>(4 + trial % 3)};
    const size_t size = 2 + static_cast<size_t>(trial) * 37;
    while (stream.size() < size) {
      state = state * 1103515245u + 12345u;
      stream.push_back(static_cast<uint8_t>(state >> 16));
    }
    const Outcome run = Decode(stream);
    size_t total = 0;
    for (size_t i = 0; i + 1 < run.pieces.size(); ++i) {
      EXPECT_EQ(run.pieces[i], 4096u);
      total += run.pieces[i];
    }
    EXPECT_EQ(total + run.pieces.back(), run.output.size());
  }
}

}  // namespace
}  // namespace dovrel::store
