#include "authoring/Implode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "format/ImplodeCodes.h"

namespace dovrel::authoring {
namespace {

using namespace format::implode;

// Collects bits least significant first into whole bytes, and moves them
// out four bytes at a time: a byte at a time was a tenth of the encoder's
// time on pictures that hardly compress.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // count is at most 32.
  void Put(uint32_t bits, uint32_t count) {
    pending_ |= static_cast<uint64_t>(bits) << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      Append(4);
      pending_ >>= 32;
      filled_ -= 32;
    }
  }
  void Flush() {
    Append((filled_ + 7) / 8);
    pending_ = 0;
    filled_ = 0;
  }

 private:
  void Append(size_t bytes) {
    const size_t at = out_.size();
    out_.resize(at + bytes);
    for (size_t i = 0; i < bytes; ++i) {
      out_[at + i] = static_cast<uint8_t>(pending_ >> (8 * i));
    }
  }

  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;
  uint32_t filled_ = 0;
};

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

// Every token as one code word: its bits, first bit lowest, in the low 32
// bits, and their count above them. A match is at most 30 bits (flag,
// length code and extra bits, distance code and low bits), a literal 14.
class TokenCodes {
 public:
  TokenCodes(LiteralCoding coding, uint32_t dictionaryBits)
      : dictionaryBits_(dictionaryBits), distanceMask_(DictionarySize(dictionaryBits) - 1) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      literal_[byte] = coding == LiteralCoding::kAscii
                           ? Word(static_cast<uint32_t>(kAsciiWire[byte]) << 1, 1u + kAsciiCodeBits[byte])
                           : Word(byte << 1, 9);
    }
    for (uint32_t length = kMinLength; length <= kEndLength; ++length) {
      const uint8_t symbol = kLengthSymbol[length];
      const uint32_t codeBits = 1u + kLengthCodeBits[symbol];
      length_[length] = Word(1u | (static_cast<uint32_t>(kLengthWire[symbol]) << 1) |
                                 ((length - kLengthBase[symbol]) << codeBits),
                             codeBits + kLengthExtraBits[symbol]);
    }
  }

  // The token that starts with `byte`: a literal when length is 1. Both
  // codes are made and one kept without a branch, as literals and matches
  // alternate at random on noisy pictures.
  uint64_t Token(uint32_t length, uint32_t distance, uint8_t byte) const {
    const uint32_t lowBits = length == 2 ? 2 : dictionaryBits_;
    // Masked so that a literal's distance 0 stays inside the tables; a
    // real distance is at most the dictionary size and passes unchanged.
    const uint32_t back = (distance - 1) & distanceMask_;
    const uint32_t high = back >> lowBits;
    const uint64_t lengthWord = length_[length];
    const uint32_t lengthCount = static_cast<uint32_t>(lengthWord >> 32);
    const uint32_t distanceBits =
        kDistanceWire[high] | ((back & ((1u << lowBits) - 1)) << kDistanceCodeBits[high]);
    const uint64_t match = ((lengthWord & 0xFFFFFFFFu) | (uint64_t{distanceBits} << lengthCount)) +
                           (uint64_t{kDistanceCodeBits[high] + lowBits} << 32) +
                           (lengthWord & ~0xFFFFFFFFull);
    const uint64_t literal = 0 - static_cast<uint64_t>(length == 1);
    return (literal_[byte] & literal) | (match & ~literal);
  }
  uint64_t End() const { return length_[kEndLength]; }

  static void Put(BitWriter& bits, uint64_t word) {
    bits.Put(static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32));
  }

 private:
  static uint64_t Word(uint32_t bits, uint32_t count) { return bits | (uint64_t{count} << 32); }

  uint32_t dictionaryBits_;
  uint32_t distanceMask_;
  std::array<uint64_t, 256> literal_{};
  std::array<uint64_t, kEndLength + 1> length_{};  // with the flag; lengths 0 and 1 unused
};

// One candidate match: every length up to `length` is available at
// `distance` or nearer.
struct Match {
  uint32_t length;
  uint32_t distance;
};

// Finds, for each position in turn, the nearest match of every length:
// hash chains over 3-byte prefixes for lengths from 3, and the last place of
// every byte pair for length 2 (which may reach only 256 bytes back).
//
// Runs of one byte would flood a chain with positions of which only one can
// matter: inside an earlier run, every position whose run is longer than
// ours gives the same match, and one whose run is exactly as long as ours is
// the only one that can go on past the run. So the walk looks at those and
// steps over the rest of the run at once.
class MatchFinder {
 public:
  static constexpr uint32_t kHashBits = 15;
  static constexpr uint32_t kMaxChainDepth = 64;
  static constexpr size_t kLongBytes = 8;
  // Chain links are kept only for the last kLinkRing positions: a walk
  // stops at the dictionary's far end before it reads an older one.
  static constexpr size_t kLinkRing = 8192;
  static constexpr size_t kRunCap = 0xFFFF;

  // chainDepth: candidates tried at most; goodLength: a match this long
  // cuts the rest of the walk to a quarter; deepLength: a match this long
  // lets the walk go on to deepDepth candidates in all.
  MatchFinder(std::span<const uint8_t> input, uint32_t dictionarySize, uint32_t chainDepth,
              uint32_t goodLength, uint32_t longDepth, uint32_t deepLength, uint32_t deepDepth)
      : input_(input),
        dictionarySize_(dictionarySize),
        chainDepth_(std::min(chainDepth, kMaxChainDepth)),
        goodLength_(goodLength),
        longDepth_(std::min(longDepth, kMaxChainDepth)),
        deepLength_(deepLength),
        deepDepth_(std::min(deepDepth, kMaxChainDepth)),
        longHead_(longDepth > 0 ? size_t{1} << kHashBits : 0, -1),
        longPrevious_(longDepth > 0 ? kLinkRing : 0, -1),
        head_(size_t{1} << kHashBits, -1),
        previous_(kLinkRing, -1),
        lastPair_(size_t{1} << 16, -1),
        runBack_(input.size()),
        runRest_(input.size()) {
    // Both in one loop, one from each end, without a branch: the two
    // chains of selects overlap, and a loop a run at a time mispredicted
    // at the end of nearly every run on pictures of short runs (an eighth
    // of the time there).
    const size_t n = input.size();
    uint32_t back = 0;
    uint32_t rest = 1;
    if (n > 0) {
      runBack_[0] = 0;
      runRest_[n - 1] = 1;
    }
    for (size_t k = 1; k < n; ++k) {
      const uint32_t sameBack = 0u - static_cast<uint32_t>(input[k] == input[k - 1]);
      back = (back + static_cast<uint32_t>(back < kRunCap)) & sameBack;
      runBack_[k] = static_cast<uint16_t>(back);
      const size_t r = n - 1 - k;
      const uint32_t sameRest = 0u - static_cast<uint32_t>(input[r] == input[r + 1]);
      rest = (rest & sameRest) + 1;
      rest -= static_cast<uint32_t>(rest > kRunCap);
      runRest_[r] = static_cast<uint16_t>(rest);
    }
  }

  // Records position `at` without searching. Every position must be passed
  // once, in order, to this or to FindAndInsert.
  void Insert(size_t at) {
    if (at + 2 <= input_.size()) {
      lastPair_[Pair(at)] = static_cast<int32_t>(at);
    }
    if (at + 3 <= input_.size()) {
      const uint32_t hash = Hash(at);
      previous_[at & (kLinkRing - 1)] = head_[hash];
      head_[hash] = static_cast<int32_t>(at);
    }
    if (longDepth_ > 0 && at + kLongBytes <= input_.size()) {
      const uint32_t hash = LongHash(at);
      longPrevious_[at & (kLinkRing - 1)] = longHead_[hash];
      longHead_[hash] = static_cast<int32_t>(at);
    }
  }

  // Matches at `at`, by growing length and distance, into `out` (room for
  // kMaxMatches); returns how many, and records the position.
  static constexpr size_t kMaxMatches = 3 * kMaxChainDepth + 1;
  size_t FindAndInsert(size_t at, Match* out) {
    const size_t n = input_.size();
    size_t found = 0;
    if (at + 2 > n) {
      return 0;
    }
    const int32_t pairAt = lastPair_[Pair(at)];
    if (pairAt >= 0 && at - static_cast<size_t>(pairAt) <= kMaxShortDistance) {
      out[found++] = {2, static_cast<uint32_t>(at - static_cast<size_t>(pairAt))};
    }
    if (at + 3 > n) {
      Insert(at);
      return found;
    }
    // Each hash once, read and replaced in place: through Insert, every
    // table store made the compiler read the input and hash it again.
    const int32_t self = static_cast<int32_t>(at);
    lastPair_[Pair(at)] = self;
    const uint32_t hash = Hash(at);
    int32_t candidate = head_[hash];
    previous_[at & (kLinkRing - 1)] = candidate;
    head_[hash] = self;
    int32_t longCandidate = -1;
    if (longDepth_ > 0 && at + kLongBytes <= n) {
      const uint32_t longHash = LongHash(at);
      longCandidate = longHead_[longHash];
      longPrevious_[at & (kLinkRing - 1)] = longCandidate;
      longHead_[longHash] = self;
    }

    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxLength, n - at));
    const uint8_t* here = input_.data() + at;
    const uint32_t run = std::min<uint32_t>(runRest_[at], limit);
    const size_t nearest = at > dictionarySize_ ? at - dictionarySize_ : 0;
    uint32_t best = 2;
    // Candidates of the 3-byte chain: `allowed` grows when a long match
    // shows that the place is worth a deeper look (flat pictures, where
    // such places are few as the match skips the rest), so that most places
    // (many short matches on noisy pictures) keep a shallow walk.
    uint32_t allowed = chainDepth_;
    uint32_t used = 0;
    bool done = false;
    // Tries the earlier position `from`; true when nothing longer can follow.
    auto consider = [&](size_t from) {
      const uint8_t* there = input_.data() + from;
      if (there[best] != here[best] || there[0] != here[0] || there[1] != here[1]) {
        return false;
      }
      const uint32_t length = CommonLength(here, there, limit);
      if (length <= best) {
        return false;
      }
      best = length;
      out[found++] = {length, static_cast<uint32_t>(at - from)};
      if (length >= deepLength_) {
        allowed = std::max(allowed, deepDepth_);
      }
      if (length >= goodLength_ && used < allowed) {
        allowed = used + (allowed - used) / 4;
      }
      return length >= limit;
    };
    while (candidate >= 0 && used++ < allowed && !done) {
      const size_t from = static_cast<size_t>(candidate);
      if (from < nearest) {
        break;
      }
      candidate = previous_[from & (kLinkRing - 1)];
      if (run < 3 || input_[from] != here[0] || runRest_[from] < 3) {
        done = consider(from);
        continue;
      }
      const size_t runStart = from - runBack_[from];
      const size_t blockStart = std::max<size_t>(runStart, nearest);
      const uint32_t rest = runRest_[from];
      if (rest < run) {
        // The nearest gives its shorter run; the one with our run length may go on.
        done = consider(from);
        if (!done) {
          const size_t even = from - std::min<size_t>(run - rest, from - blockStart);
          done = consider(even);
        }
      } else {
        done = consider(from);
      }
      candidate = previous_[blockStart & (kLinkRing - 1)];
      if (runStart < blockStart) {
        break;  // the run reaches past the dictionary
      }
    }
    // Places that share the next kLongBytes bytes, beyond where the short
    // walk stopped: only when its budget cut it, as a walk to the chain's
    // end or the dictionary's has seen every place that shares 3 bytes.
    const bool cut = candidate >= 0 && used > allowed;
    for (uint32_t longDepth = cut ? longDepth_ : 0; longCandidate >= 0 && longDepth > 0 && !done;
         --longDepth) {
      const size_t from = static_cast<size_t>(longCandidate);
      if (from < nearest) {
        break;
      }
      longCandidate = longPrevious_[from & (kLinkRing - 1)];
      done = consider(from);
    }
    return found;
  }

 private:
  // Length of the common prefix of a and b, at most `limit`; both may be
  // read up to `limit` bytes, so compare 8 at a time while that many remain.
  static uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t length = 0;
    while (length + 8 <= limit) {
      uint64_t x;
      uint64_t y;
      std::memcpy(&x, a + length, 8);
      std::memcpy(&y, b + length, 8);
      if (x != y) {
        return length + static_cast<uint32_t>(std::countr_zero(x ^ y) >> 3);
      }
      length += 8;
    }
    while (length < limit && a[length] == b[length]) {
      ++length;
    }
    return length;
  }

  uint32_t Pair(size_t at) const {
    return static_cast<uint32_t>(input_[at]) | (static_cast<uint32_t>(input_[at + 1]) << 8);
  }
  uint32_t LongHash(size_t at) const {
    uint64_t v;
    std::memcpy(&v, input_.data() + at, kLongBytes);
    return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
  }
  uint32_t Hash(size_t at) const {
    const uint32_t v = static_cast<uint32_t>(input_[at]) | (static_cast<uint32_t>(input_[at + 1]) << 8) |
                       (static_cast<uint32_t>(input_[at + 2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  std::span<const uint8_t> input_;
  uint32_t dictionarySize_;
  uint32_t chainDepth_;
  uint32_t goodLength_;
  uint32_t longDepth_;
  uint32_t deepLength_;
  uint32_t deepDepth_;
  std::vector<int32_t> longHead_;
  std::vector<int32_t> longPrevious_;
  std::vector<int32_t> head_;
  std::vector<int32_t> previous_;
  std::vector<int32_t> lastPair_;
  // Both capped at kRunCap, far beyond the dictionary and the longest match,
  // so that a capped value acts as the true one.
  std::vector<uint16_t> runBack_;  // bytes from the start of the run of equal bytes holding p to p
  std::vector<uint16_t> runRest_;  // bytes from p to the end of its run
};

// Exact bit costs of every token under the fixed codes.
class Costs {
 public:
  Costs(LiteralCoding coding, uint32_t dictionaryBits) : dictionaryBits_(dictionaryBits) {
    for (size_t b = 0; b < 256; ++b) {
      literal_[b] = coding == LiteralCoding::kAscii ? 1u + kAsciiCodeBits[b] : 9u;
    }
    for (uint32_t length = kMinLength; length <= kMaxLength; ++length) {
      const uint8_t symbol = kLengthSymbol[length];
      length_[length] = 1u + kLengthCodeBits[symbol] + kLengthExtraBits[symbol];
    }
  }
  uint32_t Literal(uint8_t byte) const { return literal_[byte]; }
  uint32_t Length(uint32_t length) const { return length_[length]; }
  // Distance part of a match; length 2 carries 2 low bits, longer ones D.
  uint32_t ShortDistance(uint32_t distance) const { return 2u + kDistanceCodeBits[(distance - 1) >> 2]; }
  uint32_t Distance(uint32_t distance) const {
    return dictionaryBits_ + kDistanceCodeBits[(distance - 1) >> dictionaryBits_];
  }

 private:
  uint32_t dictionaryBits_;
  std::array<uint32_t, 256> literal_{};
  std::array<uint32_t, kMaxLength + 1> length_{};
};

// A node of the parse: while parsing, the fewest bits that code the bytes
// before it and the token that ends there on that path; afterwards, on the
// chosen path, the token that starts there. Length 1 is a literal. Eight
// bytes, so that the nodes of a whole picture stay few pages; the parse
// moves a node as one little-endian word, cost in the low half.
struct Node {
  uint32_t cost;
  uint16_t length;
  uint16_t distance;
};
static_assert(sizeof(Node) == 8 && std::endian::native == std::endian::little);
using Path = std::vector<Node>;

// Shortest path over positions: node i holds the fewest bits that code the
// first i bytes, and the token that ends there on that path (lengths
// that do not end a length code are tried only with everyLength). A nearer
// distance never costs more, and the finder yields the nearest match of
// each length it sees (inside a run, lengths between two candidates take
// the farther one), so the parse is optimal up to what the finder's depth
// and that shortcut leave out. A match reaching the nice length is taken
// outright: past that length the choice hardly matters and trying every
// split would cost time.
// Lengths that are the longest of their length code (every length up to 9).
constexpr auto kLastOfItsCode = [] {
  std::array<bool, kMaxLength + 2> last{};
  for (uint32_t length = kMinLength; length <= kMaxLength; ++length) {
    last[length] = kLengthSymbol[length] != kLengthSymbol[length + 1];
  }
  return last;
}();

// Longer than any match: a length setting that never applies.
constexpr uint32_t kNoLength = kMaxLength + 1;

struct SearchSettings {
  bool everyLength;     // else only the lengths that end a length code, and the longest
  uint32_t niceLength;  // a match this long is taken outright
  uint32_t chainDepth;  // candidates of the 3-byte chain tried at most
  uint32_t goodLength;  // a match this long cuts the rest of that walk to a quarter
  uint32_t longDepth;   // candidates of the 8-byte chain, tried after it (0: none)
  uint32_t deepLength;  // a match this long lets the 3-byte walk go deeper ...
  uint32_t deepDepth;   // ... to this many candidates in all
};

// Every length of deep walks. The fast search walks 8 candidates, finds long
// matches beyond them through the 8-byte chain, and takes matches of 14 or
// more outright. Where it has found a match of 12 it walks on to 32: on flat
// drawings the longest match often lies past the eighth candidate, and
// cutting the walk there (as it once did) made the output up to 7% larger
// than the widely used encoder's; such places are few, as the match skips
// the rest.
constexpr SearchSettings kBestSearch{true, 128, 64, 32, 0, kNoLength, 0};
constexpr SearchSettings kFastSearch{false, 14, 8, kNoLength, 16, 12, 32};
// At the smallest dictionary the fast search walks 4 candidates and takes
// matches of 12 outright: flat drawings there have many more places to
// search (their matches are shorter), and the deeper walk cost a third of
// the time for 2% of the output.
constexpr SearchSettings kFastSmallSearch{false, 12, 4, kNoLength, 16, 12, 32};

const SearchSettings& SettingsFor(ImplodeEffort effort, uint32_t dictionarySize) {
  if (effort == ImplodeEffort::kBest) {
    return kBestSearch;
  }
  return dictionarySize == 1024 ? kFastSmallSearch : kFastSearch;
}

// Of the matches at least `niceLength` long, the one that saves the most
// bits against literals: the longest may lie much farther back than one
// nearly as long.
Match CheapestLong(std::span<const uint8_t> here, const Costs& costs, std::span<const Match> matches,
                   uint32_t niceLength) {
  Match best{};
  int64_t bestSaving = std::numeric_limits<int64_t>::min();
  uint32_t literalBits = 0;
  uint32_t counted = 0;
  for (const Match& match : matches) {
    if (match.length < niceLength) {
      continue;
    }
    for (; counted < match.length; ++counted) {
      literalBits += costs.Literal(here[counted]);
    }
    const int64_t saving = static_cast<int64_t>(literalBits) -
                           static_cast<int64_t>(costs.Length(match.length) + costs.Distance(match.distance));
    if (saving > bestSaving) {
      best = match;
      bestSaving = saving;
    }
  }
  return best;
}

Path BestParse(std::span<const uint8_t> input, const Costs& costs, uint32_t dictionarySize,
               const SearchSettings& settings) {
  const size_t n = input.size();
  const uint32_t niceLength = settings.niceLength;
  constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
  Path nodes(n + 1, Node{kUnreached, 1, 0});
  nodes[0].cost = 0;
  // Stores either way, so that it compiles to a select: which of two paths
  // is cheaper is a coin toss on noisy pictures, and a mispredicted branch
  // cost more than the store. The node moves as one word: built field by
  // field on the stack and read back whole, it stalled the store forwarding
  // at every offer.
  auto offer = [&](size_t end, uint32_t via, uint32_t length, uint32_t distance) {
    uint64_t held;
    std::memcpy(&held, &nodes[end], sizeof held);
    const uint64_t fresh = via | (uint64_t{length} << 32) | (uint64_t{distance} << 48);
    const uint64_t kept = via < static_cast<uint32_t>(held) ? fresh : held;
    std::memcpy(&nodes[end], &kept, sizeof kept);
  };
  MatchFinder finder(input, dictionarySize, settings.chainDepth, settings.goodLength, settings.longDepth,
                     settings.deepLength, settings.deepDepth);
  std::array<Match, MatchFinder::kMaxMatches> matches{};
  size_t skipUntil = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i < skipUntil) {
      finder.Insert(i);
      continue;
    }
    const size_t found = finder.FindAndInsert(i, matches.data());
    const uint32_t here = nodes[i].cost;
    offer(i + 1, here + costs.Literal(input[i]), 1, 0);
    if (found == 0) {
      continue;
    }
    if (matches[found - 1].length >= niceLength) {
      const Match longest =
          CheapestLong(input.subspan(i), costs, std::span<const Match>(matches.data(), found), niceLength);
      offer(i + longest.length, here + costs.Length(longest.length) + costs.Distance(longest.distance),
            longest.length, longest.distance);
      skipUntil = i + longest.length;
      continue;
    }
    uint32_t length = 2;
    for (size_t k = 0; k < found; ++k) {
      const Match& match = matches[k];
      if (match.length == 2) {
        offer(i + 2, here + costs.Length(2) + costs.ShortDistance(match.distance), 2, match.distance);
        continue;
      }
      const uint32_t distanceCost = here + costs.Distance(match.distance);
      for (length = std::max<uint32_t>(length, 3); length <= match.length; ++length) {
        if (settings.everyLength || length == match.length || kLastOfItsCode[length]) {
          offer(i + length, distanceCost + costs.Length(length), length, match.distance);
        }
      }
    }
  }
  return nodes;
}

}  // namespace

std::vector<uint8_t> Implode(std::span<const uint8_t> input, ImplodeOptions options) {
  const uint32_t dictionaryBits = DictionaryBits(options.dictionarySize);
  if (input.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("Implode: input too large");
  }
  const Costs costs(options.coding, dictionaryBits);
  Path nodes = BestParse(input, costs, DictionarySize(dictionaryBits),
                         SettingsFor(options.effort, options.dictionarySize));

  // The chosen path from its end back, each token's code word stored in
  // the node n - k for the k-th token from the end: a node the walk has
  // passed, as every token covers a byte at least. The codes then lie in
  // order at the top of the nodes, for one pass of the writer.
  const size_t n = input.size();
  const TokenCodes codes(options.coding, dictionaryBits);
  size_t first = n + 1;
  for (size_t at = n; at > 0;) {
    const Node token = nodes[at];
    at -= token.length;
    const uint64_t word = codes.Token(token.length, token.distance, input[at]);
    std::memcpy(&nodes[--first], &word, sizeof word);
  }

  std::vector<uint8_t> out;
  out.reserve(input.size() / 4 + 16);
  out.push_back(static_cast<uint8_t>(options.coding));
  out.push_back(static_cast<uint8_t>(dictionaryBits));
  BitWriter bits(out);
  for (size_t slot = first; slot <= n; ++slot) {
    uint64_t word;
    std::memcpy(&word, &nodes[slot], sizeof word);
    TokenCodes::Put(bits, word);
  }
  TokenCodes::Put(bits, codes.End());
  bits.Flush();
  return out;
}

}  // namespace dovrel::authoring
