#include "graphics/PictureCopy.h"

#include <algorithm>
#include <span>

#include "graphics/Screen.h"

namespace dovrel::graphics {

namespace {

constexpr uint32_t kPaletteBytes = 768;
constexpr uint32_t kPageFrameStart = LinearAddress(0, format::kBandTopRow);  // 249600
constexpr uint8_t kRunMark = 0xC0;
constexpr uint8_t kRunLengthMask = 0x3F;

}  // namespace

PictureCopy::PictureCopy(host::Host& host, store::ExtendedMemory& memory, uint16_t storeHandle,
                         const format::SpriteIndex& sprites, PaletteControl& palette)
    : host_(host),
      memory_(memory),
      storeHandle_(storeHandle),
      sprites_(sprites),
      palette_(palette),
      work_(kPageFrameBuffer) {}

PictureCopy::ByteRange PictureCopy::Rows(uint16_t first, uint16_t end) {
  const uint32_t top = std::min<uint32_t>(first, kScreenHeight);
  const uint32_t bottom = std::min<uint32_t>(end, kScreenHeight);
  if (top >= bottom) {
    return {};
  }
  return {LinearAddress(0, top), (bottom - top) * kScreenWidth};
}

void PictureCopy::CopyToScreen(uint16_t handle, uint32_t offset, ByteRange range) {
  if (range.length == 0) {
    return;
  }
  // The scratch starts as the screen's own rows, so a move the store
  // refuses (unknown handle, past the block's end) changes nothing.
  scratch_.resize(range.length);
  host::FrameBuffer& frame = host_.Frame();
  frame.CopyOut(range.address, scratch_);
  memory_.XmsMove({.length = range.length,
                   .sourceHandle = handle,
                   .sourceOffset = offset,
                   .destHandle = 0,
                   .destOffset = 0,
                   .sourceMemory = {},
                   .destMemory = scratch_});
  frame.CopyIn(range.address, scratch_);
}

void PictureCopy::ShowPicture(uint32_t storeOffset) {
  memory_.XmsMove({.length = kPaletteBytes,
                   .sourceHandle = storeHandle_,
                   .sourceOffset = storeOffset,
                   .destHandle = 0,
                   .destOffset = 0,
                   .sourceMemory = {},
                   .destMemory = palette_.ScreenPalette()});
  CopyToScreen(storeHandle_, storeOffset + kPaletteBytes, Rows(0, pictureRows_));
}

uint16_t PictureCopy::SaveStrip(uint16_t first, uint16_t end) {
  const uint16_t handle = memory_.XmsAllocate(StripKb(first, end));
  const ByteRange range = Rows(first, end);
  if (range.length > 0) {
    scratch_.resize(range.length);
    host_.Frame().CopyOut(range.address, scratch_);
    memory_.XmsMove({.length = range.length,
                     .sourceHandle = 0,
                     .sourceOffset = 0,
                     .destHandle = handle,
                     .destOffset = 0,
                     .sourceMemory = scratch_,
                     .destMemory = {}});
  }
  return handle;
}

void PictureCopy::RestoreStrip(uint16_t first, uint16_t end, uint16_t handle) {
  CopyToScreen(handle, 0, Rows(first, end));
}

uint32_t PictureCopy::FetchSprite(uint32_t spriteOffset, uint32_t count) {
  // The fetch reads a byte or two past the data; at the very end of the
  // store those bytes do not exist, and only what does is decoded.
  const uint32_t blockSize = memory_.BlockSize(storeHandle_);
  const uint32_t available = spriteOffset < blockSize ? blockSize - spriteOffset : 0;
  const uint32_t fetched = std::min({count, available, static_cast<uint32_t>(work_.size())});
  memory_.XmsMove({.length = fetched,
                   .sourceHandle = storeHandle_,
                   .sourceOffset = spriteOffset,
                   .destHandle = 0,
                   .destOffset = 0,
                   .sourceMemory = {},
                   .destMemory = work_});
  return fetched;
}

void PictureCopy::DrawPageFrame(uint8_t sprite) {
  if (sprite < 1 || sprite > format::kSpriteCount) {
    return;
  }
  const size_t index = sprite - 1U;
  // A band frame too big for its buffer is cut to the buffer.
  const uint32_t count = std::min(SpriteFetchCount(sprites_.packedSize[index]), kPageFrameBuffer);
  const uint32_t fetched = FetchSprite(sprites_.spriteOffset[index], count);
  DecodeSprite(index, fetched, kPageFrameStart, RowRule::kEveryPixel, false);
}

void PictureCopy::DrawSprite(uint8_t sprite) {
  if (sprite < 1 || sprite > format::kSpriteCount) {
    return;
  }
  const size_t index = sprite - 1U;
  const uint32_t count = SpriteFetchCount(sprites_.packedSize[index]);
  if (count > kSpriteBuffer) {
    // The warning the magazine gave for a sprite too big for its buffer;
    // drawing it would mean decoding bytes that were never fetched.
    host_.Tone(kWarningToneHz, kWarningToneMs);
    return;
  }
  const uint32_t fetched = FetchSprite(sprites_.spriteOffset[index], count);
  DecodeSprite(index, fetched, LinearAddress(spriteX_, spriteY_), RowRule::kEveryToken, true);
}

void PictureCopy::DecodeSprite(size_t index, uint32_t fetched, uint32_t start, RowRule rule,
                               bool transparent) {
  const uint32_t width = sprites_.spriteWidth[index];
  const uint32_t lastRow = sprites_.lastRow[index];
  if (width == 0) {
    return;  // no columns, no pixels
  }
  host::FrameBuffer& frame = host_.Frame();
  // Signed, so that a sprite wider than the pitch steps back on the flat
  // buffer; every write is checked against the screen anyway.
  const int64_t skip = int64_t{ScreenMode{}.bytesPerLine} - int64_t{width};
  int64_t address = start;
  uint32_t column = 0;
  uint32_t row = 0;
  const auto endRow = [&] {
    column = 0;
    ++row;
    address += skip;
  };
  // Every token consumes at least one fetched byte, so the walk is bounded
  // by the fetch even when no row ever completes (runs of length 0).
  const std::span<const uint8_t> data(work_.data(), fetched);
  size_t at = 0;
  while (at < data.size()) {
    const uint8_t token = data[at++];
    uint32_t count = 1;
    uint8_t value = token;
    if ((token & kRunMark) == kRunMark) {
      if (at >= data.size()) {
        return;  // a run cut off by the end of the data
      }
      count = token & kRunLengthMask;
      value = data[at++];
    }
    for (uint32_t i = 0; i < count; ++i) {
      if ((!transparent || value != 0) && address >= 0 && address < int64_t{kScreenBytes}) {
        frame.Put(static_cast<uint32_t>(address), value);
      }
      ++address;
      ++column;
      if (rule == RowRule::kEveryPixel && column >= width) {
        endRow();
      }
    }
    if (rule == RowRule::kEveryToken && column >= width) {
      endRow();
    }
    if (row > lastRow) {
      return;
    }
  }
}

}  // namespace dovrel::graphics
