/*
 * Turns what a run is given into the magazine's options, then runs the magazine and reports its
 * exit code and leftover memory blocks.
 */
#include "support/MagazineOnHost.h"

#include <utility>

namespace dovrel::testing {

driver::MagazineOptions MagazineOptionsFor(const MagazineGiven& given) {
  driver::MagazineOptions options;
  options.parameters = given.parameters;
  // midas is captured by value, so the options may outlive `given`.
  options.environment = [midas = given.midas](const std::string& name) -> std::optional<std::string> {
    return name == "MIDAS" ? midas : std::nullopt;
  };
  options.xmsKb = given.xmsKb;
  options.dataFile = given.dataFile.string();
  options.moduleFile = given.moduleFile.string();
  return options;
}

MagazineEnd RunMagazineToEnd(host::Host& host, driver::MagazineOptions options) {
  driver::Magazine magazine(host, std::move(options));
  MagazineEnd end;
  end.exitCode = magazine.Run();
  // Read after Run has returned, while the magazine still exists.
  end.liveBlocksAtEnd = magazine.Memory().LiveBlocks();
  return end;
}

}  // namespace dovrel::testing
