#pragma once
// The process around the magazine: settings, the host they name, the one
// exit route, and the exit code.

namespace dovrel::driver {

int RunProgram(int argc, char** argv);

}  // namespace dovrel::driver
