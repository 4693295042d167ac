/*
 * Turns sound settings into an open audio output and a playing module. Settings are gathered
 * first, from defaults, the MIDAS variable and the command line; MusicInit then opens the output,
 * MusicLoadModule puts a player in module_, and MusicPlay sets playing_. From then on the host
 * calls Render on the audio thread, which shares module_ and playing_ with the calls made here, so
 * changes to them take the audio lock while an output is open. MusicClose undoes it all, and Fail
 * runs it before throwing.
 */
#include "driver/Music.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <utility>

#include "codec/Escaped.h"
#include "codec/RegularFile.h"
#include "driver/ModulePlayer.h"

namespace dovrel::driver {
namespace {

constexpr std::string_view kMidasVariable = "MIDAS";
constexpr std::string_view kParserPrefix = "MIDAS parser error: ";
constexpr std::string_view kErrorPrefix = "MIDAS Error: ";

constexpr int16_t kSilentDevice = 4;
constexpr int16_t kDetect = -1;

// libopenmpt renders at any rate in this range.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
constexpr int kDefaultRate = 44100;

// The audio call-back renders in chunks of this many frames, so its buffer
// is allocated once, on the main thread.
constexpr size_t kChunkFrames = 1024;

constexpr size_t kMaxPascalString = 255;
// Scream Tracker 3 modules are a few MB at most; far beyond that is no module.
constexpr uint64_t kMaxModuleBytes = uint64_t{48} << 20;

// Render relies on these limits: scratch_ has room for two channels, and any depth other than 8 is
// written as 16-bit.
bool Usable(const host::AudioFormat& format) {
  return format.rate >= kLowestRate && format.rate <= kHighestRate &&
         (format.channels == 1 || format.channels == 2) && (format.bits == 8 || format.bits == 16);
}

std::string_view DeviceName(int16_t device) {
  switch (device) {
    case kDetect:
      return "detect";
    case 0:
      return "GUS";
    case 1:
      return "PAS";
    case 2:
      return "WSS";
    case 3:
      return "SB";
    case kSilentDevice:
      return "silence";
    default:
      return "?";
  }
}

// -1 marks a value that was not given.
std::string Given(int16_t value) {
  return value == -1 ? std::string("-") : std::to_string(value);
}

// Prints without leading zeros: 0x220 gives "0220", then "220h". For port 0 no other digit is
// found, so the erase is held to three characters and "0h" remains. 0xFFFF is the unsigned form of
// -1, not given.
std::string HexPort(uint16_t port) {
  if (port == 0xFFFF) {
    return "-";
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) {
    text += kDigits[(port >> shift) & 0xF];
  }
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  return text + "h";
}

std::string FormatText(int rate, int channels, int bits) {
  return std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : "stereo") + " " + std::to_string(bits) +
         "-bit";
}

// Holds the audio lock only while an output is open: without one there is no
// other thread to keep off.
class OptionalAudioGuard {
 public:
  // The lock, when taken, is held until this object goes out of scope.
  OptionalAudioGuard(host::Host& host, bool open) {
    if (open) {
      guard_.emplace(host);
    }
  }

 private:
  std::optional<host::AudioGuard> guard_;
};

}  // namespace

char* ToZeroTerminated(std::span<char> destination, std::string_view source) {
  if (destination.empty()) {
    return destination.data();
  }
  // One byte is kept for the zero: "ABCDEF" into four bytes becomes "ABC" and the zero.
  const size_t length = std::min({source.size(), kMaxPascalString, destination.size() - 1});
  std::copy_n(source.data(), length, destination.data());
  destination[length] = '\0';
  return destination.data();
}

Music::Music(host::Host& host) : host_(host) {}

// The output has to be closed before the members go, because its call-back holds a pointer to this
// object.
Music::~Music() {
  MusicClose();
}

std::optional<std::string> Music::StartMusic(std::span<const std::string> parameters,
                                             const host::EnvironmentLookup& environment,
                                             std::string_view moduleFile) {
  MusicSetDefaults();
  MusicReadEnvironment(environment);
  // Runs after the MIDAS words and on the same settings_, so the command line has the last word. A
  // bad option returns before any output is opened.
  if (auto error = ParseSoundOptions(settings_, parameters)) {
    return error;
  }
  MusicInit();
  // The player takes a zero-terminated name; a path of a test may be longer
  // than a DOS name, so the buffer fits the whole of it.
  std::vector<char> name(moduleFile.size() + 1);
  // ToZeroTerminated stops at 255 characters, so a path of 300 is copied in the other branch,
  // whole, into its 301 bytes.
  if (moduleFile.size() <= kMaxPascalString) {
    ToZeroTerminated(name, moduleFile);
  } else {
    std::copy(moduleFile.begin(), moduleFile.end(), name.begin());
    name.back() = '\0';
  }
  MusicLoadModule(name.data());
  // Does nothing when the music library could not be loaded; the start still counts as successful.
  MusicPlay();
  return std::nullopt;
}

void Music::MusicSetDefaults() {
  settings_ = MusicSettings{};
}

void Music::MusicReadEnvironment(const host::EnvironmentLookup& environment) {
  // An empty lookup function is treated like an unset variable.
  const std::optional<std::string> value =
      environment ? environment(std::string(kMidasVariable)) : std::nullopt;
  if (!value) {
    return;
  }
  std::string_view rest = *value;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(start);
    // A word runs to the next blank or to the end of the value. It has at least one character, as
    // rest now starts with a non-blank, so word[0] below exists.
    const std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(word.size());
    std::optional<std::string> error;
    if (word[0] != '-' && word[0] != '/') {
      error = "Option without - or /";
    } else {
      error = ParseSoundOption(settings_, word.substr(1));
    }
    if (error) {
      // Thrown directly and not through Fail, which would put the other prefix in front. Words
      // before the bad one have already changed settings_.
      throw MusicFailure{MusicFailure::Kind::kParser,
                         std::string(kParserPrefix) + *error + " in \"" + codec::Escaped(word) + "\""};
    }
  }
}

void Music::MusicInit() {
  // A second MusicInit first gives up the output and the module of the one before.
  MusicClose();
  // Set before the output is tried, so that MusicClose, when called by Fail, does not return
  // early.
  initialised_ = true;
  const int rate =
      settings_.mixingRate == 0 ? kDefaultRate : std::max<int>(kLowestRate, settings_.mixingRate);
  const int channels = (settings_.outputMode & OutputMode::Mono) != 0 ? 1 : 2;
  const int bits = (settings_.outputMode & OutputMode::Bits8) != 0 ? 8 : 16;
  format_ = host::AudioFormat{rate, channels, bits};
  if (settings_.deviceNumber == kSilentDevice) {
    output_ = MusicOutput::kSilence;
    return;
  }
  // Sized for stereo, 2048 samples, and filled before AudioOpen, since the call-back may run as
  // soon as the output is open. Until MusicPlay it finds playing_ false and writes silence.
  scratch_.assign(kChunkFrames * 2, 0);
  bool opened = host_.AudioOpen(format_, [this](std::span<uint8_t> out) { Render(out); });
  if (opened && !Usable(format_)) {
    // Closed here by hand: audioOpen_ is still false, so MusicClose would leave this output open.
    host_.AudioClose();
    opened = false;
  }
  if (opened) {
    audioOpen_ = true;
    output_ = MusicOutput::kAudio;
  } else if (settings_.deviceNumber == kDetect) {
    output_ = MusicOutput::kSilence;
  } else {
    Fail(MusicFailure::Kind::kHardware, "Sound Device hardware failure");
  }
}

void Music::MusicLoadModule(const char* fileName) {
  // A regular file of a size a module can have: a FIFO or device under the
  // module's name cannot block or flood the start, and is a module that
  // could not be opened.
  const codec::FileBytes file = codec::ReadRegularFile(fileName, kMaxModuleBytes);
  // Asked before Ok(), so that a file over the 48 MB limit is called an invalid module and not one
  // that could not be opened.
  if (file.failure == codec::ReadFailure::kTooLarge) {
    Fail(MusicFailure::Kind::kInvalidModule, "Invalid module file");
  }
  if (!file.Ok()) {
    Fail(MusicFailure::Kind::kOpenFile, "Unable to open file");
  }
  MusicLoadModule(file.bytes);
}

void Music::MusicLoadModule(std::span<const uint8_t> bytes) {
  // libopenmpt is loaded only now, the first time music is wanted. Without
  // it the magazine goes on in silence, as with no module at all.
  std::string reason;
  const MusicLibrary library = LoadMusicLibrary(reason);
  if (library.open == nullptr) {
    std::fprintf(
        stderr,
        "dovrel: no music: %s (install libopenmpt with apt-get install libopenmpt0, or reinstall dovrel)\n",
        reason.c_str());
    return;
  }
  OwnedModulePlayer loaded = library.Open(bytes);
  if (!loaded) {
    Fail(MusicFailure::Kind::kInvalidModule, "Invalid module file");
  }
  // Declared outside the locked block, so the old player is freed after the lock is released and
  // the audio thread does not wait for that.
  OwnedModulePlayer previous;
  {
    OptionalAudioGuard guard(host_, audioOpen_);
    previous = std::exchange(module_, std::move(loaded));
    // A newly loaded module stays silent until MusicPlay, even if the one before was playing.
    playing_ = false;
  }
}

void Music::MusicPlay() {
  // Read without the lock, as the audio thread only reads module_ and never changes it.
  if (!module_) {
    return;
  }
  OptionalAudioGuard guard(host_, audioOpen_);
  playing_ = true;
  module_->SetPlaying(true);
}

void Music::MusicStop() {
  OptionalAudioGuard guard(host_, audioOpen_);
  playing_ = false;
  if (module_) {
    module_->SetPlaying(false);
  }
}

void Music::MusicClose() {
  // A module loaded without MusicInit still has to be freed, so both conditions must hold to
  // return.
  if (!initialised_ && !module_) {
    return;
  }
  MusicStop();
  if (audioOpen_) {
    // Not under the lock: closing waits for a running call-back to finish.
    host_.AudioClose();
    audioOpen_ = false;
  }
  // Needs no lock: with the output closed, no call-back is left that could use the module.
  // settings_ and format_ keep their values, so Describe still works afterwards.
  module_.reset();
  output_ = MusicOutput::kNone;
  initialised_ = false;
}

void Music::StopMusic() {
  // With no module, an open output stays open until MusicClose or the destructor.
  if (module_ == nullptr) {
    return;
  }
  MusicStop();
  MusicClose();
}

// Closing comes first, so whoever catches the failure finds the output closed and no module
// loaded.
void Music::Fail(MusicFailure::Kind kind, std::string_view message) {
  MusicClose();
  throw MusicFailure{kind, std::string(kErrorPrefix) + std::string(message)};
}

// Fills the whole of out, whatever the player delivers. In 16-bit stereo a frame is 4 bytes, so
// 4099 bytes are 1024 frames and 3 bytes of silence at the end.
void Music::Render(std::span<uint8_t> out) {
  const size_t channels = static_cast<size_t>(format_.channels);
  const bool eightBit = format_.bits == 8;
  const size_t frameBytes = channels * (eightBit ? 1U : 2U);
  const size_t frames = out.size() / frameBytes;
  const auto rate = static_cast<int32_t>(format_.rate);
  size_t at = 0;
  for (size_t done = 0; done < frames;) {
    // 5000 frames are rendered as four chunks of 1024 and one of 904.
    const size_t chunk = std::min(frames - done, kChunkFrames);
    size_t got = 0;
    if (playing_ && module_) {
      try {
        got = module_->Render(rate, chunk, static_cast<int>(channels), scratch_.data());
      } catch (...) {
        got = 0;  // nothing may escape onto the audio thread; this chunk stays silent
      }
    }
    const size_t samples = chunk * channels;
    // Whatever the player did not fill is zeroed, because scratch_ still holds the previous chunk.
    // With 1000 of 1024 stereo frames rendered, samples 2000 to 2047 are cleared; when stopped,
    // got is 0 and the whole chunk is. The min keeps a larger count inside the chunk.
    std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(std::min(got, chunk) * channels),
              scratch_.begin() + static_cast<std::ptrdiff_t>(samples), int16_t{0});
    if (eightBit) {
      for (size_t i = 0; i < samples; ++i) {
        // 8-bit sound is unsigned with its middle at 128: -32768 becomes 0, 0 becomes 128 and
        // 32767 becomes 255.
        out[at++] = static_cast<uint8_t>((scratch_[i] >> 8) + 128);
      }
    } else {
      std::memcpy(out.data() + at, scratch_.data(), samples * sizeof(int16_t));
      at += samples * sizeof(int16_t);
    }
    done += chunk;
  }
  // A partial frame at the end (the host asked for an odd size) is silence.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), eightBit ? uint8_t{128} : uint8_t{0});
}

std::string Music::Describe() const {
  std::string line = "music device " + std::string(DeviceName(settings_.deviceNumber));
  line += " port " + HexPort(settings_.port) + " irq " + Given(settings_.irq) + " dma " +
          Given(settings_.dma) + " card " + Given(settings_.cardType) + " ems " +
          (settings_.noEms != 0 ? "off" : "on");
  const int channels = (settings_.outputMode & OutputMode::Mono) != 0 ? 1 : 2;
  const int bits = (settings_.outputMode & OutputMode::Bits8) != 0 ? 8 : 16;
  // Shows the settings as given, beside the format in use: a rate of 0 reads "asked 0 Hz" while
  // the output may say 44100 Hz.
  line += "; asked " + FormatText(settings_.mixingRate, channels, bits) + "; output ";
  switch (output_) {
    case MusicOutput::kNone:
      line += "closed";
      break;
    case MusicOutput::kSilence:
      line += "silence";
      break;
    case MusicOutput::kAudio:
      line += "audio " + FormatText(format_.rate, format_.channels, format_.bits);
      break;
  }
  line += playing_ ? ", playing" : ", stopped";
  return line;
}

// Needs no Music object and no audio output. The reason for a failed load is dropped, so the
// caller cannot tell a missing library from bytes that are no module.
std::optional<ModuleInfo> InspectModule(std::span<const uint8_t> bytes) {
  std::string reason;
  const MusicLibrary library = LoadMusicLibrary(reason);
  ModuleInfo info;
  if (library.inspect == nullptr || !library.inspect(bytes.data(), bytes.size(), &info)) {
    return std::nullopt;
  }
  return info;
}

}  // namespace dovrel::driver
