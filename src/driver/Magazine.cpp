/*
 * Runs the magazine from its first title lines to its credits, and turns each early end into an
 * exit code. Start loads the issue, switches to graphics, sets up mouse and music, then stays in
 * the menu until the reader leaves; Shutdown follows only when Start returns normally. Early ends
 * are thrown as ProgramEnd and caught in Run, which does no clean-up for them, so the code that
 * throws must restore text mode and release the store first. The flags storeHeld_ and
 * graphicsMode_ record what is still to be undone.
 */
#include "driver/Magazine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <utility>

#include "codec/Escaped.h"
#include "driver/MainMenu.h"
#include "driver/Messages.h"
#include "driver/TitleScreen.h"
#include "graphics/PictureCopy.h"
#include "host/ProgramEnd.h"
#include "screens/LinkedTextReader.h"
#include "screens/SectionContents.h"
#include "screens/TextEntry.h"
#include "screens/Viewer.h"

namespace dovrel::driver {

namespace {

constexpr uint32_t kLoadingPauseMs = 100;
constexpr uint32_t kShutdownPauseMs = 10;
constexpr int kExitNoXms = 2;

// FirstParameter: parameter 1 cut to 10 characters, a..z upper-cased.
std::string FirstParameter(const std::vector<std::string>& parameters) {
  if (parameters.empty()) {
    return {};
  }
  // "/sound" becomes "/SOUND", while "/soundcheck" becomes "/SOUNDCHEC" and so does not match the
  // usage request.
  std::string first = parameters.front().substr(0, 10);
  for (char& c : first) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return first;
}

// Opens the file read-only and closes it again; a failure is no error.
// Non-blocking, so that a FIFO under the name cannot stop the start here.
bool FileExists(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

// The magazine's own message says only that the data file is missing; this
// line on standard error says where the viewer looked and what to do.
void NoteMissingDataFile(const std::string& dataFile, const store::DataLoader& loader) {
  // Shown as an absolute path, so the reader sees which folder a bare file name was looked for in;
  // if that fails the path is printed as given.
  std::error_code error;
  std::filesystem::path file = std::filesystem::absolute(dataFile, error);
  if (error) {
    file = dataFile;
  }
  if (loader.DataFileMissing()) {
    std::fprintf(stderr,
                 "dovrel: no %.*s in %s; start dovrel in the issue's folder, or name it: dovrel FOLDER or "
                 "dovrel FOLDER/%.*s\n",
                 static_cast<int>(format::kDataFileName.size()), format::kDataFileName.data(),
                 codec::Escaped(file.parent_path().string()).c_str(),
                 static_cast<int>(format::kDataFileName.size()), format::kDataFileName.data());
  } else {
    std::fprintf(stderr, "dovrel: cannot read the data file %s: %s\n", codec::Escaped(file.string()).c_str(),
                 loader.OpenFailure().c_str());
  }
}

}  // namespace

// The subsystems that need the loaded issue: its store handle, directory and
// sprite index.
struct Magazine::Reading {
  // The menu's callbacks capture `this`, so a Reading must stay at one address; Magazine holds it
  // through a pointer and never moves it.
  Reading(Magazine& magazine, const store::LoadedIssue& issue)
      : pictures(magazine.host_, magazine.memory_, issue.storeHandle, issue.sprites, magazine.palette_),
        context{magazine.host_,         magazine.memory_,  issue.directory, issue.storeHandle,
                magazine.storeDataEnd_, magazine.palette_, pictures,        magazine.text_,
                magazine.mouse_,        magazine.cursor_},
        texts(context),
        viewer(context, magazine.shared_, texts),
        reader(context, magazine.shared_, texts, viewer),
        contents(context, magazine.shared_, texts, viewer),
        menu(context, magazine.shared_,
             driver::MenuScreens{[this] { reader.Run(); }, [this] { contents.Run(); },
                                 [this] { viewer.Run(); }}) {}

  // Members are built in this order, and each later one takes earlier ones: context needs
  // pictures, texts needs context, and the screens need both context and texts. Reordering them
  // would hand out objects not yet built.
  graphics::PictureCopy pictures;
  screens::ScreenContext context;
  screens::TextEntryStore texts;
  screens::PageTurningViewer viewer;
  screens::LinkedTextReader reader;
  screens::SectionContents contents;
  MainMenu menu;
};

// memory_ reads its size from options_, not from the parameter already moved from, so options_ has
// to be declared before memory_ in the class.
Magazine::Magazine(host::Host& host, MagazineOptions options)
    : host_(host),
      options_(std::move(options)),
      memory_(options_.xmsKb),
      screen_(host),
      palette_(host),
      text_(host),
      mouse_(host),
      cursor_(host),
      music_(host) {}

// Defined here because destroying the unique_ptr needs the full Reading type, which the header
// only declares.
Magazine::~Magazine() = default;

int Magazine::Run() {
  try {
    Start();
    Shutdown();
    return 0;
  } catch (const host::ProgramEnd& end) {
    return end.exitCode;
  } catch (const host::RuntimeError& error) {
    return RuntimeFailure(error.code, error.what);
  } catch (const std::bad_alloc&) {
    return RuntimeFailure(host::kExitHeapOverflow, "out of memory (heap overflow)");
  }
}

void Magazine::Start() {
  ShowTitleLines();
  // Tested before extended memory, so the usage list can be read on a machine set up without any.
  if (FirstParameter(options_.parameters) == "/SOUND") {
    PrintUsage(host_);
    throw host::ProgramEnd{0};
  }
  if (!memory_.XmsDetect()) {
    host_.Write(message::NoXms());
    host_.Write(kLineEnd);
    throw host::ProgramEnd{kExitNoXms};
  }
  host_.Write(message::PleaseWait());
  host_.Write(kLineEnd);
  host_.Delay(kLoadingPauseMs);
  LoadIssue();
  StartGraphics();
  ResetMouse();
  StartMusicIfPresent();
  palette_.BlackOutPalette();
  cursor_.HideCursor();
  TitleScreen(reading_->context);
  reading_->menu.Run();
}

void Magazine::ShowTitleLines() {
  host_.Write(kLineEnd);
  host_.Write(message::Title());
  host_.Write(kLineEnd);
  if (options_.parameters.empty()) {
    host_.Write(message::SoundHint());
    host_.Write(kLineEnd);
  }
}

void Magazine::LoadIssue() {
  store::DataLoader loader(host_, memory_);
  try {
    issue_ = loader.LoadDataFile(options_.dataFile);
  } catch (const host::ProgramEnd&) {
    // Only a file that was missing or could not be opened gets the extra line; other ends of the
    // loader pass through. The rethrow keeps the loader's exit code.
    if (loader.DataFileMissing() || !loader.OpenFailure().empty()) {
      NoteMissingDataFile(options_.dataFile, loader);
    }
    throw;
  }
  // Set before Reading is built, so that running out of memory there, or a throw from
  // afterLoading, still releases the store in RuntimeFailure.
  storeHeld_ = true;
  // Has to be known before Reading is made, since its context is given this value.
  storeDataEnd_ = loader.NextStoreOffset();
  reading_ = std::make_unique<Reading>(*this, *issue_);
  if (options_.afterLoading) {
    options_.afterLoading(memory_);
  }
}

void Magazine::StartGraphics() {
  if (!screen_.SetVideoMode(graphics::kVesaMode)) {
    host_.Write(kLineEnd);
    host_.Write(message::NoVesa());
    host_.Write(kLineEnd);
    // Released by hand because Run only returns the exit code of a ProgramEnd. graphicsMode_ is
    // still false at this point, so no text mode is set.
    ReleaseStore();
    throw host::ProgramEnd{0};
  }
  graphicsMode_ = true;
  text_.BuildFont(issue_->rawFont);
  issue_->rawFont.fill(0);  // RawFont is given back once expanded
  palette_.BlackOutPalette();
}

void Magazine::ResetMouse() {
  if (!mouse_.ResetMouse()) {
    host_.SetTextMode();
    graphicsMode_ = false;
    host_.Write(kLineEnd);
    host_.Write(message::NoMouse());
    host_.Write(kLineEnd);
    ReleaseStore();
    throw host::ProgramEnd{0};
  }
}

void Magazine::StartMusicIfPresent() {
  // Without a module file the sound options are not even looked at, so a malformed one goes
  // unreported.
  if (!FileExists(options_.moduleFile)) {
    return;
  }
  try {
    // A returned text means a bad option and ends through FatalError, which closes the music
    // itself; a thrown MusicFailure ends through MusicFailed, which does not.
    if (const std::optional<std::string> bad =
            music_.StartMusic(options_.parameters, options_.environment, options_.moduleFile)) {
      FatalError(*bad);
    }
    host_.TraceEvent(music_.Describe());
  } catch (const MusicFailure& failure) {
    MusicFailed(failure);
  }
}

void Magazine::Shutdown() {
  host_.Delay(kShutdownPauseMs);
  palette_.FadeOut();
  // The handle is null when no module was started, and there is then nothing to stop.
  if (music_.ModuleHandle() != nullptr) {
    try {
      music_.StopMusic();
    } catch (const MusicFailure& failure) {
      // Does not return: the credits are skipped, and Run still gives exit code 0.
      MusicFailed(failure);
    }
  }
  ReleaseStore();
  cursor_.HideCursor();
  mouse_.ShutdownMouse();
  host_.SetTextMode();
  graphicsMode_ = false;
  PrintCredits(host_);
}

void Magazine::FatalError(const std::string& message) {
  // Text mode comes before the message, which is meant for the text screen.
  host_.SetTextMode();
  graphicsMode_ = false;
  host_.Write(message);
  host_.Write(kLineEnd);
  music_.MusicClose();
  ReleaseStore();
  throw host::ProgramEnd{0};
}

void Magazine::MusicFailed(const MusicFailure& failure) {
  host_.SetTextMode();
  graphicsMode_ = false;
  host_.Write(failure.text);
  host_.Write(kLineEnd);
  ReleaseStore();
  throw host::ProgramEnd{0};
}

int Magazine::RuntimeFailure(int code, const std::string& what) {
  // A failure can come before graphics started or after Shutdown left it; the flag keeps the mode
  // from being set again then.
  if (graphicsMode_) {
    host_.SetTextMode();
    graphicsMode_ = false;
  }
  music_.MusicClose();
  ReleaseStore();
  // Written last, after the clean-up; an exhausted heap reads "Runtime error 203: out of memory
  // (heap overflow)".
  host_.Write("Runtime error " + std::to_string(code) + ": " + what);
  host_.Write(kLineEnd);
  return code;
}

void Magazine::ReleaseStore() {
  // The flag makes repeated calls harmless and guards issue_, which is empty until loading
  // succeeds. A failure late in Shutdown, for instance, calls this a second time through
  // RuntimeFailure.
  if (storeHeld_) {
    memory_.XmsRelease(issue_->storeHandle);
    storeHeld_ = false;
  }
}

}  // namespace dovrel::driver
