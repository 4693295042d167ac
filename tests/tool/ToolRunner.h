#pragma once
// Runs the built dovrel-tool and reads data files back entry by entry, for
// the toolkit's tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/IssueBuilder.h"

namespace dovrel::testing {

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the tool with these arguments (each quoted for the shell), within
// addressSpaceKb of address space when that is not 0.
ToolResult RunTool(const std::vector<std::string>& arguments, uint64_t addressSpaceKb = 0);
// The built tool, and any program run the same way (a copy of the tool
// elsewhere, or env in front of it).
std::filesystem::path ToolBinary();
ToolResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      uint64_t addressSpaceKb = 0);

// A limit of address space says nothing under AddressSanitizer, whose
// shadow memory alone passes any such limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceLimits = false;
#elif defined(__has_feature)
inline constexpr bool kAddressSpaceLimits = !__has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);

// The exploded bytes of every loaded entry, in loading order, as the loader
// would store them.
struct ExplodedEntry {
  authoring::EntryId id;
  std::vector<uint8_t> bytes;
};
std::vector<ExplodedEntry> ExplodeEntries(const std::vector<uint8_t>& file);

}  // namespace dovrel::testing
