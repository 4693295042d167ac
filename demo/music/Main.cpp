// dovrel-demo-music: writes the demo issue's module and checks that
// libopenmpt plays it as meant (channels, length before the loop).
//
//   dovrel-demo-music OUT.s3m

#include <exception>
#include <fstream>
#include <iostream>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Composition.h"
#include "authoring/S3mWriter.h"

int main(int argc, char** argv) {
  // A wrong argument count returns 2, while failures further down return 1, so a calling script
  // can tell them apart.
  if (argc != 2) {
    std::cerr << "usage: dovrel-demo-music OUT.s3m\n";
    return 2;
  }
  try {
    const auto song = dovrel::demo::music::WinterNight();
    const std::vector<uint8_t> bytes = dovrel::authoring::s3m::WriteS3m(song);
    // What the viewer's player will make of it.
    std::ostringstream log;
    // The constructor throws if libopenmpt can't load the bytes, and the handler below then
    // returns 1. Its messages go to log, which isn't printed.
    const openmpt::module module(bytes, log);
    const int channels = module.get_num_channels();
    const double seconds = module.get_duration_seconds();
    std::cout << "module: " << channels << " channels, " << module.get_num_orders() << " orders, "
              << module.get_num_patterns() << " patterns, " << module.get_num_samples() << " samples, "
              << seconds << " s before it loops\n";
    // Checked before the output is opened, since opening truncates: a module that fails here
    // leaves an existing file as it was.
    if (channels < 4 || seconds < 60) {
      std::cerr << "dovrel-demo-music: the module should have at least 4 channels and 60 seconds\n";
      return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the test after it catches a failed open, write or flush
    // alike. Testing before the close could miss a full disk.
    out.close();
    if (!out) {
      std::cerr << "dovrel-demo-music: cannot write " << argv[1] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "dovrel-demo-music: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
