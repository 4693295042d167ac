// The viewer's entry point: reads the host's settings, builds the host the
// settings name, runs the magazine and returns its exit code.

#include "driver/Program.h"

#ifdef __EMSCRIPTEN__
#include "host/web/Page.h"
#endif

int main(int argc, char** argv) {
  const int exitCode = dovrel::driver::RunProgram(argc, argv);
#ifdef __EMSCRIPTEN__
  // The first wait already returned main to the browser; this end of the
  // program is a resumed one, which only the page's own call reports.
  dovrel::host::web::PageProgramEnded(exitCode);
#endif
  return exitCode;
}
