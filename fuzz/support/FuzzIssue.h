#pragma once
// Issues for the fuzz targets: the tests' small issue built once, and data
// files assembled from it with some entries' exploded bytes replaced, so
// that a fuzz input that edits content still makes a file the loader takes
// and the screens show.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "codec/IssueBuilder.h"
#include "codec/IssueContent.h"

namespace dovrel::fuzz {

// A valid implode stream (binary literals, 4096-byte dictionary) that holds
// `bytes` as plain literals: cheap to make, so a target can rebuild an entry
// on every run.
std::vector<uint8_t> LiteralStream(std::span<const uint8_t> bytes);

// The tests' small issue and its build, made once per process.
const codec::IssueContent& SmallContent();
const codec::BuiltIssue& SmallBuilt();
// The exploded bytes of one of its entries.
const std::vector<uint8_t>& SmallExploded(codec::EntryId id);

// Edits of the small issue, applied when the file is assembled.
struct IssueEdits {
  std::map<codec::EntryId, std::vector<uint8_t>> exploded;  // replaced entries
  std::map<codec::EntryId, std::vector<uint8_t>> streams;   // replaced compressed streams
  std::function<void(store::DataDirectory&)> patchDirectory;
  std::optional<size_t> truncateTo;
};

// The small issue's data file with the edits; untouched entries keep their
// own streams.
std::vector<uint8_t> AssembleSmallIssue(const IssueEdits& edits);

}  // namespace dovrel::fuzz
