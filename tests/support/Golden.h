#pragma once
// Golden images: a screen rendered through its DAC and compared, pixel by
// decoded pixel, with tests/golden/NAME.png.
//
// - No reference yet: the candidate is written there and the test fails, so
//   that someone looks at it before committing it.
// - A mismatch: NAME-ACTUAL.png is written beside the reference and the
//   failure names the first differing pixel and how many differ.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dovrel::testing {

inline constexpr int kGoldenWidth = 640;
inline constexpr int kGoldenHeight = 480;

// 640 × 480 palette indices through a 6-bit DAC to 8-bit RGB, three bytes a
// pixel; an intensity v shows as (v × 255 + 31) ÷ 63, the hosts' own rule,
// so a headless snapshot and a golden image agree.
std::vector<uint8_t> RenderThroughDac(std::span<const uint8_t, 307200> frame,
                                      std::span<const uint8_t, 768> dac);

// Adds a GoogleTest failure unless the rendered screen matches NAME.png.
void ExpectMatchesGolden(const std::string& name, std::span<const uint8_t, 307200> frame,
                         std::span<const uint8_t, 768> dac);

}  // namespace dovrel::testing
