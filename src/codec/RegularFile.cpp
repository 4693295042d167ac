/*
 * Reads a whole regular file into memory under a size cap and turns away folders, FIFOs, devices
 * and sockets with a readable reason. ReadRegularFile builds on OpenRegularFile, which checks the
 * kind on the open descriptor, so the file that was checked is the one that is read. Failures come
 * back as a code and a text without the path.
 */
#include "codec/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dovrel::codec {

std::string KindOfFile(unsigned mode) {
  // The mask drops the permission bits: a mode of 0040755 leaves 0040000, a folder.
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// On success the caller owns the descriptor and has to close it; on failure the result is -1 and
// nothing stays open.
int OpenRegularFile(const std::string& path, ReadFailure& failure, std::string& reason) {
  // O_NONBLOCK so that opening a FIFO without a writer returns at once; it
  // is cleared again for the regular file that remains.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = errno == EISDIR ? ReadFailure::kNotRegular : ReadFailure::kCannotOpen;
    reason = errno == EISDIR ? "is a folder, not a regular file" : std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = ReadFailure::kCannotRead;
    // Taken before the close, which may change errno.
    reason = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = ReadFailure::kNotRegular;
    reason = "is " + KindOfFile(info.st_mode) + ", not a regular file";
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  // Reset, so that variables used for an earlier attempt do not keep its failure.
  failure = ReadFailure::kNone;
  reason.clear();
  return fd;
}

FileBytes ReadRegularFile(const std::string& path, uint64_t maxBytes) {
  FileBytes result;
  const int fd = OpenRegularFile(path, result.failure, result.reason);
  if (fd < 0) {
    return result;
  }
  struct stat info {};
  // An early refusal by the reported size, which spares the reading and keeps the reserve below
  // within the cap.
  if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > maxBytes) {
    result.failure = ReadFailure::kTooLarge;
    result.reason = "is " + std::to_string(info.st_size) + " bytes, more than the " +
                    std::to_string(maxBytes) + " this file may have";
    ::close(fd);
    return result;
  }
  result.bytes.reserve(static_cast<size_t>(info.st_size));
  // The size may change while reading: the cap holds for what is read.
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any byte arrived, so it is simply repeated.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      result.failure = ReadFailure::kCannotRead;
      result.reason = std::strerror(errno);
      result.bytes.clear();
      break;
    }
    if (got == 0) {
      break;
    }
    // Tested before the insert, so the buffer never exceeds the cap; a file of exactly `maxBytes`
    // passes.
    if (result.bytes.size() + static_cast<size_t>(got) > maxBytes) {
      result.failure = ReadFailure::kTooLarge;
      result.reason = "is more than the " + std::to_string(maxBytes) + " bytes this file may have";
      // A failure hands back no partial contents.
      result.bytes.clear();
      break;
    }
    result.bytes.insert(result.bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return result;
}

}  // namespace dovrel::codec
