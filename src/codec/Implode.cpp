/*
 * Compresses a byte string into an Implode stream: two header bytes, then literal and match
 * tokens, then an end marker. Implode walks the input greedily, finding earlier copies through
 * hash chains, and hands each choice to TokenWriter. That turns it into prefix codes and extra
 * bits, which BitWriter packs into the output vector they share.
 */
#include "codec/Implode.h"

#include <algorithm>
#include <stdexcept>

#include "codec/ImplodeCodes.h"

namespace dovrel::codec {
namespace {

using namespace implode;

// Collects bits least significant first into whole bytes.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // `bits` must fit in `count` bits, or the surplus would corrupt the next value. At most seven
  // bits stay pending between calls.
  void Put(uint32_t bits, uint32_t count) {
    pending_ |= static_cast<uint64_t>(bits) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      filled_ -= 8;
    }
  }
  // Fills the last byte up with zero bits.
  void Flush() {
    if (filled_ > 0) {
      out_.push_back(static_cast<uint8_t>(pending_));
      pending_ = 0;
      filled_ = 0;
    }
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;
  uint32_t filled_ = 0;
};

// The result is the base-2 logarithm less six: 4096 is 2^12, giving 6. Implode calls this first,
// so a bad size throws before any output.
uint32_t DictionaryBits(uint32_t dictionarySize) {
  switch (dictionarySize) {
    case 1024:
      return 4;
    case 2048:
      return 5;
    case 4096:
      return 6;
    default:
      throw std::invalid_argument("Implode: the dictionary size must be 1024, 2048 or 4096 bytes");
  }
}

class TokenWriter {
 public:
  TokenWriter(std::vector<uint8_t>& out, LiteralCoding coding, uint32_t dictionaryBits)
      : bits_(out), ascii_(coding == LiteralCoding::kAscii), dictionaryBits_(dictionaryBits) {}

  void Literal(uint8_t byte) {
    if (ascii_) {
      bits_.Put(static_cast<uint32_t>(kAsciiWire[byte]) << 1, 1u + kAsciiCodeBits[byte]);
    } else {
      // The lowest bit, 0, marks a literal: 41h goes out as the nine-bit value 82h.
      bits_.Put(static_cast<uint32_t>(byte) << 1, 9);
    }
  }

  void Match(uint32_t length, uint32_t distance) {
    const uint8_t symbol = kLengthSymbol[length];
    bits_.Put(1u | (static_cast<uint32_t>(kLengthWire[symbol]) << 1), 1u + kLengthCodeBits[symbol]);
    bits_.Put(length - kLengthBase[symbol], kLengthExtraBits[symbol]);
    // The end marker has no distance, and returning here keeps End's distance of 0 away from the
    // subtraction below.
    if (length == kEndLength) {
      return;
    }
    const uint32_t lowBits = length == 2 ? 2 : dictionaryBits_;
    // Distances are stored less one. With 6 low bits, distance 100 splits 99 into high part 1,
    // sent as a prefix code, and low part 35, sent plainly.
    const uint32_t high = (distance - 1) >> lowBits;
    bits_.Put(kDistanceWire[high], kDistanceCodeBits[high]);
    bits_.Put((distance - 1) & ((1u << lowBits) - 1), lowBits);
  }

  void End() {
    Match(kEndLength, 0);
    bits_.Flush();
  }

 private:
  BitWriter bits_;
  bool ascii_;
  uint32_t dictionaryBits_;
};

}  // namespace

std::vector<uint8_t> Implode(std::span<const uint8_t> input, ImplodeOptions options) {
  const uint32_t dictionaryBits = DictionaryBits(options.dictionarySize);
  const uint32_t dictionarySize = DictionarySize(dictionaryBits);
  std::vector<uint8_t> out;
  out.reserve(input.size() + input.size() / 8 + 8);
  out.push_back(static_cast<uint8_t>(options.coding));
  out.push_back(static_cast<uint8_t>(dictionaryBits));
  TokenWriter tokens(out, options.coding, dictionaryBits);

  const size_t n = input.size();
  constexpr uint32_t kHashBits = 15;
  // `head` holds the latest position for each hash and `previous` links it to the one before; -1
  // ends a chain.
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> previous(n, -1);
  auto hashAt = [&](size_t at) {
    const uint32_t v = static_cast<uint32_t>(input[at]) | (static_cast<uint32_t>(input[at + 1]) << 8) |
                       (static_cast<uint32_t>(input[at + 2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t at) {
    // The hash reads three bytes, so the last two positions are never entered.
    if (at + 3 <= n) {
      const uint32_t h = hashAt(at);
      previous[at] = head[h];
      head[h] = static_cast<int32_t>(at);
    }
  };

  size_t i = 0;
  while (i < n) {
    uint32_t bestLength = 0;
    uint32_t bestDistance = 0;
    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxLength, n - i));
    if (limit >= 3) {
      int32_t candidate = head[hashAt(i)];
      // Candidates come nearest first, so the first one beyond the dictionary ends the search. The
      // depth limit bounds the time spent on repetitive input.
      for (int depth = 0; candidate >= 0 && depth < 64; ++depth) {
        const size_t distance = i - static_cast<size_t>(candidate);
        if (distance > dictionarySize) {
          break;
        }
        uint32_t length = 0;
        // Equal hashes do not prove equal bytes. The copy may run past `i` into itself: "aaaaa"
        // becomes one literal and a match of length 4 at distance 1.
        while (length < limit && input[static_cast<size_t>(candidate) + length] == input[i + length]) {
          ++length;
        }
        // Strictly longer, so among equal lengths the nearest copy wins.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = static_cast<uint32_t>(distance);
          if (length == limit) {
            break;
          }
        }
        candidate = previous[static_cast<size_t>(candidate)];
      }
    }
    if (bestLength >= 3) {
      tokens.Match(bestLength, bestDistance);
      // Positions inside the match are entered too, so that later matches can start there.
      for (size_t k = 0; k < bestLength; ++k) {
        insert(i + k);
      }
      i += bestLength;
    } else {
      tokens.Literal(input[i]);
      insert(i);
      ++i;
    }
  }
  tokens.End();
  return out;
}

}  // namespace dovrel::codec
