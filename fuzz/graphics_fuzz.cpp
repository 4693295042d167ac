// The sprite decoders and the text renderer over arbitrary data: whatever
// the bytes, both drawers end, read only what they fetched and write only
// inside the frame buffer (the sanitizers watch), and an oversized
// transparent sprite draws nothing.
//
// Input: width (2 bytes), lastRow (2), x (2), y (2), packedSize (2), then
// the sprite data, which is also drawn as text. A band frame draws nothing
// above the band.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "format/LittleEndian.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/TextRenderer.h"
#include "host/headless/HeadlessHost.h"
#include "store/ExtendedMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dovrel;
  constexpr size_t kHead = 10;
  if (size < kHead) {
    return 0;
  }
  const std::span<const uint8_t> input(data, size);
  const std::span<const uint8_t> stream = input.subspan(kHead);

  host::HostSettings settings;
  settings.host = "headless";
  host::headless::HeadlessHost host(settings);
  store::ExtendedMemory memory(1024);
  const uint16_t storeHandle = memory.XmsAllocate(static_cast<uint16_t>(stream.size() / 1024 + 1));
  memory.XmsMove({.length = static_cast<uint32_t>(stream.size()),
                  .sourceHandle = 0,
                  .sourceOffset = 0,
                  .destHandle = storeHandle,
                  .destOffset = 0,
                  .sourceMemory = stream,
                  .destMemory = {}});

  format::SpriteIndex sprites;
  sprites.spriteWidth[0] = format::ReadU16(input, 0);
  sprites.lastRow[0] = format::ReadU16(input, 2);
  sprites.packedSize[0] = format::ReadU16(input, 8);
  graphics::PaletteControl palette(host);
  graphics::PictureCopy pictures(host, memory, storeHandle, sprites, palette);
  pictures.SetSpritePosition(format::ReadU16(input, 4), format::ReadU16(input, 6));

  pictures.DrawPageFrame(1);
  // A band frame starts at row 390 and only ever moves on: nothing above.
  const auto above = host.Frame().Pixels().first(format::kBandTopRow * 640U);
  if (std::any_of(above.begin(), above.end(), [](uint8_t p) { return p != 0; })) {
    std::abort();
  }
  host.Frame().Clear();
  pictures.DrawSprite(1);
  if (graphics::SpriteFetchCount(sprites.packedSize[0]) > graphics::kSpriteBuffer) {
    const auto pixels = host.Frame().Pixels();
    if (std::any_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; })) {
      std::abort();  // an oversized transparent sprite must draw nothing
    }
  }

  graphics::TextRenderer text(host);
  std::vector<uint8_t> font(graphics::kRawFontBytes, 0xA5);
  text.BuildFont(graphics::RawFont(font.data(), graphics::kRawFontBytes));
  const std::string_view characters(reinterpret_cast<const char*>(stream.data()), stream.size());
  text.DrawText(characters, format::ReadU16(input, 4), format::ReadU16(input, 6), 194, 193);
  return 0;
}
