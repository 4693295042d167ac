// The viewer's entry point: reads the host's settings, builds the host the
// settings name, runs the magazine and returns its exit code.

#include "driver/Program.h"

int main(int argc, char** argv) {
  return dovrel::driver::RunProgram(argc, argv);
}
