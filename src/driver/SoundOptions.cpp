/*
 * Turns option texts into MusicSettings. ParseSoundOptions checks each parameter's leading sign
 * and passes the rest to ParseSoundOption, which picks the setting by the first letter and reads
 * the remainder as its value. Parsing stops at the first error and returns its message; options
 * already applied stay in the settings.
 */
#include "driver/SoundOptions.h"

#include <cstddef>
#include <limits>

namespace dovrel::driver {
namespace {

// DOS hands a program each parameter as a length-prefixed string.
constexpr size_t kMaxParameterLength = 255;

// The digit's value in base 16, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The low 16 bits of a value, read as signed.
int16_t Low16(int64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

// Adds up digits from the right. A character that is no hex digit counts as 0 but keeps its place:
// "220" gives 544, "2x0" gives 512. After four digits the 16-bit weight wraps to 0, so "10220"
// also gives 544.
uint16_t HexValue(std::string_view text) {
  uint16_t value = 0;
  uint16_t weight = 1;
  for (size_t i = text.size(); i > 0; --i) {
    const int digit = HexDigit(text[i - 1]);
    const int count = digit < 0 ? 0 : digit;
    value = static_cast<uint16_t>(value + count * weight);
    weight = static_cast<uint16_t>(weight * 16U);
  }
  return value;
}

// Accepts leading spaces, a sign and "$" for hex: "$220" gives 544. Any other character makes the
// whole result 0, as in "12x".
int32_t DecimalValue(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == text.size()) {
    return 0;  // empty, a sign alone, or "$" without digits
  }
  // The magnitude may reach 2^31 for the most negative number; anything past
  // that is out of range however many digits follow.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    const int digit = HexDigit(text[at]);
    if (digit < 0 || digit >= base) {
      return 0;
    }
    magnitude = magnitude * base + digit;
    // Checked after every digit, so the next multiplication cannot overflow 64 bits.
    if (magnitude > kLimit) {
      return 0;
    }
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // Only +2147483648 gets caught here; with a minus sign the same magnitude is valid.
  if (value > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  return static_cast<int32_t>(value);
}

std::optional<std::string> ParseSoundOption(MusicSettings& settings, std::string_view text) {
  if (text.empty()) {
    return std::string(kUnknownOptionCharacter);
  }
  const std::string_view value = text.substr(1);
  switch (text[0]) {
    case 's': {
      // Widened to 64 bits because subtracting 1 from the lowest 32-bit number would overflow.
      // "s1" gives 0 and "s5" gives 4, while a bare "s" gives -1 and is refused.
      const int16_t device = Low16(int64_t{DecimalValue(value)} - 1);
      settings.deviceNumber = device;
      if (device < 0 || device > 4) {
        return std::string(kIllegalSoundDevice);
      }
      return std::nullopt;
    }
    case 'p':
      settings.port = HexValue(value);
      return std::nullopt;
    case 'i':
      settings.irq = Low16(DecimalValue(value));
      return std::nullopt;
    case 'd':
      settings.dma = Low16(DecimalValue(value));
      return std::nullopt;
    case 'c':
      settings.cardType = Low16(DecimalValue(value));
      return std::nullopt;
    case 'm':
      settings.mixingRate = static_cast<uint16_t>(DecimalValue(value) & 0xFFFF);
      return std::nullopt;
    case 'e':
      settings.noEms = 1;
      return std::nullopt;
    case 'o':
      // Letters apply from left to right, and each clears its opposite, so "81" ends as 16-bit. A
      // bad letter stops the loop with the earlier ones applied.
      for (const char c : value) {
        uint16_t set = 0;
        uint16_t clear = 0;
        switch (c) {
          case '8':
            set = OutputMode::Bits8;
            clear = OutputMode::Bits16;
            break;
          case '1':
            set = OutputMode::Bits16;
            clear = OutputMode::Bits8;
            break;
          case 'm':
            set = OutputMode::Mono;
            clear = OutputMode::Stereo;
            break;
          case 's':
            set = OutputMode::Stereo;
            clear = OutputMode::Mono;
            break;
          default:
            return std::string(kInvalidOutputModeCharacter);
        }
        settings.outputMode = static_cast<uint16_t>((settings.outputMode | set) & ~clear);
      }
      return std::nullopt;
    default:
      return std::string(kUnknownOptionCharacter);
  }
}

std::optional<std::string> ParseSoundOptions(MusicSettings& settings,
                                             std::span<const std::string> parameters) {
  for (const std::string& parameter : parameters) {
    // Characters past the 255th are ignored, not reported.
    const std::string_view text = std::string_view(parameter).substr(0, kMaxParameterLength);
    if (text.empty() || (text[0] != '-' && text[0] != '/')) {
      return std::string(kInvalidCommandLineOption);
    }
    if (auto error = ParseSoundOption(settings, text.substr(1))) {
      return error;
    }
  }
  return std::nullopt;
}

}  // namespace dovrel::driver
