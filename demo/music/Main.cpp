// dovrel-demo-music: writes the demo issue's module and checks that
// libopenmpt plays it as meant (channels, length before the loop).
//
//   dovrel-demo-music OUT.s3m

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Composition.h"
#include "codec/S3mWriter.h"
#include "driver/Music.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dovrel-demo-music OUT.s3m\n";
    return 2;
  }
  try {
    const auto song = dovrel::demo::music::WinterNight();
    const std::vector<uint8_t> bytes = dovrel::codec::s3m::WriteS3m(song);
    const auto info = dovrel::driver::InspectModule(bytes);
    if (!info) {
      std::cerr << "dovrel-demo-music: libopenmpt does not load the module\n";
      return 1;
    }
    std::cout << "module: " << info->channels << " channels, " << info->orders << " orders, "
              << info->patterns << " patterns, " << info->samples << " samples, " << info->durationSeconds
              << " s before it loops\n";
    if (info->channels < 4 || info->durationSeconds < 60) {
      std::cerr << "dovrel-demo-music: the module should have at least 4 channels and 60 seconds\n";
      return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
