#pragma once
// Our decoder of the PKWARE implode format (the "explode" side), with the
// call-back interface the loader relies on:
// - input is pulled through `read`, asking for up to 2048 bytes at a time; a
//   result of 0 is the end of input;
// - output is pushed through `write` in order, in pieces of 4096 bytes and a
//   last piece with the remainder (possibly 0 bytes), written also when
//   decoding fails;
// - the status is kOk only when the end-of-stream code was reached.
// It never reads past what `read` returned nor writes past its window,
// whatever the stream holds.

#include <cstdint>
#include <functional>
#include <span>

namespace dovrel::store {

enum class ExplodeStatus : uint16_t {
  kOk = 0,
  kBadHeader = 1,  // literal coding not 0/1, or dictionary size not 4..6
  kTruncated = 2,  // the input ended before the end-of-stream code
  kCorrupt = 3,    // a distance reaching before the start of the output
};

// Fills buffer (at most 2048 bytes asked) and returns the bytes supplied.
using ExplodeRead = std::function<uint16_t(std::span<uint8_t> buffer)>;
// Takes the next piece of output.
using ExplodeWrite = std::function<void(std::span<const uint8_t> piece)>;

inline constexpr size_t kExplodeWorkAreaSize = 32768;

ExplodeStatus Explode(const ExplodeRead& read, const ExplodeWrite& write,
                      std::span<uint8_t, kExplodeWorkAreaSize> workArea);

struct ExplodeIntoResult {
  ExplodeStatus status = ExplodeStatus::kOk;
  size_t produced = 0;     // bytes of output at the start of `out`
  bool outOfRoom = false;  // stopped for want of room: status says nothing then
};

// The most room a token may need in `out`: the longest match and the slack
// of a wide copy.
inline constexpr size_t kExplodeIntoMargin = 534;
// How far past its output ExplodeInto may write.
inline constexpr size_t kExplodeScratch = 16;

// The same decoder over a stream held whole in memory, writing straight into
// `out` with no work area; the output matches Explode's. Decoding stops
// before any token while fewer than kExplodeIntoMargin bytes of `out` are
// left (then outOfRoom). Up to kExplodeScratch bytes of `out` after
// `produced` may be overwritten.
ExplodeIntoResult ExplodeInto(std::span<const uint8_t> stream, std::span<uint8_t> out);

}  // namespace dovrel::store
