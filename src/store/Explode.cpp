#include "store/Explode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "format/ImplodeCodes.h"

namespace dovrel::store {
namespace {

using namespace format::implode;

// The work area, carved into byte arrays (so no object lifetime or alignment
// questions arise):
// - the output window: pieces of 4096 bytes, each written out when it is
//   full, then room for the overshoot of a match that runs past the end of
//   the window and for the slack of a 16-byte-wide copy. Once the last piece
//   is out, it (the history a distance can reach) moves to the start and the
//   pieces after it fill again, so a match's source always lies whole behind
//   it, with no wrap to handle;
// - the input buffer the read call-back fills.
// The decode tables depend on nothing in the stream, so they are built once,
// at compile time, and shared read-only.
constexpr size_t kPiece = 4096;
// Pieces in the window: the history moves, one 4096-byte copy, once every
// two pieces after the first three.
constexpr size_t kWindowPieces = 3;
constexpr size_t kWindowEnd = kWindowPieces * kPiece;
constexpr size_t kWindowSize = kWindowEnd + 1024;
constexpr size_t kInputSize = 2048;

constexpr size_t kWindowAt = 0;
constexpr size_t kInputAt = kWindowAt + kWindowSize;
constexpr size_t kWorkAreaUsed = kInputAt + kInputSize;
static_assert(kWorkAreaUsed <= kExplodeWorkAreaSize);
// A match may start at the last byte of the window and overshoot by 15.
static_assert(kWindowEnd - 1 + kMaxLength + 15 <= kWindowSize);
// A distance never reaches past the history that moves.
static_assert(DictionarySize(6) <= kPiece);
static_assert(kWindowPieces >= 2);

// The longest token: flag, length code and extra bits, distance code and low bits.
constexpr uint32_t kLongestToken = 1 + kMaxLengthCodeBits + 8 + kMaxDistanceCodeBits + 6;
static_assert(kLongestToken <= 56);

// Binary literals are taken up to six at a time: 54 bits, within the 56 a
// refill guarantees.
constexpr uint32_t kLiteralBits = 9;
constexpr uint32_t kLiteralBatch = 6;
constexpr uint64_t kBatchEnd = uint64_t{1} << (kLiteralBatch * kLiteralBits);  // stops the count at six
constexpr uint64_t kBatchFlags = [] {
  uint64_t flags = kBatchEnd;
  for (uint32_t i = 0; i < kLiteralBatch; ++i) {
    flags |= uint64_t{1} << (i * kLiteralBits);
  }
  return flags;
}();

// The length table, indexed by the 7 bits after the flag: the base, the
// count of extra bits, and the bits of flag, code and extra together.
constexpr size_t kLengthTableSize = size_t{1} << kMaxLengthCodeBits;
constexpr auto kLengthTable = [] {
  std::array<uint32_t, kLengthTableSize> table{};
  for (size_t symbol = 0; symbol < 16; ++symbol) {
    const uint32_t codeBits = kLengthCodeBits[symbol];
    const uint32_t entry = kLengthBase[symbol] | (static_cast<uint32_t>(kLengthExtraBits[symbol]) << 16) |
                           ((1 + codeBits + kLengthExtraBits[symbol]) << 24);
    for (size_t index = kLengthWire[symbol]; index < kLengthTableSize; index += size_t{1} << codeBits) {
      table[index] = entry;
    }
  }
  return table;
}();

// A table indexed by the next `kWidth` stream bits: the symbol whose wire
// code those bits start with, and the code's length above it.
template <size_t kWidth, size_t N>
constexpr std::array<uint16_t, size_t{1} << kWidth> SymbolTable(const std::array<uint8_t, N>& codeBits,
                                                                const std::array<uint16_t, N>& wire) {
  std::array<uint16_t, size_t{1} << kWidth> table{};
  for (size_t symbol = 0; symbol < N; ++symbol) {
    for (size_t index = wire[symbol]; index < table.size(); index += size_t{1} << codeBits[symbol]) {
      table[index] = static_cast<uint16_t>(symbol | (static_cast<size_t>(codeBits[symbol]) << 8));
    }
  }
  return table;
}
constexpr auto kDistanceTable = SymbolTable<kMaxDistanceCodeBits>(kDistanceCodeBits, kDistanceWire);
constexpr size_t kAsciiTableSize = size_t{1} << kMaxAsciiCodeBits;
// ASCII literals: the byte, and above it the bits of flag and code together.
constexpr auto kAsciiTable = [] {
  auto table = SymbolTable<kMaxAsciiCodeBits>(kAsciiCodeBits, kAsciiWire);
  for (uint16_t& entry : table) {
    entry = static_cast<uint16_t>(entry + (1u << 8));
  }
  return table;
}();

// The match tables, one per dictionary size, indexed by the 12 bits after
// the flag, for the common matches whose length code, extra bits and
// distance code all lie within them: the length (bits 0-9), the distance's
// high part (10-15), the bits of the whole token, flag and low bits of the
// distance included (16-20), the count of low bits (21-23), bit 30 set when
// the length is at most 8 (one short copy), and bit 31 set. An entry without
// bit 31 sends the decoder to the two tables above.
constexpr uint32_t kMatchIndexBits = 12;
constexpr uint32_t kMatchShortAt = 30;
constexpr uint32_t kMatchComplete = uint32_t{1} << 31;
constexpr uint32_t kShortLength = 8;
template <uint32_t kDictionaryBits>
constexpr auto kMatchTable = [] {
  std::array<uint32_t, size_t{1} << kMatchIndexBits> table{};
  for (size_t index = 0; index < table.size(); ++index) {
    const uint32_t lengthEntry = kLengthTable[index & (kLengthTableSize - 1)];
    const uint32_t extraBits = (lengthEntry >> 16) & 0xFF;
    const uint32_t lengthBits = (lengthEntry >> 24) - 1;
    const uint32_t distanceBits = kDistanceTable[(index >> lengthBits) & (kDistanceTable.size() - 1)] >> 8;
    if (lengthBits + distanceBits > kMatchIndexBits) {
      continue;
    }
    const uint32_t extra = static_cast<uint32_t>(index >> (lengthBits - extraBits)) & ((1u << extraBits) - 1);
    const uint32_t length = (lengthEntry & 0xFFFF) + extra;
    const uint32_t high = kDistanceTable[(index >> lengthBits) & (kDistanceTable.size() - 1)] & 0xFF;
    const uint32_t lowBits = length == 2 ? 2 : kDictionaryBits;
    table[index] = length | (high << 10) | ((1 + lengthBits + distanceBits + lowBits) << 16) |
                   (lowBits << 21) | (length <= kShortLength ? 1u << kMatchShortAt : 0) | kMatchComplete;
  }
  return table;
}();
static_assert(kEndLength < 1024);

// Copies a match forwards. Whole 16- or 8-byte steps may write up to 15
// bytes past the match (into bytes not yet output or the slack); each step
// reads only bytes already in place because it is no wider than the distance,
// or, for a short match, because the distance is at least the length (the
// bytes read beyond the match are only written back beyond it).
[[gnu::always_inline]] inline void CopyMatch(uint8_t* to, const uint8_t* from, size_t length,
                                             size_t distance) {
  if (length <= 16 && distance >= length) {
    uint8_t step[16];
    std::memcpy(step, from, 16);
    std::memcpy(to, step, 16);
  } else if (distance >= 16) {
    for (size_t done = 0; done < length; done += 16) {
      std::memcpy(to + done, from + done, 16);
    }
  } else if (distance == 1) {
    std::memset(to, *from, length);
  } else {
    // A short period: the output so far repeats with it, so a step that is
    // a multiple of the distance reads only bytes in place; doubling it up
    // to 8 or more keeps every copy's source and destination apart.
    size_t done = 0;
    size_t step = distance;
    for (; step < 8 && done < length; step *= 2) {
      std::memcpy(to + done, to + done - step, step);
      done += step;
    }
    for (; done < length; done += 8) {
      std::memcpy(to + done, to + done - step, 8);
    }
  }
}

// A match of up to 8 bytes as one 8-byte store, whatever the distance: the
// first `distance` bytes before `to` (all of them from 8 on) repeated by one
// multiplication, the copies side by side so that no carry crosses them. The
// load reaches at most 7 bytes past `to`, into bytes not yet output or the
// slack, whose values the mask drops.
struct ShortPeriod {
  uint64_t mask;
  uint64_t repeat;
};
constexpr auto kShortPeriods = [] {
  // Distance 0 gives no bytes at all.
  std::array<ShortPeriod, kShortLength + 1> periods{};
  for (size_t distance = 1; distance <= kShortLength; ++distance) {
    periods[distance].mask = distance == kShortLength ? ~uint64_t{0} : (uint64_t{1} << (8 * distance)) - 1;
    for (size_t at = 0; at < 8; at += distance) {
      periods[distance].repeat |= uint64_t{1} << (8 * at);
    }
  }
  return periods;
}();

// The ASCII literal whose code follows the flag in bit 0. The 13 bits after
// the flag, times the entry's 2 bytes, are the stream bits 1 to 13 in place:
// one AND gives the byte offset, a shift less on the chain from one literal
// to the next.
[[gnu::always_inline]] inline uint16_t AsciiEntry(uint64_t bits) {
  static_assert(sizeof(kAsciiTable[0]) == 2);
  uint16_t entry;
  std::memcpy(&entry,
              reinterpret_cast<const uint8_t*>(kAsciiTable.data()) +
                  static_cast<size_t>(bits & ((kAsciiTableSize - 1) << 1)),
              2);
  return entry;
}

// The 8 bytes a short match at `distance` writes at `to`.
[[gnu::always_inline]] inline uint64_t ShortBytes(const uint8_t* to, size_t distance) {
  const ShortPeriod& period = kShortPeriods[std::min<size_t>(distance, kShortLength)];
  uint64_t bytes;
  std::memcpy(&bytes, to - distance, 8);
  return (bytes & period.mask) * period.repeat;
}

[[gnu::always_inline]] inline void CopyShort(uint8_t* to, size_t distance) {
  const uint64_t bytes = ShortBytes(to, distance);
  std::memcpy(to, &bytes, 8);
}

// The most bits ShortStep takes: a literal and its flag, or a match within
// the match table and its low bits.
constexpr uint32_t kShortStepBits = std::max<uint32_t>(1 + kMaxAsciiCodeBits, 1 + kMatchIndexBits + 6);

// The share of changes of kind among the tokens taken by kind, in 1/1000,
// smoothed over the pieces (each piece weighs a quarter), above which
// ShortStep takes the tokens. ASCII only: binary literals come six at a
// time, and a branchless choice between a batch and a match lost on every
// corpus item but the dithered gradient.
constexpr uint32_t kMixedAbove = 360;
// Pieces taken by ShortStep before one is taken by kind to count again.
constexpr uint32_t kMixedPieces = 4;

enum class Step : uint8_t { kNext, kEnd, kTruncated, kCorrupt, kFull };

// Decoding straight into a flat output stops before a token once fewer
// bytes than the longest match and a copy's slack are left.
constexpr size_t kFlatMargin = kExplodeIntoMargin;
static_assert(kFlatMargin >= kMaxLength + kExplodeScratch);

// kFlat: the output is one flat buffer and the input one span, instead of
// the window and the call-backs.
template <bool kFlat>
class Decoder {
 public:
  Decoder(const ExplodeRead& read, const ExplodeWrite& write, std::span<uint8_t, kExplodeWorkAreaSize> work)
      : read_(&read), write_(&write), window_(work.data() + kWindowAt), input_(work.data() + kInputAt) {}
  Decoder(std::span<const uint8_t> stream, std::span<uint8_t> out)
      : window_(out.data()),
        input_(nullptr),
        next_(stream.data()),
        end_(stream.data() + stream.size()),
        ended_(true),
        flatStop_(out.size() >= kFlatMargin ? out.size() - kFlatMargin + 1 : 0) {}

  ExplodeStatus Run() {
    const ExplodeStatus status = Decode();
    if constexpr (!kFlat) {
      // The last piece goes out whatever happened, so that the caller sees
      // everything decoded before a failure.
      (*write_)(std::span<const uint8_t>(window_ + flushStart_, pos_ - flushStart_));
    }
    return status;
  }

  [[nodiscard]] size_t Produced() const { return pos_; }
  [[nodiscard]] bool OutOfRoom() const { return outOfRoom_; }

 private:
  // The state the token loop keeps in registers. Locals, not members: the
  // window's byte stores could alias members and force reloads on every token.
  struct Hot {
    uint64_t bits;        // the next stream bit in bit 0
    uint32_t count;       // valid bits in `bits`
    size_t pos;           // where the next output byte goes in the window
    size_t flushAt;       // the end of the piece being filled; flat: the next review or the stop
    const uint8_t* next;  // unread input
    const uint8_t* end;
    uint8_t* work;  // the window and every table, at fixed offsets
    // Taken by kind: since the last review, the tokens and the changes
    // between literal and match among them.
    uint32_t steps;
    uint32_t changes;
    bool mixed;       // take tokens by ShortStep rather than by their kind
    uint32_t pieces;  // taken by ShortStep, since the last count
    uint32_t share;   // the smoothed share of changes, in 1/1000
  };

  ExplodeStatus Decode() {
    RefillSlow();
    if (count_ < 8) {
      return ExplodeStatus::kTruncated;
    }
    const uint32_t coding = static_cast<uint32_t>(bits_ & 0xFF);
    if (coding > 1) {
      return ExplodeStatus::kBadHeader;
    }
    if (count_ < 16) {
      return ExplodeStatus::kTruncated;
    }
    const uint32_t dictionaryBits = static_cast<uint32_t>((bits_ >> 8) & 0xFF);
    if (dictionaryBits < 4 || dictionaryBits > 6) {
      return ExplodeStatus::kBadHeader;
    }
    bits_ >>= 16;
    count_ -= 16;
    switch (dictionaryBits + 3 * coding) {
      case 4:
        return DecodeTokens<false, 4>();
      case 5:
        return DecodeTokens<false, 5>();
      case 6:
        return DecodeTokens<false, 6>();
      case 7:
        return DecodeTokens<true, 4>();
      case 8:
        return DecodeTokens<true, 5>();
      default:
        return DecodeTokens<true, 6>();
    }
  }

  template <bool kAscii, uint32_t kDictionaryBits>
  ExplodeStatus DecodeTokens() {
    Hot hot{bits_, count_, pos_, flushStart_ + kPiece, next_, end_, window_ - kWindowAt, 0, 0, false, 0, 0};
    if constexpr (kFlat) {
      hot.flushAt = std::min(flatStop_, kPiece);
    }
    Step step = Step::kNext;
    while (step == Step::kNext) {
      if constexpr (kAscii) {
        step = hot.mixed ? TokenLoop<kAscii, kDictionaryBits, true>(hot)
                         : TokenLoop<kAscii, kDictionaryBits, false>(hot);
      } else {
        step = TokenLoop<kAscii, kDictionaryBits, false>(hot);
      }
    }
    if (!kFlat && hot.pos >= hot.flushAt) {
      Flush<kAscii>(hot);  // the last token filled the piece
    }
    bits_ = hot.bits;
    count_ = hot.count;
    pos_ = hot.pos;
    next_ = hot.next;
    switch (step) {
      case Step::kEnd:
        return ExplodeStatus::kOk;
      case Step::kCorrupt:
        return ExplodeStatus::kCorrupt;
      case Step::kFull:
        outOfRoom_ = true;
        return ExplodeStatus::kTruncated;
      default:
        return ExplodeStatus::kTruncated;
    }
  }

  // Tokens until the end, a failure or a change of how they are taken (then
  // kNext). One loop for each way, each with its own registers.
  template <bool kAscii, uint32_t kDictionaryBits, bool kMixed>
  [[gnu::noinline]] Step TokenLoop(Hot& state) {
    Hot hot = state;
    Step step = Step::kNext;
    while (step == Step::kNext && hot.mixed == kMixed) {
      if (hot.pos >= hot.flushAt) {
        if constexpr (!kFlat) {
          Flush<kAscii>(hot);
        } else if (hot.pos >= flatStop_) {
          step = Step::kFull;
        } else {
          Review<kAscii>(hot);
          hot.flushAt = std::min(flatStop_, hot.pos + kPiece);
        }
      } else if (hot.end - hot.next >= 8) {
        // Enough input in the buffer for a whole token: no end checks.
        uint64_t word;
        std::memcpy(&word, hot.next, 8);
        hot.bits |= word << hot.count;
        hot.next += (63 - hot.count) >> 3;
        hot.count |= 56;
        // ASCII: a second token from the same refill while the piece is
        // not full, so that the refill's load is off the chain from one
        // token to the next. (Binary literals come six at a time and want
        // a full buffer.)
        if constexpr (kMixed) {
          if (!ShortStep<kDictionaryBits>(hot)) {
            step = DecodeOne<kAscii, kDictionaryBits, false>(hot);
          } else if (hot.pos < hot.flushAt) {
            static_assert(56 - kShortStepBits >= kLongestToken);
            if (!ShortStep<kDictionaryBits>(hot)) {
              step = DecodeOne<kAscii, kDictionaryBits, false>(hot);
            }
          }
        } else {
          step = DecodeOne<kAscii, kDictionaryBits, false>(hot);
          if (kAscii && step == Step::kNext && hot.count >= kLongestToken && hot.pos < hot.flushAt) {
            step = DecodeOne<kAscii, kDictionaryBits, false>(hot);
          }
        }
      } else {
        bits_ = hot.bits;
        count_ = hot.count;
        next_ = hot.next;
        RefillSlow();
        hot.bits = bits_;
        hot.count = count_;
        hot.next = next_;
        hot.end = end_;
        step = DecodeOne<kAscii, kDictionaryBits, true>(hot);
      }
    }
    state = hot;
    return step;
  }

  // The common ASCII token without a branch on its kind: a literal, or a
  // match of up to 8 bytes whose codes lie within the match table and whose
  // source lies behind it in the window. Both readings of the bits are worked
  // out and one is kept, for streams where literals and matches follow each
  // other with no pattern a branch could learn. Needs at least
  // kShortStepBits in the bit buffer; false (nothing taken) for any other
  // token.
  template <uint32_t kDictionaryBits>
  [[gnu::always_inline]] bool ShortStep(Hot& hot) {
    const uint64_t bits = hot.bits;
    const uint32_t matchEntry =
        kMatchTable<kDictionaryBits>[static_cast<size_t>((bits >> 1) & ((1u << kMatchIndexBits) - 1))];
    const uint64_t isMatch = bits & 1;
    if ((isMatch & ~(matchEntry >> kMatchShortAt)) != 0) {
      return false;
    }
    const uint32_t matchUsed = (matchEntry >> 16) & 0x1F;
    const uint32_t lowBits = (matchEntry >> 21) & 0x7;
    const size_t matchDistance =
        static_cast<size_t>((((matchEntry >> 10) & 0x3F) << lowBits) +
                            ((bits >> (matchUsed - lowBits)) & ((1u << lowBits) - 1)) + 1);
    // All ones for a match, zero for literals: selections by mask, as the
    // compiler would otherwise branch on the kind after all.
    const uint64_t matchMask = uint64_t{0} - isMatch;
    const size_t distance = matchDistance & matchMask;
    if (distance > hot.pos) {
      return false;  // before the first byte of output: DecodeOne reports it
    }
    uint8_t* const to = hot.work + kWindowAt + hot.pos;
    uint64_t bytes = ShortBytes(to, distance);

    const uint16_t literal = AsciiEntry(bits);
    const size_t length = ((matchEntry & 0x3FF) & matchMask) | (1 & ~matchMask);
    const auto used = static_cast<uint32_t>((matchUsed & matchMask) | ((literal >> 8) & ~matchMask));
    bytes = (bytes & matchMask) | ((literal & 0xFFu) & ~matchMask);
    std::memcpy(to, &bytes, 8);
    hot.pos += length;
    hot.bits >>= used;
    hot.count -= used;
    return true;
  }

  // One token, or up to six binary literals. Unchecked, the bit buffer holds
  // at least 56 bits; checked, it may hold fewer, and a token that does not
  // fit is the end of the input. Bits above `count` are zero or the input's
  // next bits, so reading them is harmless as long as nothing is acted on.
  template <bool kAscii, uint32_t kDictionaryBits, bool kChecked>
  [[gnu::always_inline]] Step DecodeOne(Hot& hot) {
    const uint64_t bits = hot.bits;
    if ((bits & 1) == 0) {
      if constexpr (!kAscii && !kChecked) {
        // Every literal up to the first match flag among the next six
        // tokens: eight bytes stored whatever the count, the bytes past it
        // are overwritten by the output that follows.
        const uint32_t taken =
            static_cast<uint32_t>(std::countr_zero((bits | kBatchEnd) & kBatchFlags)) * 57 >> 9;
        uint64_t bytes = 0;
        for (uint32_t i = 0; i < kLiteralBatch; ++i) {
          bytes |= ((bits >> (i * kLiteralBits + 1)) & 0xFF) << (8 * i);
        }
        std::memcpy(hot.work + kWindowAt + hot.pos, &bytes, 8);
        hot.pos += taken;
        hot.bits >>= taken * kLiteralBits;
        hot.count -= taken * kLiteralBits;
        return Step::kNext;
      }
      uint32_t used;
      uint8_t literal;
      if constexpr (kAscii) {
        const uint16_t entry = AsciiEntry(bits);
        literal = static_cast<uint8_t>(entry);
        used = entry >> 8;
      } else {
        literal = static_cast<uint8_t>(bits >> 1);
        used = kLiteralBits;
      }
      if (kChecked && used > hot.count) {
        return Step::kTruncated;
      }
      hot.bits >>= used;
      hot.count -= used;
      hot.work[kWindowAt + hot.pos++] = literal;
      Count<kAscii>(hot, 0);
      return Step::kNext;
    }

    size_t length;
    size_t distance;
    uint32_t used;
    const uint32_t matchEntry =
        kMatchTable<kDictionaryBits>[static_cast<size_t>((bits >> 1) & ((1u << kMatchIndexBits) - 1))];
    if ((matchEntry & kMatchComplete) != 0) {
      // The whole token's width straight from the table, so the next token
      // need not wait for the distance.
      used = (matchEntry >> 16) & 0x1F;
      const uint32_t lowBits = (matchEntry >> 21) & 0x7;
      length = matchEntry & 0x3FF;
      distance = static_cast<size_t>((((matchEntry >> 10) & 0x3F) << lowBits) +
                                     ((bits >> (used - lowBits)) & ((1u << lowBits) - 1)) + 1);
    } else {
      const uint32_t lengthEntry = kLengthTable[static_cast<size_t>((bits >> 1) & (kLengthTableSize - 1))];
      const uint32_t extraBits = (lengthEntry >> 16) & 0xFF;
      used = lengthEntry >> 24;
      length = (lengthEntry & 0xFFFF) +
               static_cast<size_t>((bits >> (used - extraBits)) & ((uint64_t{1} << extraBits) - 1));
      if (length == kEndLength) {
        if (kChecked && used > hot.count) {
          return Step::kTruncated;
        }
        hot.bits >>= used;
        hot.count -= used;
        return Step::kEnd;
      }
      const uint32_t distanceEntry =
          kDistanceTable[static_cast<size_t>((bits >> used) & (kDistanceTable.size() - 1))];
      used += distanceEntry >> 8;
      const uint32_t lowBits = length == 2 ? 2 : kDictionaryBits;
      distance = static_cast<size_t>(((distanceEntry & 0xFF) << lowBits) +
                                     ((bits >> used) & ((1u << lowBits) - 1)) + 1);
      used += lowBits;
    }
    if (kChecked && used > hot.count) {
      return Step::kTruncated;
    }
    hot.bits >>= used;
    hot.count -= used;

    uint8_t* const window = hot.work + kWindowAt;
    uint8_t* const to = window + hot.pos;
    // Once the history has moved, `pos` is at least a piece, beyond any
    // distance.
    if (distance > hot.pos) {
      return Step::kCorrupt;  // reaches before the first byte of output
    }
    if (length <= 8) {
      CopyShort(to, distance);
    } else {
      CopyMatch(to, to - distance, length, distance);
    }
    hot.pos += length;
    Count<kAscii>(hot, 1);
    return Step::kNext;
  }

  // After a token of the kind given (1 for a match), with the next token's
  // flag in bit 0.
  template <bool kAscii>
  [[gnu::always_inline]] static void Count(Hot& hot, uint64_t wasMatch) {
    if constexpr (!kAscii) {
      return;  // binary streams are always taken by kind
    }
    hot.changes += static_cast<uint32_t>((hot.bits ^ wasMatch) & 1);
    ++hot.steps;
  }

  // Chooses how the next piece is decoded. Where literals and matches
  // alternate at random, a branch on the kind is mispredicted at nearly
  // every change and ShortStep, which has none, is faster; elsewhere the
  // branch is learnt and the plain decoder, with the shorter chain from one
  // token to the next, is. ShortStep does not count (that would lengthen
  // it), so after a run of pieces one is taken by kind again to count.
  template <bool kAscii>
  static void Review(Hot& hot) {
    if (hot.mixed) {
      hot.mixed = ++hot.pieces < kMixedPieces;
    } else if (hot.steps != 0) {
      const uint32_t share = hot.changes * 1000 / hot.steps;
      hot.share = hot.share == 0 ? share : (3 * hot.share + share) / 4;
      hot.mixed = kAscii && hot.share > kMixedAbove;
      hot.pieces = 0;
    }
    hot.changes = 0;
    hot.steps = 0;
  }

  // Writes the piece being filled, once full; at the end of the window,
  // moves that piece and the overshoot to its start. Checked before each
  // token (or pair of ASCII tokens, the second only while the piece is not
  // full), so at most one token has run past the piece.
  template <bool kAscii>
  void Flush(Hot& hot) {
    uint8_t* const window = hot.work + kWindowAt;
    (*write_)(std::span<const uint8_t>(window + flushStart_, kPiece));
    Review<kAscii>(hot);
    if (flushStart_ + kPiece < kWindowEnd) {
      flushStart_ += kPiece;
      hot.flushAt = flushStart_ + kPiece;
      return;
    }
    std::memmove(window, window + flushStart_, hot.pos - flushStart_);
    hot.pos -= flushStart_;
    flushStart_ = kPiece;
    hot.flushAt = 2 * kPiece;
  }

  // Tops the bit buffer up byte by byte, asking for more input when the
  // buffer is used up; stops early only at the end of the input.
  void RefillSlow() {
    while (count_ <= 56) {
      if (next_ == end_) {
        if (ended_) {
          return;
        }
        if constexpr (kFlat) {
          ended_ = true;
          return;
        }
        const size_t got = std::min<size_t>((*read_)(std::span<uint8_t>(input_, kInputSize)), kInputSize);
        if (got == 0) {
          ended_ = true;
          return;
        }
        next_ = input_;
        end_ = input_ + got;
      }
      bits_ |= static_cast<uint64_t>(*next_++) << count_;
      count_ += 8;
    }
  }

  const ExplodeRead* read_ = nullptr;
  const ExplodeWrite* write_ = nullptr;
  uint8_t* const window_;  // or the flat output
  uint8_t* const input_;

  const uint8_t* next_ = nullptr;  // unread input, within what `read_` supplied
  const uint8_t* end_ = nullptr;
  bool ended_ = false;
  size_t flatStop_ = 0;  // flat: no token starts at or past this
  bool outOfRoom_ = false;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
  size_t pos_ = 0;
  size_t flushStart_ = 0;  // the piece being filled
};

}  // namespace

ExplodeStatus Explode(const ExplodeRead& read, const ExplodeWrite& write,
                      std::span<uint8_t, kExplodeWorkAreaSize> workArea) {
  Decoder<false> decoder(read, write, workArea);
  return decoder.Run();
}

ExplodeIntoResult ExplodeInto(std::span<const uint8_t> stream, std::span<uint8_t> out) {
  Decoder<true> decoder(stream, out);
  const ExplodeStatus status = decoder.Run();
  return {status, decoder.Produced(), decoder.OutOfRoom()};
}

}  // namespace dovrel::store
