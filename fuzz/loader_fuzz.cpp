// The data file loader over a whole file, held to its promise: either a
// loaded store (one block, big enough for what was exploded into it, the
// sprite bank at offset 0, every loaded record inside the exploded bytes)
// and nothing printed; or one of its messages, exactly, and no block left
// allocated; or the run-time's disk-read error for a file shorter than its
// head, again with no block left.
//
// Input: the data file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/Cp866.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"
#include "store/ExtendedMemory.h"
#include "support/WholeMagazine.h"

namespace {

namespace format = dovrel::format;
namespace store = dovrel::store;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

bool IsMessage(const std::string& console) {
  for (const char* text : {"0ШИБКА: Не найден файл данных", "0ШИБКА: Файл данных поврежден"}) {
    if (console == "\r\n" + dovrel::codec::Cp866(text) + "\r\n") {
      return true;
    }
  }
  const std::string memory = "\r\n" + dovrel::codec::Cp866("[У Вас] ПР0БЛЕМА: памяти только ");
  return console.starts_with(memory) && console.ends_with(dovrel::codec::Cp866("Kбайт") + "\r\n");
}

void CheckLoaded(const store::LoadedIssue& issue, const store::DataLoader& loader,
                 const store::ExtendedMemory& memory, const std::string& console) {
  if (!console.empty()) {
    Broken("a successful load printed something");
  }
  if (memory.LiveBlocks() != 1 || loader.DataDamaged()) {
    Broken("a successful load left other than one block, or a damaged flag");
  }
  const uint32_t end = loader.NextStoreOffset();
  if (memory.BlockSize(issue.storeHandle) < end) {
    Broken("more was exploded than the store holds");
  }
  const format::DataDirectory& d = issue.directory;
  if (d.spriteBank.offset != 0) {
    Broken("the sprite bank is not at store offset 0");
  }
  const auto inside = [end](const format::DirectoryEntry& entry) { return entry.offset <= end; };
  for (int n = 1; n <= d.pictureCount; ++n) {
    if (!inside(d.Picture(n))) {
      Broken("a picture's store offset lies past the exploded bytes");
    }
  }
  for (int n = 1; n <= d.galleryCount; ++n) {
    if (!inside(d.GalleryEntry(n))) {
      Broken("a gallery's store offset lies past the exploded bytes");
    }
  }
  for (int n = 1; n <= d.textCount; ++n) {
    if (!inside(d.Text(n))) {
      Broken("a text's store offset lies past the exploded bytes");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = dovrel::fuzz::WriteRunFile("dovrel4.dat", std::span(data, size));
  dovrel::host::HostSettings settings;
  settings.host = "headless";
  dovrel::host::headless::HeadlessHost host(settings, dovrel::host::headless::HeadlessHost::ConsoleSink{});
  store::ExtendedMemory memory(65535);
  store::DataLoader loader(host, memory);
  try {
    const store::LoadedIssue issue = loader.LoadDataFile(file.string());
    CheckLoaded(issue, loader, memory, host.ConsoleBytes());
  } catch (const dovrel::host::ProgramEnd& end) {
    if (end.exitCode != 0 || !IsMessage(host.ConsoleBytes())) {
      Broken("an end other than exit code 0 with one of the loader's messages");
    }
    if (memory.LiveBlocks() != 0) {
      Broken("a block left allocated after a message");
    }
  } catch (const dovrel::host::RuntimeError& error) {
    if (error.code != dovrel::host::kExitDiskRead || size >= format::kHeadSize) {
      Broken("a run-time error other than a short file's disk-read error");
    }
    if (memory.LiveBlocks() != 0) {
      Broken("a block left allocated after a run-time error");
    }
  }
  return 0;
}
