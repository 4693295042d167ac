#pragma once
// The sprites' run-length coding (the PCX scheme): a byte C0h..FFh is a run,
// the next byte repeated (byte & 3Fh) times, 1..63; any other byte is one
// pixel of that value. A value of C0h or above is therefore always written as
// a run. Pixels fill rows of `width` left to right, rows top to bottom; there
// is no end marker.
//
// The viewer draws the two kinds of sprite differently, and the encoder
// follows the drawer:
// - band frames (sprites 1-12) are drawn opaque and the row end is tested
//   after every pixel, so a run may continue into the next row;
// - transparent sprites (13-20) test the row end only after a whole token:
//   a run that passed a row end would go on drawing on the same screen line,
//   so the encoder never lets a run cross a row end.
//
// The decoder here is a reference for tests and tools; the viewer's own
// drawer (src/graphics) decodes straight onto the screen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dovrel::authoring {

inline constexpr uint8_t kRunFlag = 0xC0;
inline constexpr uint32_t kMaxRun = 63;

enum class SpriteKind : uint8_t {
  kBandFrame,    // opaque; runs may continue across a row end
  kTransparent,  // colour 0 transparent; a run never crosses a row end
};

// Codes width × rows pixels (row-major, `pixels.size()` must be width × rows).
std::vector<uint8_t> EncodeSpriteRle(std::span<const uint8_t> pixels, uint32_t width, SpriteKind kind);

enum class SpriteRleError : uint8_t {
  kNone,
  kTruncated,  // the data ended before the last row was complete
  kZeroRun,    // a run byte C0h (a run of length 0)
  // A run passes the end of its row: for a transparent sprite any row (the
  // drawer would shift the rest of the sprite right), for a band frame the
  // last row (the drawer would draw below the sprite).
  kRunAcrossRowEnd,
};

struct DecodedSprite {
  std::vector<uint8_t> pixels;  // width × rows; what the drawer puts on an all-zero screen
  size_t bytesUsed = 0;         // data bytes up to the token that completed the last row
  SpriteRleError error = SpriteRleError::kNone;
};

// Decodes width × rows pixels. Reads nothing past `data`. On an error the
// pixels decoded so far are kept and the rest stay 0, except that a sprite
// bigger than its data could ever fill (more than 32 pixels a data byte)
// gives kTruncated with no pixels at all.
DecodedSprite DecodeSpriteRle(std::span<const uint8_t> data, uint32_t width, uint32_t rows, SpriteKind kind);

}  // namespace dovrel::authoring
