#include "support/ClosedPipe.h"

#include <sys/stat.h>

#include <stdexcept>

namespace dovrel::testing {

std::string WithClosedPipeAsOutput(const std::filesystem::path& folder, const std::string& command) {
  const std::filesystem::path fifo = folder / "closed-pipe";
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make a FIFO in " + folder.string());
  }
  // 4 opens both ends, so that 5 (the writer) does not wait for a reader;
  // closing 4 leaves a pipe without one.
  return "exec 4<>'" + fifo.string() + "' 5>'" + fifo.string() + "' 4<&-; " + command + " >&5 5>&-";
}

}  // namespace dovrel::testing
