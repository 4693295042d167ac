#pragma once
// The music component: plays the Scream Tracker 3 module in the background
// through libopenmpt and the host's audio output, configured by the sound
// options (driver/SoundOptions.h).
//
// What the driver calls, in order:
//   Music music(host);                        // host must outlive music
//   if (auto bad = music.StartMusic(parameters, environment)) {
//     FatalError(*bad);                       // a bad command-line option
//   }
//   ... music.Describe() for the trace ...
//   music.StopMusic();                        // at shutdown (nothing if no module)
//   music.MusicClose();                       // from FatalError (nothing before MusicInit)
//
// Failures of the component itself (a bad MIDAS word, no audio output for a
// given device, a file that cannot be opened or is no module) come out of
// StartMusic as a thrown MusicFailure whose `text` is the whole line to print.
// The component has closed itself by then; the driver sets text mode, writes
// `text` and a line end, releases the store and ends with exit code 0.
//
// Devices as a modern user expects them: 1..4 (GUS, PAS, WSS, SB; index 0..3)
// are all the host's audio output; 5 (index 4) is silence and opens no audio;
// detection (-1) takes the audio output when it opens and silence otherwise.
// A given device 1..4 whose output does not open is a hardware failure.
// `mixingRate` is the output rate: 0 means the default 44100, a rate below
// libopenmpt's lowest (8000) is raised to 8000 (16 bits cannot exceed its
// highest, 192000). `outputMode` 0 is stereo 16-bit; Mono/Stereo and
// Bits8/Bits16 choose. Port, IRQ, DMA and card type have no meaning for the
// host's output: they are kept and shown by Describe(). `noEms` does nothing.
//
// Threading: the module is rendered in the host's audio call-back on the
// audio thread; every call here that touches the module holds the audio lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/ModulePlayer.h"
#include "driver/SoundOptions.h"
#include "format/FileNames.h"
#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::driver {

class ModulePlayer;

struct MusicFailure {
  enum class Kind {
    kParser,         // a bad word in the MIDAS variable
    kOpenFile,       // "Unable to open file"
    kInvalidModule,  // "Invalid module file"
    kHardware,       // "Sound Device hardware failure"
  };
  Kind kind;
  std::string text;  // the whole line to print, e.g. "MIDAS Error: Invalid module file"
};

// Where the music goes once MusicInit has run.
enum class MusicOutput { kNone, kAudio, kSilence };

// Copies the characters of `source` (at most 255, as in a length-prefixed
// string) and a zero byte into `destination`; returns destination.data().
// What does not fit (size - 1 characters) is cut off; an empty destination
// is left alone.
char* ToZeroTerminated(std::span<char> destination, std::string_view source);

class Music {
 public:
  explicit Music(host::Host& host);
  ~Music();  // MusicClose
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // The whole start: MusicSetDefaults, MusicReadEnvironment, ParseSoundOptions
  // over `parameters` (the program's parameters without its name), MusicInit,
  // MusicLoadModule of `moduleFile`, MusicPlay. Returns the message of a bad
  // command-line option (nothing is initialised then); throws MusicFailure.
  [[nodiscard]] std::optional<std::string> StartMusic(std::span<const std::string> parameters,
                                                      const host::EnvironmentLookup& environment,
                                                      std::string_view moduleFile = format::kModuleFileName);

  // The steps, for the driver's tests and tools.
  void MusicSetDefaults();
  // Applies the MIDAS variable's words; throws MusicFailure (kParser).
  void MusicReadEnvironment(const host::EnvironmentLookup& environment);
  // Opens the output; throws MusicFailure (kHardware) after closing itself.
  void MusicInit();
  // Loads the module named by a zero-terminated path; throws MusicFailure
  // (kOpenFile, kInvalidModule) after closing itself.
  void MusicLoadModule(const char* fileName);
  // As MusicLoadModule, from bytes in memory.
  void MusicLoadModule(std::span<const uint8_t> bytes);
  // Starts playing the loaded module, looping for ever.
  void MusicPlay();
  // Stops playing; the output then renders silence.
  void MusicStop();
  // Closes the output and frees the module. Nothing before MusicInit.
  void MusicClose();
  // MusicStop then MusicClose, when a module is loaded.
  void StopMusic();

  // The loaded module, or null when no music was started.
  [[nodiscard]] const ModulePlayer* ModuleHandle() const { return module_.get(); }
  [[nodiscard]] const MusicSettings& Settings() const { return settings_; }
  MusicSettings& Settings() { return settings_; }
  [[nodiscard]] MusicOutput Output() const { return output_; }
  // The format the host's output opened with (meaningful for kAudio).
  [[nodiscard]] const host::AudioFormat& Format() const { return format_; }
  [[nodiscard]] bool Playing() const { return playing_; }
  // One line for the trace: the device, its given port, IRQ, DMA, card type,
  // the rate and format, and where the output went.
  [[nodiscard]] std::string Describe() const;

 private:
  void Render(std::span<uint8_t> out);
  [[noreturn]] void Fail(MusicFailure::Kind kind, std::string_view message);

  host::Host& host_;
  MusicSettings settings_;
  MusicOutput output_ = MusicOutput::kNone;
  host::AudioFormat format_;
  bool initialised_ = false;
  bool audioOpen_ = false;
  bool playing_ = false;  // read by the audio call-back under the audio lock
  OwnedModulePlayer module_;
  std::vector<int16_t> scratch_;  // render buffer of the audio call-back
};

// What libopenmpt sees in a module (ModuleInfo in ModulePlayer.h); nullopt
// when libopenmpt cannot load the bytes, or cannot itself be loaded.
std::optional<ModuleInfo> InspectModule(std::span<const uint8_t> bytes);

}  // namespace dovrel::driver
