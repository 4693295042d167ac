// Findings of the fuzz targets in the reader screens, each the smallest
// store that shows it: what a screen reads must stay inside its own entry,
// however its directory offset lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "format/DataDirectory.h"
#include "format/LittleEndian.h"
#include "format/SpriteIndex.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/TextRenderer.h"
#include "host/headless/HeadlessHost.h"
#include "input/Cursor.h"
#include "input/Mouse.h"
#include "screens/ScreenContext.h"
#include "screens/TextEntry.h"
#include "store/ExtendedMemory.h"

namespace dovrel::screens {
namespace {

host::HostSettings Headless() {
  host::HostSettings settings;
  settings.host = "headless";
  return settings;
}

// A store of `bytes` and a text store over it; the directory is the test's.
struct StoreRig {
  explicit StoreRig(std::vector<uint8_t> bytes)
      : store(std::move(bytes)),
        handle(memory.XmsAllocate(static_cast<uint16_t>(store.size() / 1024 + 1))),
        pictures(host, memory, handle, sprites, palette),
        context{host,    memory,   directory, handle, static_cast<uint32_t>(store.size()),
                palette, pictures, text,      mouse,  cursor} {
    memory.XmsMove({.length = static_cast<uint32_t>(store.size()),
                    .sourceHandle = 0,
                    .sourceOffset = 0,
                    .destHandle = handle,
                    .destOffset = 0,
                    .sourceMemory = store,
                    .destMemory = {}});
  }

  host::headless::HeadlessHost host{Headless(), host::headless::HeadlessHost::ConsoleSink{}};
  store::ExtendedMemory memory{4096};
  std::vector<uint8_t> store;
  uint16_t handle;
  format::DataDirectory directory;
  format::SpriteIndex sprites;
  graphics::PaletteControl palette{host};
  graphics::TextRenderer text{host};
  input::Mouse mouse{host};
  input::Cursor cursor{host};
  graphics::PictureCopy pictures;
  ScreenContext context;
  TextEntryStore texts{context};
};

// Blocks whose slot 0 holds a title, back to back from `at`.
std::vector<uint8_t> StoreWithTitledBlocks(size_t size, size_t at, size_t blocks) {
  std::vector<uint8_t> bytes(size, 0);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t block = at + format::kTextBlockSize * b;
    bytes[block] = 4;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(block + 1), 4, 'X');
  }
  return bytes;
}

// A text whose offset lies so near the top of the 32-bit range that its
// first block's offset (offset + 18) wraps round to the start of the store:
// the entry has no bytes in the store, so it loads as the terminator alone
// and nothing of the store's start is taken for its blocks.
// (Found by texts_fuzz, when the offset plus 18 was computed in 32 bits.)
TEST(TextEntryBounds, AnOffsetNearTheTopOfTheRangeDoesNotWrapToTheStoresStart) {
  for (const uint32_t offset : {0xFFFFFFF0U, 0xFFFFFFEEU, 0xFFFFFFFFU}) {
    // Where the blocks would be if the sum wrapped in 32 bits.
    const uint32_t wrapped = offset + format::kPageHeaderSize;
    StoreRig rig(StoreWithTitledBlocks(5000, wrapped, 2));
    rig.directory.textCount = 3;
    rig.directory.texts[0].offset = offset;
    rig.texts.LoadTextEntry(1);
    EXPECT_EQ(rig.texts.BlocksLoaded(), 1U) << "offset " << offset;
    ASSERT_NE(rig.texts.FirstBlock(), nullptr);
    EXPECT_TRUE(rig.texts.FirstBlock()->SlotEmpty(0)) << "offset " << offset;
    rig.texts.FreeTextEntry();
  }
}

}  // namespace
}  // namespace dovrel::screens
