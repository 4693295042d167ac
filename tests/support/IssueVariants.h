#pragma once
// Variants of the small issue (IssueFixtures.h) for damaged-file tests and
// the fuzz targets: the issue built once, and data files assembled from it
// with some entries' exploded bytes or streams replaced and the directory
// patched. Replaced entries are written as plain-literal streams, which
// cost nothing to make, so a test or a fuzz input can change any entry.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "authoring/IssueContent.h"

namespace dovrel::testing {

// A valid implode stream (binary literals, 4096-byte dictionary) that holds
// `bytes` as plain literals.
std::vector<uint8_t> LiteralStream(std::span<const uint8_t> bytes);

// The small issue and its build, made once per process.
const authoring::IssueContent& SmallContent();
const authoring::BuiltIssue& SmallBuilt();
// The exploded bytes of one of its entries.
const std::vector<uint8_t>& SmallExploded(authoring::EntryId id);

// Edits of the small issue, applied when the file is assembled.
struct IssueEdits {
  std::map<authoring::EntryId, std::vector<uint8_t>> exploded;  // replaced entries
  std::map<authoring::EntryId, std::vector<uint8_t>> streams;   // replaced compressed streams
  std::function<void(format::DataDirectory&)> patchDirectory;
  std::optional<size_t> truncateTo;
};

// The small issue's data file with the edits; untouched entries keep their
// own streams.
std::vector<uint8_t> AssembleSmallIssue(const IssueEdits& edits);

}  // namespace dovrel::testing
