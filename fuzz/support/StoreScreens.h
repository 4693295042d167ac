#pragma once
// The reader screens over an arbitrary ResourceStore: what the text and
// screen targets need, wired as the Magazine wires it, on a headless host.
//
// Input layout (little-endian), then the store's bytes:
//   0   1   screen      the target's choice (which screen to run, ...)
//   1   1   selected    SelectedEntry
//   2   1   fromMenu    ViewerFromMenu
//   3   1   textCount
//   4   1   galleryCount
//   5   1   (unused)
//   6   4   dataEnd     one past the last exploded byte (cut to the store)
//   10  12  texts       store offsets of texts 1..3
//   22  6   textLeft    22 + 6 textTop
//   34  48  galleries   store offsets of galleries 1..12 (the rest 0)
//   82  4   picture 1   its store offset
//   86  ... the store

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/DataDirectory.h"
#include "format/SpriteIndex.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/TextRenderer.h"
#include "host/headless/HeadlessHost.h"
#include "input/Cursor.h"
#include "input/Mouse.h"
#include "screens/LinkedTextReader.h"
#include "screens/ScreenContext.h"
#include "screens/SectionContents.h"
#include "screens/TextEntry.h"
#include "screens/Viewer.h"
#include "store/ExtendedMemory.h"

namespace dovrel::fuzz {

inline constexpr size_t kStoreHeaderSize = 86;
inline constexpr int kStoreGalleries = 12;

struct StoreHeader {
  uint8_t screen = 0;
  uint8_t selected = 0;
  uint8_t fromMenu = 0;
  uint8_t textCount = 0;
  uint8_t galleryCount = 0;
  uint32_t dataEnd = 0;
  std::array<uint32_t, 3> texts{};
  std::array<uint16_t, 3> textLeft{};
  std::array<uint16_t, 3> textTop{};
  std::array<uint32_t, kStoreGalleries> galleries{};
  uint32_t picture1 = 0;
};

// nullopt for an input shorter than the header.
std::optional<StoreHeader> ReadStoreHeader(std::span<const uint8_t> input);
std::vector<uint8_t> WriteStoreHeader(const StoreHeader& header);

class StoreScreens {
 public:
  // The store gets the bytes after the header; the host the script.
  StoreScreens(const StoreHeader& header, std::span<const uint8_t> store, const std::string& script);
  StoreScreens(const StoreScreens&) = delete;
  StoreScreens& operator=(const StoreScreens&) = delete;

  // In this order: the store and what names it come before what draws from it.
  host::headless::HeadlessHost host;
  store::ExtendedMemory memory{65535};
  format::DataDirectory directory;
  format::SpriteIndex sprites;  // all zero: every sprite empty
  uint16_t storeHandle;
  uint32_t dataEnd;
  graphics::PaletteControl palette{host};
  graphics::TextRenderer text{host};
  input::Mouse mouse{host};
  input::Cursor cursor{host};
  graphics::PictureCopy pictures;
  screens::ScreenContext context;
  screens::SharedScreenState shared;
  screens::TextEntryStore texts{context};
  screens::PageTurningViewer viewer{context, shared, texts};
  screens::LinkedTextReader reader{context, shared, texts, viewer};
  screens::SectionContents contents{context, shared, texts, viewer};
};

}  // namespace dovrel::fuzz
