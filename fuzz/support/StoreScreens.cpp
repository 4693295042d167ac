/*
 * Turns the bytes of a seed or fuzz input into a set of screens ready to run on the headless host.
 * A fixed-size header is read into a StoreHeader, its offsets become a data directory, and the
 * bytes after it are copied into extended memory. The constructor joins these with the script, a
 * made-up font and the mouse, after which the caller runs a screen.
 */
#include "support/StoreScreens.h"

#include <algorithm>

#include "format/LittleEndian.h"
#include "host/HostSettings.h"

namespace dovrel::fuzz {

namespace {

host::HostSettings Headless() {
  host::HostSettings settings;
  settings.host = "headless";
  return settings;
}

// Counts and offsets pass through unchecked, so the screens can meet a directory that points
// outside the store.
format::DataDirectory DirectoryOf(const StoreHeader& h) {
  format::DataDirectory d;
  d.pictureCount = 1;
  d.pictures[0].offset = h.picture1;
  d.galleryCount = h.galleryCount;
  for (size_t g = 0; g < h.galleries.size(); ++g) {
    d.galleries[g].offset = h.galleries[g];
  }
  d.textCount = h.textCount;
  for (size_t n = 0; n < 3; ++n) {
    d.texts[n].offset = h.texts[n];
  }
  d.textLeft = h.textLeft;
  d.textTop = h.textTop;
  return d;
}

uint16_t FillStore(store::ExtendedMemory& memory, std::span<const uint8_t> bytes) {
  // Dividing and adding one gives at least 1 KB even for an empty store; 1024 bytes get 2 KB. This
  // block stays allocated and is the single live one screens_fuzz expects at the end.
  const uint16_t handle = memory.XmsAllocate(static_cast<uint16_t>(bytes.size() / 1024 + 1));
  memory.XmsMove({.length = static_cast<uint32_t>(bytes.size()),
                  .sourceHandle = 0,
                  .sourceOffset = 0,
                  .destHandle = handle,
                  .destOffset = 0,
                  .sourceMemory = bytes,
                  .destMemory = {}});
  return handle;
}

}  // namespace

// Gives nothing when the input is shorter than the header. Byte 5 is skipped, and the values are
// not checked here.
std::optional<StoreHeader> ReadStoreHeader(std::span<const uint8_t> input) {
  if (input.size() < kStoreHeaderSize) {
    return std::nullopt;
  }
  StoreHeader h;
  h.screen = input[0];
  h.selected = input[1];
  h.fromMenu = input[2];
  h.textCount = input[3];
  h.galleryCount = input[4];
  h.dataEnd = format::ReadU32(input, 6);
  for (size_t n = 0; n < 3; ++n) {
    h.texts[n] = format::ReadU32(input, 10 + 4 * n);
    h.textLeft[n] = format::ReadU16(input, 22 + 2 * n);
    h.textTop[n] = format::ReadU16(input, 28 + 2 * n);
  }
  for (size_t g = 0; g < h.galleries.size(); ++g) {
    h.galleries[g] = format::ReadU32(input, 34 + 4 * g);
  }
  h.picture1 = format::ReadU32(input, 82);
  return h;
}

// The offsets must match ReadStoreHeader field for field, or the seeds would be read back as
// something else.
std::vector<uint8_t> WriteStoreHeader(const StoreHeader& h) {
  std::vector<uint8_t> bytes(kStoreHeaderSize, 0);
  bytes[0] = h.screen;
  bytes[1] = h.selected;
  bytes[2] = h.fromMenu;
  bytes[3] = h.textCount;
  bytes[4] = h.galleryCount;
  format::WriteU32(bytes, 6, h.dataEnd);
  for (size_t n = 0; n < 3; ++n) {
    format::WriteU32(bytes, 10 + 4 * n, h.texts[n]);
    format::WriteU16(bytes, 22 + 2 * n, h.textLeft[n]);
    format::WriteU16(bytes, 28 + 2 * n, h.textTop[n]);
  }
  for (size_t g = 0; g < h.galleries.size(); ++g) {
    format::WriteU32(bytes, 34 + 4 * g, h.galleries[g]);
  }
  format::WriteU32(bytes, 82, h.picture1);
  return bytes;
}

StoreScreens::StoreScreens(const StoreHeader& header, std::span<const uint8_t> store,
                           const std::string& script)
    : host(Headless(), host::headless::HeadlessHost::ConsoleSink{}),
      directory(DirectoryOf(header)),
      storeHandle(FillStore(memory, store)),
      dataEnd(std::min<uint32_t>(header.dataEnd, static_cast<uint32_t>(store.size()))),
      pictures(host, memory, storeHandle, sprites, palette),
      context{host, memory, directory, storeHandle, dataEnd, palette, pictures, text, mouse, cursor} {
  host.AddScript(script);
  std::vector<uint8_t> font(graphics::kRawFontBytes);
  for (size_t i = 0; i < font.size(); ++i) {
    // A computed pattern stands in for a real font; the i / 16 term shifts it by one every 16
    // bytes.
    font[i] = static_cast<uint8_t>(i * 37 + i / 16);
  }
  text.BuildFont(graphics::RawFont(font.data(), graphics::kRawFontBytes));
  mouse.ResetMouse();
  mouse.InstallCursorHandler(cursor);
  shared.SelectedEntry = header.selected;
  shared.ViewerFromMenu = header.fromMenu;
}

}  // namespace dovrel::fuzz
