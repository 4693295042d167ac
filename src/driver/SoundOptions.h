#pragma once
// The magazine's sound options: the command-line parameters (and the words of
// the MIDAS variable) that choose and configure the sound device. Each option
// is a prefix "-" or "/", a lower-case letter and a value:
//
//   s  decimal   device 1..5 (GUS, PAS, WSS, SB, no sound); stored as index 0..4
//   p  hex       I/O port          i  decimal  IRQ
//   d  decimal   DMA channel       c  decimal  card type
//   m  decimal   mixing rate (Hz)  e  (any)    do not use EMS
//   o  chars     output format: 8 = 8-bit, 1 = 16-bit, m = mono, s = stereo
//
// The parser never ends the program itself: it returns the first error's
// message, and the caller ends through FatalError with it. Options before the
// bad one stay applied.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dovrel::driver {

// `outputMode` flags; 0 lets the music component choose (stereo, 16-bit).
struct OutputMode {
  static constexpr uint16_t Mono = 1;
  static constexpr uint16_t Stereo = 2;
  static constexpr uint16_t Bits8 = 4;
  static constexpr uint16_t Bits16 = 8;
};

// The music component's settings record; the member initialisers are the
// defaults MusicSetDefaults gives.
struct MusicSettings {
  uint16_t noEms = 0;           // 1 = do not use expanded memory ("e")
  int16_t deviceNumber = -1;    // 0 GUS, 1 PAS, 2 WSS, 3 SB, 4 silence; -1 detect ("s")
  uint16_t port = 0xFFFF;       // I/O base port; FFFFh = not given ("p")
  int16_t irq = -1;             // -1 = not given ("i")
  int16_t dma = -1;             // -1 = not given ("d")
  int16_t cardType = -1;        // card type within the family; -1 = not given ("c")
  uint16_t mixingRate = 44100;  // Hz ("m")
  uint16_t outputMode = 0;      // OutputMode flags; 0 = the component chooses ("o")

  friend bool operator==(const MusicSettings&, const MusicSettings&) = default;
};

// The parser's messages, byte for byte as the program prints them.
inline constexpr std::string_view kInvalidCommandLineOption = "Invalid command line option";
inline constexpr std::string_view kIllegalSoundDevice = "Illegal Sound Device";
inline constexpr std::string_view kInvalidOutputModeCharacter = "Invalid output mode character";
inline constexpr std::string_view kUnknownOptionCharacter = "Unknown option character";

// Applies the parameters in order (the program's parameters 1..n, without the
// program name). A parameter must begin with "-" or "/"; the rest goes to
// ParseSoundOption. Returns the first error's message; nullopt when all were
// good. Parameters are cut to 255 characters, as DOS hands them over.
[[nodiscard]] std::optional<std::string> ParseSoundOptions(MusicSettings& settings,
                                                           std::span<const std::string> parameters);

// Applies one option text (a parameter without its prefix character).
[[nodiscard]] std::optional<std::string> ParseSoundOption(MusicSettings& settings, std::string_view text);

// Hexadecimal digits in 16-bit arithmetic that wraps, so only the last four
// digits matter; "" gives 0. A character that is no hex digit counts 0.
uint16_t HexValue(std::string_view text);

// Leading spaces, an optional sign, then decimal digits or "$" and hex digits;
// the whole text must be used and the number must fit in a signed 32-bit
// integer, otherwise 0.
int32_t DecimalValue(std::string_view text);

}  // namespace dovrel::driver
