#pragma once
// Whole-file reads and writes; failures throw ToolFailure naming the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::tool {

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
// Writes through a temporary file beside the target and renames it, so a
// failed write never leaves half a file under the target's name.
void WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);
// Creates the folder and its parents.
void MakeFolder(const std::filesystem::path& path);

}  // namespace dovrel::tool
