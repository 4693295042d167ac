#pragma once
// A headless machine with a store block the tests fill byte by byte, and the
// graphics objects wired to it as the magazine wires them.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "format/SpriteIndex.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/Screen.h"
#include "graphics/TextRenderer.h"
#include "host/headless/HeadlessHost.h"
#include "store/ExtendedMemory.h"
#include "support/StoreBytes.h"

namespace dovrel::graphics::testing {

inline host::HostSettings HeadlessSettings() {
  host::HostSettings settings;
  settings.host = "headless";
  return settings;
}

// The DAC event the trace shows for a palette.
inline std::string DacEvent(std::span<const uint8_t> palette) {
  const auto crc = crc32(0L, palette.data(), static_cast<uInt>(palette.size()));
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return "dac " + std::string(text);
}

inline Palette Filled(uint8_t value) {
  Palette palette;
  palette.fill(value);
  return palette;
}

// Sprite data in the run-length scheme: a pixel below C0h alone, anything
// else (and every repeat) as a run of at most 63. A run never crosses the end
// of a row of `width` pixels, as the transparent drawer needs (0: rows
// don't matter, as for band frames).
inline std::vector<uint8_t> EncodeRuns(std::span<const uint8_t> pixels, size_t width = 0) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels.size();) {
    const size_t rowEnd = width == 0 ? pixels.size() : std::min(pixels.size(), (i / width + 1) * width);
    size_t run = 1;
    while (i + run < rowEnd && pixels[i + run] == pixels[i] && run < 63) {
      ++run;
    }
    if (run == 1 && pixels[i] < 0xC0) {
      out.push_back(pixels[i]);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(pixels[i]);
    }
    i += run;
  }
  return out;
}

class GraphicsTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kStoreKb = 1024;

  GraphicsTest() {
    EXPECT_TRUE(screen.SetVideoMode(kVesaMode));
    mark = host.TraceLines().size();
  }

  // Bytes into the store block at offset.
  void Store(uint32_t offset, std::span<const uint8_t> bytes) {
    ASSERT_LE(offset + bytes.size(), memory.BlockSize(storeHandle));
    dovrel::testing::PutInBlock(memory, storeHandle, offset, bytes);
  }
  std::vector<uint8_t> Block(uint16_t handle, uint32_t offset, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    memory.XmsMove({.length = length,
                    .sourceHandle = handle,
                    .sourceOffset = offset,
                    .destHandle = 0,
                    .destOffset = 0,
                    .sourceMemory = {},
                    .destMemory = bytes});
    return bytes;
  }
  // Sprite n (1-based) with its data at offset.
  void PutSprite(int n, uint32_t offset, std::span<const uint8_t> data, uint16_t width, uint16_t lastRow) {
    const auto i = static_cast<size_t>(n - 1);
    sprites.spriteOffset[i] = offset;
    sprites.packedSize[i] = static_cast<uint16_t>(data.size());
    sprites.spriteWidth[i] = width;
    sprites.lastRow[i] = lastRow;
    Store(offset, data);
  }

  host::FrameBuffer& Frame() { return host.Frame(); }
  uint8_t Pixel(uint32_t x, uint32_t y) { return Frame().Get(LinearAddress(x, y)); }
  void FillFrame(uint8_t value) {
    for (uint32_t a = 0; a < kScreenBytes; ++a) {
      Frame().Put(a, value);
    }
  }
  std::vector<uint8_t> FrameCopy() {
    const auto pixels = Frame().Pixels();
    return {pixels.begin(), pixels.end()};
  }

  // Host events since the fixture was set up (or the last Mark), without
  // their times.
  void Mark() { mark = host.TraceLines().size(); }
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    const auto& lines = host.TraceLines();
    for (size_t i = mark; i < lines.size(); ++i) {
      const auto space = lines[i].find(' ');
      events.push_back(space == std::string::npos ? lines[i] : lines[i].substr(space + 1));
    }
    return events;
  }

  host::headless::HeadlessHost host{HeadlessSettings()};
  store::ExtendedMemory memory{65535};
  uint16_t storeHandle = memory.XmsAllocate(kStoreKb);
  format::SpriteIndex sprites;
  Screen screen{host};
  PaletteControl palette{host};
  PictureCopy pictures{host, memory, storeHandle, sprites, palette};
  TextRenderer text{host};
  size_t mark = 0;
};

}  // namespace dovrel::graphics::testing
