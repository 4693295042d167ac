/*
 * Writes a file through a temporary neighbour and a rename, or straight into a FIFO or character
 * device. The constructor chooses the route and opens the stream, Write and Flush feed it,
 * Complete flushes and closes it, and Commit runs Complete before the rename. The first failure
 * stays in error_ and stops later writes; done_ tells Commit and the destructor that nothing is
 * left to do. An output destroyed before Commit loses its temporary file.
 */
#include "codec/OutputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "codec/Leftovers.h"

namespace dovrel::codec {
namespace {

constexpr int kMaxLinks = 40;

std::string Reason() {
  // Callers clear errno before the call they report on, so an older error is not blamed.
  return errno != 0 ? std::string{std::strerror(errno)} : std::string{"unknown error"};
}

// Follows symbolic links at the last step until a non-link (or nothing).
bool ResolveLinks(std::string& path, std::string& error) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    std::error_code failed;
    const auto status = std::filesystem::symlink_status(path, failed);
    // A missing path also ends the walk with success, so a dangling link yields the name of the
    // file to create.
    if (failed || status.type() != std::filesystem::file_type::symlink) {
      return true;
    }
    const std::filesystem::path link = std::filesystem::read_symlink(path, failed);
    if (failed) {
      error = "cannot read the link: " + failed.message();
      return false;
    }
    // A relative link counts from the link's own folder: /a/b pointing to c/d becomes /a/c/d.
    path = link.is_absolute() ? link.string() : (std::filesystem::path(path).parent_path() / link).string();
  }
  error = "too many levels of symbolic links";
  return false;
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string{"."} : parent.string();
}

}  // namespace

OutputFile::OutputFile(const std::string& path, FinalLink link) : target_(path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (link == FinalLink::kRefuse) {
      Fail("is a symbolic link, which is not followed here");
      return;
    }
    if (!ResolveLinks(target_, error_)) {
      return;
    }
  }
  // From here info describes the resolved target; its mode is used again below for the
  // replacement's permissions.
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      Fail("is a folder, not a file");
      return;
    }
    if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
      Fail("is not a regular file, a FIFO or a character device");
      return;
    }
    // Renaming over a FIFO or a device would replace it: written directly.
    // O_NONBLOCK keeps a FIFO without a reader from blocking the open.
    errno = 0;
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      Fail(errno == ENXIO ? std::string{"cannot write: a FIFO that nobody reads"}
                          : "cannot open: " + Reason());
      return;
    }
    // Blocking mode returns once the open has succeeded, so that a slow reader makes writes wait
    // instead of failing with EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      Fail("cannot open: " + Reason());
    }
    // temporary_ stays empty on this route, which tells the later steps that there is nothing to
    // sync, rename or unlink.
    return;
  }
  // A fresh name in the same folder, so the rename stays on one file system;
  // a name taken (another output to the same target, a crashed run's
  // leftover) moves on to the next attempt.
  const std::string base = std::filesystem::path(target_).filename().string();
  // What a killed run left of the same target goes first.
  RemoveLeftoverFiles(FolderOf(target_), LeftoverPattern{"." + base + ".", ".", ".partial"});
  for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
    const std::string candidate =
        (std::filesystem::path(FolderOf(target_)) /
         ("." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".partial"))
            .string();
    errno = 0;
    // O_EXCL makes a taken name fail with EEXIST, so another output's file is never opened or
    // truncated here.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) {
        continue;
      }
      Fail("cannot create a file in " + FolderOf(target_) + ": " + Reason());
      return;
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(candidate.c_str());
      Fail("cannot create: " + Reason());
      return;
    }
    // Set only once the file exists and has a stream, so Discard unlinks only a file that this
    // object created.
    temporary_ = candidate;
    if (exists) {
      ::fchmod(fd, info.st_mode & 07777);  // the replacement keeps the old file's permissions
    }
  }
  // Reached without a stream only when all 100 names were taken.
  if (file_ == nullptr) {
    Fail("cannot create a temporary file in " + FolderOf(target_));
  }
}

OutputFile::~OutputFile() {
  if (!done_) {
    Discard();
  }
}

void OutputFile::Fail(const std::string& what) {
  // The first message is kept, since later failures are often its consequences.
  if (error_.empty()) {
    error_ = what;
  }
}

bool OutputFile::Write(std::span<const uint8_t> bytes) {
  // After Complete the stream is null, so a late write returns false without recording an error.
  if (Failed() || done_ || file_ == nullptr) {
    return false;
  }
  errno = 0;
  // stdio buffers the bytes, so a full disk may show only in Flush or Complete. An empty span
  // succeeds without touching the stream.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail("cannot write: " + Reason());
    return false;
  }
  return true;
}

bool OutputFile::Write(std::string_view text) {
  return Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool OutputFile::Flush() {
  if (Failed() || done_ || file_ == nullptr) {
    return false;
  }
  errno = 0;
  if (std::fflush(file_) != 0) {
    Fail("cannot write: " + Reason());
    return false;
  }
  return true;
}

std::string OutputFile::Complete() {
  // A repeated call returns the first outcome, which lets Commit follow an explicit Complete.
  if (done_ || completed_) {
    return error_;
  }
  completed_ = true;
  if (file_ != nullptr && !Failed()) {
    errno = 0;
    // Synced too when it replaces a file: a rename of unwritten blocks would
    // put an empty file in place after a crash.
    const bool written = std::fflush(file_) == 0 && (temporary_.empty() || ::fsync(::fileno(file_)) == 0);
    if (!written) {
      Fail("cannot write: " + Reason());
    }
  }
  if (file_ != nullptr) {
    errno = 0;
    // Closing can still report a write error. The stream is gone either way, so file_ is cleared
    // before Discard could close it again.
    if (std::fclose(file_) != 0) {
      Fail("cannot write: " + Reason());
    }
    file_ = nullptr;
  }
  if (Failed()) {
    Discard();
  }
  return error_;
}

std::string OutputFile::Commit() {
  if (done_) {
    return error_;
  }
  Complete();
  // After a failure Complete has called Discard, which sets done_, so a broken temporary file is
  // not renamed over the target.
  if (!done_ && !temporary_.empty()) {
    struct stat info {};
    // Noted before the rename, because afterwards the target exists in both cases.
    replaced_ = ::lstat(target_.c_str(), &info) == 0;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
      Fail("cannot write: " + Reason());
      ::unlink(temporary_.c_str());
    }
  }
  done_ = true;
  return error_;
}

void OutputFile::TakeBack() {
  // WriteWholeFiles calls this only on outputs whose Commit succeeded. A target that replaced an
  // older file stays, as the old content cannot be brought back.
  if (done_ && !Failed() && !temporary_.empty() && !replaced_) {
    ::unlink(target_.c_str());
  }
}

void OutputFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
  done_ = true;
}

std::string WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, FinalLink link) {
  OutputFile file(path, link);
  // The result can be ignored: a failure stays in error_ and comes back from Commit.
  file.Write(bytes);
  return file.Commit();
}

std::string WriteWholeFiles(std::span<const WholeFile> files, FinalLink link) {
  // Held by pointer because an OutputFile can be neither copied nor moved.
  std::vector<std::unique_ptr<OutputFile>> outputs;
  for (const WholeFile& file : files) {
    outputs.push_back(std::make_unique<OutputFile>(file.path, link));
    outputs.back()->Write(file.bytes);
    if (const std::string error = outputs.back()->Complete(); !error.empty()) {
      return file.path + ": " + error;  // the destructors drop what the others wrote
    }
  }
  // Renames start only when every file is complete. If the third of four fails, n is 2: outputs 0
  // and 1 are taken back, and the destructor drops the fourth's temporary file.
  for (size_t n = 0; n < outputs.size(); ++n) {
    if (const std::string error = outputs[n]->Commit(); !error.empty()) {
      for (size_t back = 0; back < n; ++back) {
        outputs[back]->TakeBack();
      }
      return files[n].path + ": " + error;
    }
  }
  return {};
}

bool PipeWithoutReader(int fd) {
  struct stat info {};
  // No events are requested, as poll reports POLLERR regardless; the zero timeout below keeps the
  // call from waiting.
  pollfd poll{fd, 0, 0};
  return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && ::poll(&poll, 1, 0) == 1 &&
         (poll.revents & POLLERR) != 0;
}

}  // namespace dovrel::codec
