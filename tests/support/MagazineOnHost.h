#pragma once
// One whole run of the magazine in-process, as the scenario tests and the
// fuzz targets both make it: the options from what the run is given, then
// the magazine run to its end on a host. Each caller adds its own host, files
// and checks around it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/Magazine.h"
#include "host/Host.h"

namespace dovrel::testing {

// What a run is given besides its host and script.
struct MagazineGiven {
  std::vector<std::string> parameters;  // the command line
  std::optional<std::string> midas;     // the MIDAS variable, unset by default
  uint32_t xmsKb = 65535;
  std::filesystem::path dataFile;
  std::filesystem::path moduleFile;
};

// The magazine's options for `given`: its command line, its data and module
// files, and an environment holding MIDAS alone.
driver::MagazineOptions MagazineOptionsFor(const MagazineGiven& given);

struct MagazineEnd {
  int exitCode = -1;
  size_t liveBlocksAtEnd = 0;  // extended-memory blocks still allocated
};

// Runs the magazine on `host` until it ends.
MagazineEnd RunMagazineToEnd(host::Host& host, driver::MagazineOptions options);

}  // namespace dovrel::testing
