/*
 * Assembles data files from one shared build of the small issue. AssembleSmallIssue walks the
 * built entries and hands the builder one ready stream for each: the caller's own stream, a
 * literal stream made from the caller's bytes, or a copy cut from the built file. The directory
 * patch and the truncation travel to the builder in the same options.
 */
#include "support/IssueVariants.h"

#include <stdexcept>

#include "format/ImplodeCodes.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {

namespace {

// Bits least significant first, as the format reads them.
class BitWriter {
 public:
  // A byte is begun when used_ is 0 and filled from bit 0 up, so a value may straddle two bytes: a
  // 0 flag followed by C1h in 8 bits gives 82h, 01h.
  void Put(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      if (used_ == 0) {
        bytes_.push_back(0);
      }
      bytes_.back() = static_cast<uint8_t>(bytes_.back() | (((value >> i) & 1U) << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t used_ = 0;
};

}  // namespace

std::vector<uint8_t> LiteralStream(std::span<const uint8_t> bytes) {
  using namespace format::implode;
  BitWriter out;
  out.Put(0, 8);  // binary literals
  out.Put(6, 8);  // 4096-byte dictionary
  for (const uint8_t byte : bytes) {
    out.Put(0, 1);
    out.Put(byte, 8);
  }
  // The stream ends with a length code, flagged by a 1 bit where a literal has 0; no distance
  // follows it.
  const uint32_t symbol = kLengthSymbol[kEndLength];
  out.Put(1, 1);
  out.Put(kLengthWire[symbol], kLengthCodeBits[symbol]);
  out.Put(kEndLength - kLengthBase[symbol], kLengthExtraBits[symbol]);
  return out.Take();
}

const authoring::IssueContent& SmallContent() {
  static const authoring::IssueContent content = SmallIssue();
  return content;
}

const authoring::BuiltIssue& SmallBuilt() {
  static const authoring::BuiltIssue built = authoring::BuildIssue(SmallContent());
  return built;
}

// The reference stays valid because the build is a static; an id the issue lacks throws.
const std::vector<uint8_t>& SmallExploded(authoring::EntryId id) {
  for (const authoring::BuiltEntry& entry : SmallBuilt().entries) {
    if (entry.id == id) {
      return entry.exploded;
    }
  }
  throw std::invalid_argument("the small issue has no " + authoring::EntryName(id));
}

std::vector<uint8_t> AssembleSmallIssue(const IssueEdits& edits) {
  const authoring::BuiltIssue& built = SmallBuilt();
  authoring::BuildOptions options;
  for (const authoring::BuiltEntry& entry : built.entries) {
    authoring::RawStream raw;
    // A replaced stream wins over replaced bytes for the same entry, and it is declared with the
    // entry's original exploded size, whatever it holds.
    if (const auto stream = edits.streams.find(entry.id); stream != edits.streams.end()) {
      raw.bytes = stream->second;
      raw.explodedSize = static_cast<uint32_t>(entry.exploded.size());
    } else if (const auto exploded = edits.exploded.find(entry.id); exploded != edits.exploded.end()) {
      raw.bytes = LiteralStream(exploded->second);
      raw.explodedSize = static_cast<uint32_t>(exploded->second.size());
    } else {
      const auto from = built.file.begin() + entry.fileOffset;
      raw.bytes.assign(from, from + entry.streamSize);
      raw.explodedSize = static_cast<uint32_t>(entry.exploded.size());
    }
    options.streams.emplace(entry.id, std::move(raw));
  }
  options.patchDirectory = edits.patchDirectory;
  options.truncateTo = edits.truncateTo;
  return authoring::BuildDataFile(SmallContent(), options);
}

}  // namespace dovrel::testing
