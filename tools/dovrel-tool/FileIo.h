#pragma once
// Whole-file reads and writes; failures throw ToolFailure naming the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::tool {

// More than any data file or source file of an issue can be: the store it
// fills stays under 64 MB, and its sources are of the same order.
inline constexpr uint64_t kMaxInputBytes = uint64_t{256} << 20;

// A regular file only: a FIFO, device or folder is refused with the reason.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, uint64_t maxBytes = kMaxInputBytes);
std::string ReadFileText(const std::filesystem::path& path);
// Throws the same ToolFailure as ReadFileBytes unless path is a regular file
// that can be opened, for files another reader opens.
void RequireRegularFile(const std::filesystem::path& path);
// Writes through a temporary file beside the target and renames it, so a
// failed write never leaves half a file under the target's name; a FIFO or
// character device is written directly, a folder refused.
void WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);
// Creates the folder and its parents.
void MakeFolder(const std::filesystem::path& path);

}  // namespace dovrel::tool
