#pragma once
// A shell command whose standard output is a pipe that nobody reads any
// more, as behind `| head -c1` once head has gone, without the race of a
// real head: a FIFO in `folder` is opened by the shell for reading and
// writing, then for writing, and the reading end is closed before the
// command starts, so every write the command makes fails with EPIPE.

#include <filesystem>
#include <string>

namespace dovrel::testing {

// `command` (already quoted for sh) with that pipe as its standard output;
// run it with std::system.
std::string WithClosedPipeAsOutput(const std::filesystem::path& folder, const std::string& command);

}  // namespace dovrel::testing
