// The sound options over arbitrary words, in the MIDAS variable and on the
// command line, then the music component set up from them and playing the
// example module for a moment of virtual time in whatever format they
// asked for. Promises:
// - the command-line parser answers only with its four messages;
// - a bad MIDAS word is a parser failure naming the word, nothing else;
// - a device setting outside 0..4 comes only with "Illegal Sound Device";
// - the component opens, plays and closes whatever the settings, and ends
//   with the audio closed.
//
// Input: NUL-separated words: the MIDAS variable first, then the
// parameters.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "authoring/S3mWriter.h"
#include "driver/Music.h"
#include "driver/SoundOptions.h"
#include "host/headless/HeadlessHost.h"
#include "support/ExampleSong.h"

namespace {

namespace driver = dovrel::driver;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

const std::vector<uint8_t>& ExampleModule() {
  static const std::vector<uint8_t> module = dovrel::authoring::s3m::WriteS3m(dovrel::testing::ExampleSong());
  return module;
}

bool KnownParserMessage(const std::string& message) {
  return message == driver::kInvalidCommandLineOption || message == driver::kIllegalSoundDevice ||
         message == driver::kInvalidOutputModeCharacter || message == driver::kUnknownOptionCharacter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  const std::string midas = words.front();
  const std::vector<std::string> parameters(words.begin() + 1, words.end());

  driver::MusicSettings settings;
  if (const std::optional<std::string> error = driver::ParseSoundOptions(settings, parameters)) {
    if (!KnownParserMessage(*error)) {
      Broken("the parser answered with a message of its own making");
    }
  } else if (settings.deviceNumber < -1 || settings.deviceNumber > 4) {
    Broken("a device outside -1..4 without a message");
  }

  dovrel::host::HostSettings hostSettings;
  hostSettings.host = "headless";
  dovrel::host::headless::HeadlessHost host(hostSettings,
                                            dovrel::host::headless::HeadlessHost::ConsoleSink{});
  driver::Music music(host);
  const dovrel::host::EnvironmentLookup environment =
      [&midas](const std::string& name) -> std::optional<std::string> {
    return name == "MIDAS" ? std::optional<std::string>(midas) : std::nullopt;
  };
  try {
    music.MusicSetDefaults();
    music.MusicReadEnvironment(environment);
    if (driver::ParseSoundOptions(music.Settings(), parameters)) {
      return 0;  // the driver ends with the message before any music starts
    }
    music.MusicInit();
    music.MusicLoadModule(ExampleModule());
    music.MusicPlay();
    host.Delay(50);
    music.StopMusic();
  } catch (const driver::MusicFailure& failure) {
    const bool parser = failure.kind == driver::MusicFailure::Kind::kParser &&
                        failure.text.starts_with("MIDAS parser error: ");
    const bool hardware = failure.kind == driver::MusicFailure::Kind::kHardware;
    if (!parser && !hardware) {
      Broken("a failure other than a parser error or a missing device");
    }
  }
  if (music.Output() != driver::MusicOutput::kNone || music.Playing()) {
    Broken("the component did not close");
  }
  const auto& trace = host.TraceLines();
  size_t opens = 0;
  size_t closes = 0;
  for (const std::string& line : trace) {
    opens += line.find(" audio open ") != std::string::npos ? 1 : 0;
    closes += line.ends_with(" audio close") ? 1 : 0;
  }
  if (opens != closes) {
    Broken("the audio output was left open");
  }
  return 0;
}
