#pragma once
// Everything on the screen that is not text or the pointer comes from
// extended memory through this object: full pictures, saved strips of whole
// rows, and the run-length coded sprites (the bottom band's frames drawn
// opaque at row 390, other sprites drawn anywhere with colour 0
// transparent).
//
// Whole-row copies go between the store and the flat frame buffer in one
// copy each (through a scratch buffer, since the screen is not an
// extended-memory block). Sprite data is fetched in one move and decoded
// pixel by pixel through host::FrameBuffer::Put, which drops writes outside
// the screen. The decoder reads only the bytes it fetched, so a damaged
// stream stops early instead of running on.

#include <array>
#include <cstdint>
#include <vector>

#include "format/ScreenLayout.h"
#include "format/SpriteIndex.h"
#include "graphics/Palette.h"
#include "host/Host.h"
#include "store/ExtendedMemory.h"

namespace dovrel::graphics {

inline constexpr uint32_t kPageFrameBuffer = 15768;  // work buffer of DrawPageFrame
inline constexpr uint32_t kSpriteBuffer = 10768;     // work buffer of DrawSprite
inline constexpr uint32_t kWarningToneHz = 3000;
inline constexpr uint32_t kWarningToneMs = 100;

// Bytes a sprite's data is fetched as: packedSize with bit 0 cleared, plus 2.
constexpr uint32_t SpriteFetchCount(uint16_t packedSize) {
  return (packedSize & ~uint32_t{1}) + 2;
}
// KB that SaveStrip allocates for rows first..end−1 (always one extra KB).
constexpr uint16_t StripKb(uint16_t first, uint16_t end) {
  return static_cast<uint16_t>((end > first ? (end - first) * 640U : 0U) / 1024U + 1U);
}

class PictureCopy {
 public:
  // storeHandle names the ResourceStore; sprites is its sprite index with
  // store offsets (both must outlive this object). ShowPicture writes the
  // picture's palette into palette.ScreenPalette().
  PictureCopy(host::Host& host, store::ExtendedMemory& memory, uint16_t storeHandle,
              const format::SpriteIndex& sprites, PaletteControl& palette);

  // Rows ShowPicture copies: 480 (the default), or 390 to keep the band.
  [[nodiscard]] uint16_t PictureRows() const { return pictureRows_; }
  void SetPictureRows(uint16_t rows) { pictureRows_ = rows; }
  // Top-left pixel of the next DrawSprite.
  [[nodiscard]] uint16_t SpriteX() const { return spriteX_; }
  [[nodiscard]] uint16_t SpriteY() const { return spriteY_; }
  void SetSpritePosition(uint16_t x, uint16_t y) {
    spriteX_ = x;
    spriteY_ = y;
  }

  // The picture at storeOffset: its 768-byte palette into ScreenPalette (not
  // uploaded), its first PictureRows rows onto screen rows 0..PictureRows−1.
  void ShowPicture(uint32_t storeOffset);
  // ShowPicture over rows 0..389 only, the band left as it is; PictureRows
  // ends at 480.
  void ShowPictureAboveBand(uint32_t storeOffset) {
    SetPictureRows(format::kBandTopRow);
    ShowPicture(storeOffset);
    SetPictureRows(format::kFullPictureRows);
  }
  // Allocates StripKb(first, end) KB and copies screen rows first..end−1
  // into it; returns the handle (the caller releases it). A failed
  // allocation gives a handle that names no block: restoring it does nothing.
  uint16_t SaveStrip(uint16_t first, uint16_t end);
  // Copies the first (end − first) × 640 bytes of the block onto screen rows
  // first..end−1 (they need not be the rows it was saved from).
  void RestoreStrip(uint16_t first, uint16_t end, uint16_t handle);

  // Sprite 1..20 drawn opaque from pixel (0, 390); the row end is tested
  // after every pixel, so a run may carry on into the next row. Data beyond
  // the 15768-byte buffer is not fetched.
  void DrawPageFrame(uint8_t sprite);
  // Sprite 1..20 drawn from (SpriteX, SpriteY), colour 0 transparent; the
  // row end is tested after each whole token, so a run passing the row end
  // keeps drawing on the same line. A sprite whose fetch count exceeds
  // 10768 bytes sounds 3000 Hz for 100 ms and draws nothing.
  void DrawSprite(uint8_t sprite);

 private:
  enum class RowRule { kEveryPixel, kEveryToken };
  // Clamps a row range to the screen; empty when first >= end.
  struct ByteRange {
    uint32_t address = 0;
    uint32_t length = 0;
  };
  static ByteRange Rows(uint16_t first, uint16_t end);
  // Copies length bytes from the block at offset onto the screen; a move
  // the store refuses leaves the screen as it was.
  void CopyToScreen(uint16_t handle, uint32_t offset, ByteRange range);
  // Fetches up to `count` bytes of sprite data into work_ (never past the
  // store block's end); returns how many it fetched.
  uint32_t FetchSprite(uint32_t spriteOffset, uint32_t count);
  void DecodeSprite(size_t index, uint32_t fetched, uint32_t start, RowRule rule, bool transparent);

  host::Host& host_;
  store::ExtendedMemory& memory_;
  uint16_t storeHandle_;
  const format::SpriteIndex& sprites_;
  PaletteControl& palette_;
  uint16_t pictureRows_ = format::kFullPictureRows;
  uint16_t spriteX_ = 0;
  uint16_t spriteY_ = 0;
  std::vector<uint8_t> scratch_;  // whole rows on their way to or from the screen
  std::vector<uint8_t> work_;     // sprite data, kPageFrameBuffer bytes, kept for the run
};

}  // namespace dovrel::graphics
