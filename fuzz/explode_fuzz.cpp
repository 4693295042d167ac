// The decoder over arbitrary streams, held to its promises:
// - its output and status agree with a plain bit-by-bit decoder written
//   here from the format's facts (so status 0 comes only with the end code,
//   and a failure keeps exactly what was decoded before it);
// - however the read call-back splits the input, the result is the same,
//   no read asks for more than 2048 bytes, and none follows a read of 0;
// - output comes in pieces of 4096 bytes and one last piece with the
//   remainder (0 to 4095 bytes), also when decoding fails;
// - straight into a flat buffer, the decoder gives the same output and
//   status, or stops for want of room with a prefix of it, writing nothing
//   past 16 bytes of scratch after its output;
// - our encoder's stream of the input decodes back to the input.
//
// Input: byte 0 chooses how reads are split, byte 1 the encoder's options,
// the rest is the stream (and the round trip's data).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "authoring/Implode.h"
#include "format/ImplodeCodes.h"
#include "store/Explode.h"

namespace {

using dovrel::store::ExplodeStatus;
namespace format = dovrel::format;
namespace implode = dovrel::format::implode;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// --- the plain decoder ---

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // One bit, or false at the end of the input (then `ended` is set).
  bool Bit(uint32_t& bit) {
    if (at_ / 8 >= bytes_.size()) {
      ended = true;
      return false;
    }
    bit = (bytes_[at_ / 8] >> (at_ % 8)) & 1U;
    ++at_;
    return true;
  }
  // count raw bits, least significant first.
  bool Raw(uint32_t count, uint32_t& value) {
    value = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t bit = 0;
      if (!Bit(bit)) {
        return false;
      }
      value |= bit << i;
    }
    return true;
  }
  // A canonical code, sent most significant bit first.
  template <size_t N>
  bool Code(const std::array<uint8_t, N>& lengths, const std::array<uint16_t, N>& codes, uint32_t& symbol) {
    uint32_t code = 0;
    for (uint32_t length = 1; length <= 16; ++length) {
      uint32_t bit = 0;
      if (!Bit(bit)) {
        return false;
      }
      code = (code << 1) | bit;
      for (size_t s = 0; s < N; ++s) {
        if (lengths[s] == length && codes[s] == code) {
          symbol = static_cast<uint32_t>(s);
          return true;
        }
      }
    }
    return false;  // no code of the tables is this long: cannot happen with complete codes
  }
  bool ended = false;

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

struct Decoded {
  ExplodeStatus status = ExplodeStatus::kOk;
  std::vector<uint8_t> output;
};

Decoded PlainExplode(std::span<const uint8_t> stream) {
  static constexpr auto kLengthCodes = implode::CanonicalCodes(implode::kLengthCodeBits);
  static constexpr auto kDistanceCodes = implode::CanonicalCodes(implode::kDistanceCodeBits);
  static constexpr auto kAsciiCodes = implode::CanonicalCodes(implode::kAsciiCodeBits);
  Decoded result;
  if (stream.empty()) {
    result.status = ExplodeStatus::kTruncated;
    return result;
  }
  if (stream[0] > 1) {
    result.status = ExplodeStatus::kBadHeader;
    return result;
  }
  if (stream.size() < 2) {
    result.status = ExplodeStatus::kTruncated;
    return result;
  }
  if (stream[1] < 4 || stream[1] > 6) {
    result.status = ExplodeStatus::kBadHeader;
    return result;
  }
  const bool ascii = stream[0] == 1;
  const uint32_t dictionaryBits = stream[1];
  BitReader bits(stream.subspan(2));
  std::vector<uint8_t>& out = result.output;
  for (;;) {
    uint32_t flag = 0;
    if (!bits.Bit(flag)) {
      break;
    }
    if (flag == 0) {
      uint32_t literal = 0;
      const bool got =
          ascii ? bits.Code(implode::kAsciiCodeBits, kAsciiCodes, literal) : bits.Raw(8, literal);
      if (!got) {
        break;
      }
      out.push_back(static_cast<uint8_t>(literal));
      continue;
    }
    uint32_t symbol = 0;
    uint32_t extra = 0;
    if (!bits.Code(implode::kLengthCodeBits, kLengthCodes, symbol) ||
        !bits.Raw(implode::kLengthExtraBits[symbol], extra)) {
      break;
    }
    const uint32_t length = implode::kLengthBase[symbol] + extra;
    if (length == implode::kEndLength) {
      return result;
    }
    uint32_t high = 0;
    uint32_t low = 0;
    const uint32_t lowBits = length == 2 ? 2 : dictionaryBits;
    if (!bits.Code(implode::kDistanceCodeBits, kDistanceCodes, high) || !bits.Raw(lowBits, low)) {
      break;
    }
    const size_t distance = (size_t{high} << lowBits) + low + 1;
    if (distance > out.size()) {
      result.status = ExplodeStatus::kCorrupt;
      return result;
    }
    for (uint32_t i = 0; i < length; ++i) {
      out.push_back(out[out.size() - distance]);
    }
  }
  result.status = ExplodeStatus::kTruncated;
  return result;
}

// --- ours, through the call-backs ---

Decoded OurExplode(std::span<const uint8_t> stream, uint8_t split) {
  Decoded result;
  size_t at = 0;
  size_t reads = 0;
  bool sawEnd = false;
  size_t pieces = 0;
  bool lastWasShort = false;
  auto work = std::make_unique<std::array<uint8_t, dovrel::store::kExplodeWorkAreaSize>>();
  result.status = dovrel::store::Explode(
      [&](std::span<uint8_t> buffer) -> uint16_t {
        if (buffer.size() > 2048) {
          Broken("a read asked for more than 2048 bytes");
        }
        if (sawEnd) {
          Broken("a read after the end of the input");
        }
        // split 0: every read gets all it asks; otherwise a pattern of
        // short reads, from 1 byte up.
        size_t n = std::min(buffer.size(), stream.size() - at);
        if (split != 0) {
          n = std::min<size_t>(n, 1 + (reads * split + split / 2) % (split * 8U + 1));
        }
        ++reads;
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        at += n;
        sawEnd = n == 0;
        return static_cast<uint16_t>(n);
      },
      [&](std::span<const uint8_t> piece) {
        if (lastWasShort) {
          Broken("a piece after the short last piece");
        }
        if (piece.size() > 4096) {
          Broken("a piece longer than 4096 bytes");
        }
        lastWasShort = piece.size() < 4096;
        ++pieces;
        result.output.insert(result.output.end(), piece.begin(), piece.end());
      },
      *work);
  if (!lastWasShort || pieces != result.output.size() / 4096 + 1) {
    Broken("the output did not end with one last piece of the remainder");
  }
  return result;
}

// --- ours, straight into a flat buffer ---

// The buffer holds `room` bytes and a fence after them; a canary fills both.
void CheckFlatExplode(std::span<const uint8_t> stream, const Decoded& plain, size_t room) {
  constexpr uint8_t kCanary = 0xA5;
  constexpr size_t kScratch = dovrel::store::kExplodeScratch;
  constexpr size_t kFence = 64;
  std::vector<uint8_t> out(room + kFence, kCanary);
  const dovrel::store::ExplodeIntoResult result =
      dovrel::store::ExplodeInto(stream, std::span<uint8_t>(out.data(), room));
  if (result.produced > room) {
    Broken("the flat decoder reported more output than its room");
  }
  if (result.produced > plain.output.size() ||
      !std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(result.produced),
                  plain.output.begin())) {
    Broken("the flat decoder's output is not the plain decoder's");
  }
  if (result.outOfRoom) {
    if (result.produced + dovrel::store::kExplodeIntoMargin <= room) {
      Broken("the flat decoder stopped with room to spare");
    }
  } else if (result.status != plain.status || result.produced != plain.output.size()) {
    Broken("the flat decoder's status or size differs from the plain decoder's");
  }
  const size_t untouched = std::min(room, result.produced + kScratch);
  if (std::any_of(out.begin() + static_cast<std::ptrdiff_t>(untouched), out.end(),
                  [](uint8_t byte) { return byte != kCanary; })) {
    Broken("the flat decoder wrote past its output and scratch");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const uint8_t split = data[0];
  const uint8_t options = data[1];
  const std::span<const uint8_t> stream(data + 2, size - 2);

  const Decoded plain = PlainExplode(stream);
  const Decoded ours = OurExplode(stream, split);
  if (ours.status != plain.status) {
    Broken("the status differs from the plain decoder's");
  }
  if (ours.output != plain.output) {
    Broken("the output differs from the plain decoder's");
  }
  // Room for all of it, and a room the split byte chooses, often too small.
  CheckFlatExplode(stream, plain, plain.output.size() + dovrel::store::kExplodeIntoMargin);
  CheckFlatExplode(stream, plain, static_cast<size_t>(split) * 5);

  dovrel::authoring::ImplodeOptions implodeOptions;
  implodeOptions.coding = (options & 1) != 0 ? dovrel::authoring::LiteralCoding::kAscii
                                             : dovrel::authoring::LiteralCoding::kBinary;
  implodeOptions.dictionarySize = 1024U << ((options >> 1) % 3);
  const std::vector<uint8_t> packed = dovrel::authoring::Implode(stream, implodeOptions);
  const Decoded back = OurExplode(packed, static_cast<uint8_t>(options >> 3));
  if (back.status != ExplodeStatus::kOk ||
      !std::equal(back.output.begin(), back.output.end(), stream.begin(), stream.end())) {
    Broken("our encoder's stream did not decode back to its input");
  }
  return 0;
}
