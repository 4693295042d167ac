/*
 * Decides whether a module, or a library it needs, can be mapped without reaching past the end of
 * its file. ProgramHeaders does the real check on an open descriptor, and FileProblem wraps it for
 * a path. For the libraries, OwnInterpreter finds the loader this process runs under,
 * LoaderListing runs it as a child on the module, and the paths it resolves go through
 * FileProblem. Results travel as text: an empty string means that no problem was found, which
 * includes the case where the loader could not be found or started.
 */
#include "driver/ModuleFileCheck.h"

#if DOVREL_MODULES

#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "codec/RegularFile.h"

namespace dovrel::driver {
namespace {

// The loader's listing of a large module is a few KB; more is not a listing.
constexpr size_t kMaxListing = size_t{1} << 20;

// pread may deliver fewer bytes than asked, so this loops until size is used up; a return of 0 is
// the end of the file and counts as failure. The descriptor's own read position does not move.
bool ReadAt(int fd, void* into, size_t size, uint64_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    bytes += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Subtracts because offset + size could wrap: with fileSize 1000, offset 100 and size 2^64 - 50
// the sum would be 50 and pass, while here size <= 900 fails. The first test keeps the subtraction
// from wrapping in turn.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// A successful result is never empty, because a header count of 0 is refused; an empty vector
// therefore goes with a filled problem.
std::vector<ElfW(Phdr)> ProgramHeaders(int fd, std::string& problem) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    problem = std::string{"cannot be read: "} + std::strerror(errno);
    return {};
  }
  const auto fileSize = static_cast<uint64_t>(info.st_size);
  ElfW(Ehdr) head{};
  if (fileSize < sizeof head || !ReadAt(fd, &head, sizeof head, 0) ||
      std::memcmp(head.e_ident, ELFMAG, SELFMAG) != 0) {
    problem = "is not an ELF file (" + std::to_string(fileSize) + " bytes)";
    return {};
  }
  // The table is read straight into ElfW(Phdr) structs, so class and entry size must match this
  // build. PN_XNUM says that the real count is kept elsewhere in the file, which is not followed
  // here.
  if (head.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      head.e_phentsize != sizeof(ElfW(Phdr)) || head.e_phnum == 0 || head.e_phnum == PN_XNUM) {
    problem = "is not a shared object for this machine";
    return {};
  }
  std::vector<ElfW(Phdr)> headers(head.e_phnum);
  const uint64_t tableSize = uint64_t{head.e_phnum} * sizeof(ElfW(Phdr));
  // In a 64-bit file, ten entries of 56 bytes at offset 64 need 624 bytes.
  if (!Inside(head.e_phoff, tableSize, fileSize) || !ReadAt(fd, headers.data(), tableSize, head.e_phoff)) {
    problem = "is cut short: " + std::to_string(fileSize) + " bytes, without its whole program header table";
    return {};
  }
  for (const ElfW(Phdr) & segment : headers) {
    const bool read =
        segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC || segment.p_type == PT_INTERP;
    // p_filesz counts, not p_memsz, since memory beyond the file's part is zero-filled and needs
    // no bytes. In a file of 10000 bytes, a segment at 8192 with 4096 bytes fails (4096 > 1808)
    // and is reported as reaching byte 12288.
    if (read && !Inside(segment.p_offset, segment.p_filesz, fileSize)) {
      problem = "is cut short: " + std::to_string(fileSize) + " bytes, but its segments reach byte " +
                std::to_string(segment.p_offset + segment.p_filesz);
      return {};
    }
  }
  return headers;
}

std::string FileProblem(const std::string& path) {
  codec::ReadFailure failure{};
  std::string reason;
  const int fd = codec::OpenRegularFile(path, failure, reason);
  if (fd < 0) {
    return path + " " + (failure == codec::ReadFailure::kNotRegular ? reason : "cannot be opened: " + reason);
  }
  std::string problem = ElfSegmentsProblem(fd);
  ::close(fd);
  return problem.empty() ? problem : path + " " + problem;
}

// The dynamic loader this program runs under (its PT_INTERP), or empty.
std::string OwnInterpreter() {
  codec::ReadFailure failure{};
  std::string reason;
  const int fd = codec::OpenRegularFile("/proc/self/exe", failure, reason);
  if (fd < 0) {
    return {};
  }
  std::string problem;
  std::string interpreter;
  // When the headers cannot be read the vector is empty, the loop does not run and the result
  // stays empty.
  for (const ElfW(Phdr) & segment : ProgramHeaders(fd, problem)) {
    // The stored path includes its closing zero, so a size of 1 would be an empty path.
    if (segment.p_type == PT_INTERP && segment.p_filesz > 1 && segment.p_filesz < 4096) {
      interpreter.resize(segment.p_filesz);
      if (!ReadAt(fd, interpreter.data(), interpreter.size(), segment.p_offset)) {
        interpreter.clear();
      }
      interpreter.resize(std::strlen(interpreter.c_str()));
    }
  }
  ::close(fd);
  return interpreter;
}

// The problem of the last file the loader tried (LD_DEBUG=libs says
// "trying file=PATH"), when it has one.
std::string LastTried(const std::string& listing, const std::string& module) {
  const std::string mark = "trying file=";
  // The last file tried is the one the loader was most likely reading when it died, hence the
  // search from the end.
  const size_t at = listing.rfind(mark);
  if (at == std::string::npos) {
    return {};
  }
  const size_t start = at + mark.size();
  std::string problem = FileProblem(listing.substr(start, listing.find('\n', start) - start));
  if (!problem.empty()) {
    problem += " (needed by " + module + ")";
  }
  return problem;
}

// What the dynamic loader lists for `module` ("\tNAME => PATH (0x...)" a
// library), with the environment of this process; empty with `problem` set
// when the listing itself died on a damaged file.
std::string LoaderListing(const std::string& interpreter, const std::string& module, std::string& problem) {
  int pipe[2];
  // Close-on-exec keeps the pipe's own descriptors out of the loader; the two copies made by
  // adddup2 below stay open across the exec.
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  std::string list = "--list";
  std::vector<char*> arguments{const_cast<char*>(interpreter.c_str()), list.data(),
                               const_cast<char*>(module.c_str()), nullptr};
  // With the files it tries listed too, so that the one it died on can be
  // named.
  std::vector<char*> environment;
  // An LD_DEBUG already set is left out, so that the value added below is the only one the child
  // sees.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "LD_DEBUG=", 9) != 0) {
      environment.push_back(*variable);
    }
  }
  std::string debug = "LD_DEBUG=libs";
  environment.push_back(debug.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, interpreter.c_str(), &actions, nullptr, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  std::string listing;
  if (spawned == 0) {
    char chunk[4096];
    // Reads to the end before waitpid: a child with more output than the pipe holds would block
    // while this process waited for it. The end arrives only because the parent has closed its own
    // write end.
    for (;;) {
      const ssize_t got = ::read(pipe[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      // Past the limit the output is still read but dropped, so the child can finish.
      if (listing.size() < kMaxListing) {
        listing.append(chunk, static_cast<size_t>(got));
      }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Only death by a signal counts as damage. A loader that exits with an error code leaves its
    // listing to be used as it is.
    if (WIFSIGNALED(status)) {
      problem = LastTried(listing, module);
      if (problem.empty()) {
        problem = module +
                  " or a library it needs is damaged: the dynamic loader, reading them, ended with " +
                  ::strsignal(WTERMSIG(status));
      }
      listing.clear();
    }
  }
  ::close(pipe[0]);
  return listing;
}

}  // namespace

// Only the message is wanted, so the headers are dropped. The descriptor stays open for the
// caller.
std::string ElfSegmentsProblem(int fd) {
  std::string problem;
  ProgramHeaders(fd, problem);
  return problem;
}

std::string ModuleFileProblem(const std::string& module) {
  return FileProblem(module);
}

std::string ModuleLibrariesProblem(const std::string& module) {
  const std::string interpreter = OwnInterpreter();
  if (interpreter.empty()) {
    return {};  // no loader to ask: the module's own file was all there was to check
  }
  std::string problem;
  const std::string listing = LoaderListing(interpreter, module, problem);
  // A library listed as "not found" has no " => /" and is passed over; the later dlopen reports
  // it.
  for (size_t at = listing.find(" => /"); at != std::string::npos; at = listing.find(" => /", at + 1)) {
    const size_t start = at + 4;
    const size_t end = listing.find(" (0x", start);
    // The address must follow on the same line, or the path would run into the next one. In
    // "libm.so.6 => /lib/libm.so.6 (0x7f00)" the path runs from the slash to the blank before the
    // bracket.
    if (end == std::string::npos || listing.find('\n', start) < end) {
      continue;
    }
    if (std::string damaged = FileProblem(listing.substr(start, end - start)); !damaged.empty()) {
      damaged += " (needed by " + module + ")";
      return damaged;
    }
  }
  return problem;
}

}  // namespace dovrel::driver

#endif
