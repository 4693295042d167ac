#include "store/Explode.h"

#include <algorithm>
#include <cstring>

#include "codec/ImplodeCodes.h"

namespace dovrel::store {
namespace {

using namespace codec::implode;

// The work area, carved into byte arrays (so no object lifetime or alignment
// questions arise):
// - the output window: 4096 bytes of history, then up to 4096 new bytes, then
//   room for one longest match started just before the flush point, plus the
//   slack of an 8-byte-wide copy;
// - the input buffer the read call-back fills;
// - the decode tables, indexed by the next bits of the stream.
constexpr size_t kHistory = 4096;
constexpr size_t kPiece = 4096;
constexpr size_t kFlushAt = kHistory + kPiece;
constexpr size_t kWindowSize = kFlushAt + 1024;
constexpr size_t kInputSize = 2048;
constexpr size_t kLengthTableSize = size_t{1} << kMaxLengthCodeBits;
constexpr size_t kDistanceTableSize = size_t{1} << kMaxDistanceCodeBits;
constexpr size_t kAsciiTableSize = size_t{1} << kMaxAsciiCodeBits;

constexpr size_t kWindowAt = 0;
constexpr size_t kInputAt = kWindowAt + kWindowSize;
constexpr size_t kLengthTableAt = kInputAt + kInputSize;
constexpr size_t kDistanceSymbolAt = kLengthTableAt + kLengthTableSize;
constexpr size_t kDistanceBitsAt = kDistanceSymbolAt + kDistanceTableSize;
constexpr size_t kAsciiSymbolAt = kDistanceBitsAt + kDistanceTableSize;
constexpr size_t kAsciiBitsAt = kAsciiSymbolAt + kAsciiTableSize;
constexpr size_t kWorkAreaUsed = kAsciiBitsAt + kAsciiTableSize;
static_assert(kWorkAreaUsed <= kExplodeWorkAreaSize);
static_assert(kFlushAt - 1 + kMaxLength + 8 <= kWindowSize);

// The longest token: flag, length code and extra bits, distance code and low bits.
constexpr uint32_t kLongestToken = 1 + kMaxLengthCodeBits + 8 + kMaxDistanceCodeBits + 6;
static_assert(kLongestToken <= 32);

// Fills a table indexed by the next `width` stream bits with the symbol
// whose wire code those bits start with.
template <size_t N>
void FillDecodeTable(uint8_t* symbols, uint8_t* bits, const std::array<uint8_t, N>& codeBits,
                     const std::array<uint16_t, N>& wire, uint32_t width) {
  for (size_t symbol = 0; symbol < N; ++symbol) {
    for (size_t index = wire[symbol]; index < (size_t{1} << width); index += size_t{1} << codeBits[symbol]) {
      symbols[index] = static_cast<uint8_t>(symbol);
      bits[index] = codeBits[symbol];
    }
  }
}

class Decoder {
 public:
  Decoder(const ExplodeRead& read, const ExplodeWrite& write, std::span<uint8_t, kExplodeWorkAreaSize> work)
      : read_(read),
        write_(write),
        window_(work.data() + kWindowAt),
        input_(work.data() + kInputAt),
        lengthTable_(work.data() + kLengthTableAt),
        distanceSymbol_(work.data() + kDistanceSymbolAt),
        distanceBits_(work.data() + kDistanceBitsAt),
        asciiSymbol_(work.data() + kAsciiSymbolAt),
        asciiBits_(work.data() + kAsciiBitsAt) {}

  ExplodeStatus Run() {
    const ExplodeStatus status = Decode();
    // The last piece goes out whatever happened, so that the caller sees
    // everything decoded before a failure.
    write_(std::span<const uint8_t>(window_ + kHistory, pos_ - kHistory));
    return status;
  }

 private:
  ExplodeStatus Decode() {
    Refill();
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
    Consume(16);
    BuildTables(coding == 1);
    return coding == 1 ? DecodeTokens<true>(dictionaryBits) : DecodeTokens<false>(dictionaryBits);
  }

  void BuildTables(bool ascii) {
    for (size_t symbol = 0; symbol < 16; ++symbol) {
      const uint32_t codeBits = kLengthCodeBits[symbol];
      for (size_t index = kLengthWire[symbol]; index < kLengthTableSize; index += size_t{1} << codeBits) {
        lengthTable_[index] = static_cast<uint8_t>(symbol | (codeBits << 4));
      }
    }
    FillDecodeTable(distanceSymbol_, distanceBits_, kDistanceCodeBits, kDistanceWire, kMaxDistanceCodeBits);
    if (ascii) {
      FillDecodeTable(asciiSymbol_, asciiBits_, kAsciiCodeBits, kAsciiWire, kMaxAsciiCodeBits);
    }
  }

  template <bool kAscii>
  ExplodeStatus DecodeTokens(uint32_t dictionaryBits) {
    // Hot state in locals so that it stays in registers.
    uint64_t bits = bits_;
    uint32_t count = count_;
    size_t pos = pos_;
    size_t validFrom = kHistory;  // window bytes before this hold no output yet
    uint8_t* const window = window_;
    const uint64_t dictionaryMask = (uint64_t{1} << dictionaryBits) - 1;

    auto save = [&] {
      bits_ = bits;
      count_ = count;
      pos_ = pos;
    };
    auto flushIfFull = [&] {
      if (pos >= kFlushAt) {
        write_(std::span<const uint8_t>(window + kHistory, kPiece));
        std::memmove(window, window + kPiece, pos - kPiece);
        pos -= kPiece;
        validFrom = validFrom > kPiece ? validFrom - kPiece : 0;
      }
    };

    for (;;) {
      if (count < kLongestToken) {
        if (end_ - next_ >= 8) {
          uint64_t word;
          std::memcpy(&word, next_, 8);
          bits |= word << count;
          next_ += (63 - count) >> 3;
          count |= 56;
        } else {
          bits_ = bits;
          count_ = count;
          RefillSlow();
          bits = bits_;
          count = count_;
        }
      }

      if ((bits & 1) == 0) {
        uint32_t used;
        uint8_t literal;
        if constexpr (kAscii) {
          const size_t index = static_cast<size_t>((bits >> 1) & (kAsciiTableSize - 1));
          literal = asciiSymbol_[index];
          used = 1u + asciiBits_[index];
        } else {
          literal = static_cast<uint8_t>(bits >> 1);
          used = 9;
        }
        if (used > count) {
          save();
          return ExplodeStatus::kTruncated;
        }
        bits >>= used;
        count -= used;
        window[pos++] = literal;
        flushIfFull();
        continue;
      }

      const uint32_t lengthEntry = lengthTable_[(bits >> 1) & (kLengthTableSize - 1)];
      const uint32_t symbol = lengthEntry & 15;
      uint32_t used = 1 + (lengthEntry >> 4);
      const uint32_t extraBits = kLengthExtraBits[symbol];
      const uint32_t length =
          kLengthBase[symbol] + static_cast<uint32_t>((bits >> used) & ((uint64_t{1} << extraBits) - 1));
      used += extraBits;
      if (length == kEndLength) {
        if (used > count) {
          save();
          return ExplodeStatus::kTruncated;
        }
        bits >>= used;
        count -= used;
        save();
        return ExplodeStatus::kOk;
      }
      const size_t distanceIndex = static_cast<size_t>((bits >> used) & (kDistanceTableSize - 1));
      const uint64_t high = distanceSymbol_[distanceIndex];
      used += distanceBits_[distanceIndex];
      const uint32_t lowBits = length == 2 ? 2 : dictionaryBits;
      const uint64_t lowMask = length == 2 ? 3 : dictionaryMask;
      const size_t distance = static_cast<size_t>((high << lowBits) + ((bits >> used) & lowMask) + 1);
      used += lowBits;
      if (used > count) {
        save();
        return ExplodeStatus::kTruncated;
      }
      bits >>= used;
      count -= used;
      if (distance > pos - validFrom) {
        save();
        return ExplodeStatus::kCorrupt;
      }

      uint8_t* to = window + pos;
      const uint8_t* from = to - distance;
      if (distance >= 8) {
        // Each 8-byte step reads only bytes already in place; the last one
        // may run up to 7 bytes past the match, into the window's slack.
        for (uint32_t done = 0; done < length; done += 8) {
          std::memcpy(to + done, from + done, 8);
        }
      } else if (distance == 1) {
        std::memset(to, *from, length);
      } else {
        for (uint32_t done = 0; done < length; ++done) {
          to[done] = from[done];
        }
      }
      pos += length;
      flushIfFull();
    }
  }

  // Tops the bit buffer up byte by byte, asking for more input when the
  // buffer is used up; stops early only at the end of the input.
  void RefillSlow() {
    while (count_ <= 56) {
      if (next_ == end_) {
        if (ended_) {
          return;
        }
        const size_t got = std::min<size_t>(read_(std::span<uint8_t>(input_, kInputSize)), kInputSize);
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
  void Refill() { RefillSlow(); }

  void Consume(uint32_t used) {
    bits_ >>= used;
    count_ -= used;
  }

  const ExplodeRead& read_;
  const ExplodeWrite& write_;
  uint8_t* const window_;
  uint8_t* const input_;
  uint8_t* const lengthTable_;
  uint8_t* const distanceSymbol_;
  uint8_t* const distanceBits_;
  uint8_t* const asciiSymbol_;
  uint8_t* const asciiBits_;

  const uint8_t* next_ = nullptr;  // unread input, within what `read_` supplied
  const uint8_t* end_ = nullptr;
  bool ended_ = false;
  uint64_t bits_ = 0;  // bit buffer: the next stream bit in bit 0
  uint32_t count_ = 0;
  size_t pos_ = kHistory;  // where the next output byte goes in the window
};

}  // namespace

ExplodeStatus Explode(const ExplodeRead& read, const ExplodeWrite& write,
                      std::span<uint8_t, kExplodeWorkAreaSize> workArea) {
  Decoder decoder(read, write, workArea);
  return decoder.Run();
}

}  // namespace dovrel::store
