#pragma once
// The title and the menu over the headless host, with their pictures and
// highlight sprites put straight into a store block, and a host in between
// that records the calls the loops make, each with the number of the loop's
// pass it came in (a pass begins with the loop's own read of the mouse; the
// cursor's reads come right after its show request).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/DataDirectory.h"
#include "format/SpriteIndex.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/TextRenderer.h"
#include "host/HostSettings.h"
#include "host/NullHost.h"
#include "host/headless/HeadlessHost.h"
#include "input/Cursor.h"
#include "input/Mouse.h"
#include "screens/ScreenContext.h"
#include "store/ExtendedMemory.h"
#include "support/StoreBytes.h"

namespace dovrel::driver::menutest {

// A script whose steps each get time to be seen: a wait after every step
// lets the loop make passes over its effect before the next one comes.
inline std::string Steps(std::initializer_list<std::string> steps) {
  std::string script = "wait 20\n";
  for (const std::string& step : steps) {
    script += step + "\nwait 20\n";
  }
  return script;
}

// One call the program made, with what it gave or got.
struct Call {
  enum Kind {
    kKeyWaiting,
    kReadKey,
    kMouseRead,
    kShow,
    kHide,
    kSetPosition,
    kXRange,
    kYRange,
    kHandler,
    kDac,
    kRetrace
  };
  Kind kind;
  int x = 0;        // position, range min, key code, KeyWaiting's answer
  int y = 0;        // position, range max
  int buttons = 0;  // MouseRead
  int pass = 0;     // the loop's passes so far, this one included
};

// Forwards everything to the headless host and records the calls of
// interest. Gives up after a bound of pointer reads, so a loop that never
// ends fails its test instead of hanging it.
class RecordingHost final : public host::RelayHost {
 public:
  static constexpr int kReadBound = 200000;

  explicit RecordingHost(host::Host& inner) : RelayHost(inner) {}

  std::vector<Call> calls;
  std::function<void()> onMouseRead;  // runs after every MouseRead

  [[nodiscard]] int Passes() const { return passes_; }
  [[nodiscard]] std::vector<Call> Of(Call::Kind kind) const {
    std::vector<Call> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [kind](const Call& call) { return call.kind == kind; });
    return found;
  }

  bool KeyWaiting() override {
    const bool waiting = Inner().KeyWaiting();
    Record({Call::kKeyWaiting, waiting ? 1 : 0});
    return waiting;
  }
  uint8_t ReadKey() override {
    const uint8_t code = Inner().ReadKey();
    Record({Call::kReadKey, code});
    return code;
  }
  void LoadDac(host::DacPalette palette) override {
    Record({Call::kDac});
    Inner().LoadDac(palette);
  }
  void WaitRetrace() override {
    Record({Call::kRetrace});
    Inner().WaitRetrace();
  }
  void MouseShowPointer() override {
    Record({Call::kShow});
    Inner().MouseShowPointer();
  }
  void MouseHidePointer() override {
    Record({Call::kHide});
    Inner().MouseHidePointer();
  }
  host::MouseReading MouseRead() override {
    if (++reads_ > kReadBound) {
      throw std::runtime_error("the loop did not end within the bound of pointer reads");
    }
    if (calls.empty() || calls.back().kind != Call::kShow) {
      ++passes_;
    }
    const host::MouseReading reading = Inner().MouseRead();
    Record({Call::kMouseRead, reading.x, reading.y, reading.buttons});
    if (onMouseRead) {
      onMouseRead();
    }
    return reading;
  }
  void MouseSetPosition(int16_t x, int16_t y) override {
    Record({Call::kSetPosition, x, y});
    Inner().MouseSetPosition(x, y);
  }
  void MouseSetXRange(int16_t min, int16_t max) override {
    Record({Call::kXRange, min, max});
    Inner().MouseSetXRange(min, max);
  }
  void MouseSetYRange(int16_t min, int16_t max) override {
    Record({Call::kYRange, min, max});
    Inner().MouseSetYRange(min, max);
  }
  void MouseSetEventHandler(host::MouseEventHandler handler) override {
    Record({Call::kHandler, handler ? 1 : 0});
    Inner().MouseSetEventHandler(std::move(handler));
  }

 private:
  void Record(Call call) {
    call.pass = passes_;
    calls.push_back(call);
  }

  int passes_ = 0;
  int reads_ = 0;
};

// --- the content, made here ---

inline constexpr uint32_t kPictureBytes = 768 + 640 * 480;
inline constexpr uint32_t kMenuOffset = 0;
inline constexpr uint32_t kTitleOffset = kPictureBytes;
inline constexpr uint32_t kSpritesOffset = 2 * kPictureBytes;
inline constexpr uint16_t kHighlightWidth = 120;
inline constexpr uint16_t kHighlightRows = 50;  // taller than the gap between two strips' tops
inline constexpr uint32_t kHighlightBytes = kHighlightRows * 4U;
inline constexpr uint32_t kStoreBytes = kSpritesOffset + 5 * kHighlightBytes;

// Pixel values of the two pictures stay clear of the highlight colours
// (201..205) and of the cursor's (241, 255).
inline uint8_t MenuPixel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>((x / 8 + y / 8) % 150 + 1);
}
inline uint8_t TitlePixel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>((x * 3 + y) % 150 + 50);
}
// Item 1..5's highlight is drawn in one colour of its own.
inline uint8_t HighlightColour(int item) {
  return static_cast<uint8_t>(200 + item);
}

inline graphics::Palette MenuPalette() {
  graphics::Palette palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = static_cast<uint8_t>(i % 64);
  }
  return palette;
}
inline graphics::Palette TitlePalette() {
  graphics::Palette palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = static_cast<uint8_t>(63 - i % 64);
  }
  return palette;
}

// A picture as the store holds it: palette, then 480 rows.
inline std::vector<uint8_t> PictureImage(const graphics::Palette& palette,
                                         uint8_t (*pixel)(uint32_t, uint32_t)) {
  std::vector<uint8_t> bytes(palette.begin(), palette.end());
  bytes.reserve(kPictureBytes);
  for (uint32_t y = 0; y < 480; ++y) {
    for (uint32_t x = 0; x < 640; ++x) {
      bytes.push_back(pixel(x, y));
    }
  }
  return bytes;
}

// The screen as the menu picture alone shows it.
inline std::vector<uint8_t> MenuScreen() {
  const std::vector<uint8_t> image = PictureImage(MenuPalette(), MenuPixel);
  return {image.begin() + 768, image.end()};
}
inline std::vector<uint8_t> TitleScreenImage() {
  const std::vector<uint8_t> image = PictureImage(TitlePalette(), TitlePixel);
  return {image.begin() + 768, image.end()};
}

// A solid highlight: every row two runs, 63 and 57 pixels.
inline std::vector<uint8_t> HighlightSprite(int item) {
  std::vector<uint8_t> bytes;
  for (int row = 0; row < kHighlightRows; ++row) {
    bytes.insert(bytes.end(), {0xFF, HighlightColour(item), 0xF9, HighlightColour(item)});
  }
  return bytes;
}

// `base` with the arrow drawn at (x, y).
inline std::vector<uint8_t> WithArrow(std::vector<uint8_t> base, int x, int y) {
  for (int row = 0; row < input::kCursorSize; ++row) {
    for (int column = 0; column < input::kCursorSize; ++column) {
      const uint8_t colour =
          input::CursorBitmap[static_cast<size_t>(row) * input::kCursorSize + static_cast<size_t>(column)];
      if (colour != 0) {
        base.at(static_cast<size_t>(y + row) * 640 + static_cast<size_t>(x + column)) = colour;
      }
    }
  }
  return base;
}

inline ::testing::AssertionResult ScreenIs(const host::FrameBuffer& frame,
                                           const std::vector<uint8_t>& expected) {
  const auto pixels = frame.Pixels();
  for (uint32_t address = 0; address < pixels.size(); ++address) {
    if (pixels[address] != expected[address]) {
      return ::testing::AssertionFailure()
             << "first difference at (" << address % 640 << ", " << address / 640 << "): screen "
             << int{pixels[address]} << ", expected " << int{expected[address]};
    }
  }
  return ::testing::AssertionSuccess();
}

// Everything the title and the menu run with, as the magazine wires it,
// with the cursor hidden as start-up leaves it.
struct MenuWorld {
  MenuWorld() : headless(host::HostSettings{}), host(headless) {
    host.SetMode(0x101);
    Put(kMenuOffset, PictureImage(MenuPalette(), MenuPixel));
    Put(kTitleOffset, PictureImage(TitlePalette(), TitlePixel));
    for (int item = 1; item <= 5; ++item) {
      const size_t index = static_cast<size_t>(12 + item - 1);  // sprites 13..17
      const uint32_t offset = kSpritesOffset + static_cast<uint32_t>(item - 1) * kHighlightBytes;
      Put(offset, HighlightSprite(item));
      sprites.spriteOffset[index] = offset;
      sprites.packedSize[index] = static_cast<uint16_t>(kHighlightBytes);
      sprites.spriteWidth[index] = kHighlightWidth;
      sprites.lastRow[index] = kHighlightRows - 1;
    }
    directory.pictureCount = 3;
    directory.pictures[1].offset = kMenuOffset;   // picture 2
    directory.pictures[2].offset = kTitleOffset;  // picture 3
    baselineBlocks = memory.LiveBlocks();
    cursor.HideCursor();
  }

  void Put(uint32_t offset, const std::vector<uint8_t>& bytes) {
    testing::PutInBlock(memory, storeHandle, offset, bytes);
  }

  host::headless::HeadlessHost headless;
  RecordingHost host;
  store::ExtendedMemory memory{65535};
  uint16_t storeHandle = memory.XmsAllocate(static_cast<uint16_t>(kStoreBytes / 1024 + 1));
  format::DataDirectory directory;
  format::SpriteIndex sprites;
  graphics::PaletteControl palette{host};
  graphics::PictureCopy pictures{host, memory, storeHandle, sprites, palette};
  graphics::TextRenderer text{host};
  input::Mouse mouse{host};
  input::Cursor cursor{host};
  screens::ScreenContext context{host,    memory,   directory, storeHandle, kStoreBytes,
                                 palette, pictures, text,      mouse,       cursor};
  screens::SharedScreenState shared;
  size_t baselineBlocks = 0;
};

}  // namespace dovrel::driver::menutest
