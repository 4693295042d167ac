#pragma once
// Reading a file that must be a regular one: FIFOs, devices and folders are
// refused with a reason instead of blocking or streaming without end, and a
// cap refuses files no format of ours reaches.

#include <cstdint>
#include <string>
#include <vector>

namespace dovrel::codec {

enum class ReadFailure { kNone, kCannotOpen, kNotRegular, kTooLarge, kCannotRead };

struct FileBytes {
  std::vector<uint8_t> bytes;
  ReadFailure failure = ReadFailure::kNone;
  std::string reason;  // why, in a few words ("is a FIFO, not a regular file")

  [[nodiscard]] bool Ok() const { return failure == ReadFailure::kNone; }
};

// The whole file, at most maxBytes of it; a bigger file is kTooLarge.
FileBytes ReadRegularFile(const std::string& path, uint64_t maxBytes);

// An open descriptor (blocking, close-on-exec) on a regular file, or -1 with
// failure and reason set. Never blocks on a FIFO.
int OpenRegularFile(const std::string& path, ReadFailure& failure, std::string& reason);

// What kind of file a stat mode names, for messages: "a folder", "a FIFO"...
std::string KindOfFile(unsigned mode);

}  // namespace dovrel::codec
