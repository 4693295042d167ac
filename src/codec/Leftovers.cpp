/*
 * Reads the process id back out of a temporary file's name and finds the entries in a folder whose
 * process has ended. LeftoverProcess turns a name into an id or 0, Leftovers adds the test that
 * the process is gone, and RemoveLeftoverFiles deletes from that result. Errors are not reported:
 * a folder that cannot be listed gives an empty result.
 */
#include "codec/Leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace dovrel::codec {
namespace {

// Digits at `at`, advancing past them; false when there are none.
bool Digits(const std::string& name, size_t& at, long long& value) {
  const char* begin = name.data() + at;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars accepts a minus sign for a signed type, so signs are refused here. *begin is read
  // only after a digit run was found.
  if (error != std::errc{} || stop == begin || *begin == '-' || *begin == '+') {
    return false;
  }
  at += static_cast<size_t>(stop - begin);
  return true;
}

}  // namespace

pid_t LeftoverProcess(const std::string& name, const LeftoverPattern& pattern) {
  if (!name.starts_with(pattern.prefix) || !name.ends_with(pattern.suffix) ||
      name.size() < pattern.prefix.size() + pattern.suffix.size()) {
    return 0;
  }
  // With prefix ".a.", separator "." and suffix ".partial", the name ".a.12.0.partial" gives 12:
  // the attempt's digits end at 7, and 7 + 8 is the whole length of 15.
  size_t at = pattern.prefix.size();
  long long process = 0;
  long long attempt = 0;
  if (!Digits(name, at, process) || name.compare(at, pattern.separator.size(), pattern.separator) != 0) {
    return 0;
  }
  at += pattern.separator.size();
  if (!Digits(name, at, attempt) || at + pattern.suffix.size() != name.size() || process <= 0 ||
      process > INT32_MAX) {
    return 0;
  }
  return static_cast<pid_t>(process);
}

bool ProcessGone(pid_t process) {
  // Signal 0 delivers nothing; only the id is checked.
  return ::kill(process, 0) != 0 && errno == ESRCH;
}

std::vector<std::filesystem::path> Leftovers(const std::filesystem::path& folder,
                                             const LeftoverPattern& pattern) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const pid_t process = LeftoverProcess(it->path().filename().string(), pattern);
    if (process != 0 && process != ::getpid() && ProcessGone(process)) {
      found.push_back(it->path());
    }
  }
  return found;
}

void RemoveLeftoverFiles(const std::filesystem::path& folder, const LeftoverPattern& pattern) {
  for (const std::filesystem::path& leftover : Leftovers(folder, pattern)) {
    std::error_code error;
    // symlink_status does not follow links, so a link or folder with a matching name stays.
    if (std::filesystem::symlink_status(leftover, error).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(leftover, error);
    }
  }
}

}  // namespace dovrel::codec
