/*
 * Turns the results of the codec file functions and std::filesystem error codes into ToolFailure
 * exceptions whose message begins with the path. The text functions sit on the byte ones, so they
 * share the size limit and the failure handling.
 */
#include "FileIo.h"

#include <unistd.h>

#include "Cli.h"
#include "codec/Escaped.h"
#include "codec/OutputFile.h"
#include "codec/RegularFile.h"

namespace dovrel::tool {

namespace {

// Returns only for kNone and throws for the other values listed, so a caller may use its result
// after the call.
void ThrowReadFailure(const std::filesystem::path& path, codec::ReadFailure failure,
                      const std::string& reason) {
  switch (failure) {
    case codec::ReadFailure::kNone:
      return;
    case codec::ReadFailure::kNotRegular:
      throw ToolFailure{codec::Escaped(path.string()) + ": " + reason + "; a regular file is needed"};
    case codec::ReadFailure::kCannotOpen:
      throw ToolFailure{codec::Escaped(path.string()) + ": cannot open: " + reason};
    case codec::ReadFailure::kTooLarge:
    case codec::ReadFailure::kCannotRead:
      throw ToolFailure{codec::Escaped(path.string()) + ": cannot read: " + reason};
  }
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, uint64_t maxBytes) {
  codec::FileBytes read = codec::ReadRegularFile(path.string(), maxBytes);
  ThrowReadFailure(path, read.failure, read.reason);
  // The explicit move is needed: a member of a local is not moved on return by itself, and the
  // bytes would be copied.
  return std::move(read.bytes);
}

void RequireRegularFile(const std::filesystem::path& path) {
  codec::ReadFailure failure = codec::ReadFailure::kNone;
  std::string reason;
  const int fd = codec::OpenRegularFile(path.string(), failure, reason);
  // The descriptor is closed before the check below, which may throw.
  if (fd >= 0) {
    ::close(fd);
  }
  ThrowReadFailure(path, failure, reason);
}

std::string ReadFileText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The bytes are taken as they are, with no decoding or newline change.
  return {bytes.begin(), bytes.end()};
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::string error = codec::WriteWholeFile(path.string(), bytes);
  if (!error.empty()) {
    throw ToolFailure{codec::Escaped(path.string()) + ": " + error};
  }
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  WriteFileBytes(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void MakeFolder(const std::filesystem::path& path) {
  std::error_code error;
  // An existing folder gives false but no error, so only the error code is tested.
  std::filesystem::create_directories(path, error);
  if (error) {
    throw ToolFailure{codec::Escaped(path.string()) + ": cannot create folder: " + error.message()};
  }
}

}  // namespace dovrel::tool
