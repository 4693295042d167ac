#pragma once
// The whole magazine: owns every subsystem, wires them together in one
// place, and runs the start-up sequence, the title, the main menu and the
// shutdown. Every end of the program comes out of Run() as an exit code.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/Music.h"
#include "graphics/Palette.h"
#include "graphics/Screen.h"
#include "graphics/TextRenderer.h"
#include "host/Host.h"
#include "host/HostSettings.h"
#include "input/Cursor.h"
#include "input/Mouse.h"
#include "screens/ScreenContext.h"
#include "store/DataLoader.h"
#include "store/ExtendedMemory.h"

namespace dovrel::driver {

struct MagazineOptions {
  std::vector<std::string> parameters;  // the command line without the program name
  host::EnvironmentLookup environment;  // for MIDAS
  uint32_t xmsKb = 65535;               // extended memory; 0 = no XMS driver
  std::string dataFile = std::string(format::kDataFileName);
  std::string moduleFile = std::string(format::kModuleFileName);
  // For tests: called once the data file is loaded, with the store, to
  // inject faults into later allocations or to watch the blocks.
  std::function<void(store::ExtendedMemory&)> afterLoading = {};
};

class Magazine {
 public:
  Magazine(host::Host& host, MagazineOptions options);
  ~Magazine();
  Magazine(const Magazine&) = delete;
  Magazine& operator=(const Magazine&) = delete;

  // Runs the program to its end and returns the exit code.
  int Run();

  // For tests: the store, and the music component.
  [[nodiscard]] const store::ExtendedMemory& Memory() const { return memory_; }
  [[nodiscard]] const Music& MusicComponent() const { return music_; }

 private:
  struct Reading;  // what exists once the data file is loaded

  void Start();
  void ShowTitleLines();
  void LoadIssue();
  void StartGraphics();
  void ResetMouse();
  void StartMusicIfPresent();
  void Shutdown();
  // Ends after a bad sound option: text mode, the message, music closed,
  // store released.
  [[noreturn]] void FatalError(const std::string& message);
  // Ends after a music failure (the component has closed itself).
  [[noreturn]] void MusicFailed(const MusicFailure& failure);
  // The run-time's own error report: one line, store released.
  int RuntimeFailure(int code, const std::string& what);
  void ReleaseStore();

  host::Host& host_;
  MagazineOptions options_;
  store::ExtendedMemory memory_;
  graphics::Screen screen_;
  graphics::PaletteControl palette_;
  graphics::TextRenderer text_;
  input::Mouse mouse_;
  input::Cursor cursor_;
  Music music_;
  screens::SharedScreenState shared_;
  std::optional<store::LoadedIssue> issue_;
  uint32_t storeDataEnd_ = 0;
  bool storeHeld_ = false;
  bool graphicsMode_ = false;
  std::unique_ptr<Reading> reading_;
};

}  // namespace dovrel::driver
