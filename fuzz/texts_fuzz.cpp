// The text entry store and the screens' use of it over arbitrary store
// bytes: loading each of the three entries, the page layout, the pointer
// tracking of the linked text reader and the contents list, held to these
// promises:
// - the chain ends with a terminator and holds no more blocks than its
//   entry's bytes (the next entry's start or the data's end) have room for;
// - 1 to 4 pages, each starting at a block of the chain;
// - a laid-out page stays on its rows (17 pixels apart, in the 16-bit
//   arithmetic of screen coordinates) and shows only slot 0 and slots
//   2..11 of blocks of the chain;
// - at most 13 titles are listed;
// - a highlight never leaves its previous strip allocated;
// - freeing leaves no block.
//
// Input: StoreScreens.h's header (byte 0 picks the pointer rows tried),
// then the store.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "support/StoreScreens.h"

namespace {

namespace format = dovrel::format;
namespace screens = dovrel::screens;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

void CheckChain(const screens::TextEntryStore& texts, uint64_t roomBlocks) {
  std::set<const format::TextBlock*> chain;
  const format::TextBlock* last = nullptr;
  for (const format::TextBlock* b = texts.FirstBlock(); b != nullptr; b = texts.Next(b)) {
    if (last != nullptr && last->SlotEmpty(0)) {
      Broken("the chain goes on after a terminator");
    }
    chain.insert(b);
    last = b;
  }
  if (last == nullptr || !last->SlotEmpty(0)) {
    Broken("the chain does not end with a terminator");
  }
  if (chain.size() != texts.BlocksLoaded() || chain.size() > roomBlocks + 1) {
    Broken("the chain holds more blocks than its entry has room for");
  }
  const int pages = texts.TextPageCount();
  if (pages < 1 || pages > 4) {
    Broken("a page count outside 1..4");
  }
  for (int p = 0; p <= 5; ++p) {
    const format::TextBlock* start = texts.PageStart(p);
    if (p >= 1 && p <= pages && start == nullptr) {
      Broken("a page without its first block");
    }
    if (start != nullptr && !chain.contains(start)) {
      Broken("a page starts outside the chain");
    }
    uint32_t previousY = 0;
    bool first = true;
    for (const screens::TextEntryStore::PageRow& row : texts.LayOutPage(p)) {
      // 16-bit coordinates: a column that starts near 65535 wraps to the top.
      if (!first && static_cast<uint16_t>(row.y - previousY) != format::kTextLinePitch) {
        Broken("laid-out rows are not 17 pixels apart");
      }
      if (row.block != nullptr &&
          (!chain.contains(row.block) || row.slot == 1 || row.slot < 0 || row.slot > 11)) {
        Broken("a laid-out row shows a slot it must not");
      }
      previousY = row.y;
      first = false;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  const std::optional<dovrel::fuzz::StoreHeader> header = dovrel::fuzz::ReadStoreHeader(input);
  if (!header) {
    return 0;
  }
  dovrel::fuzz::StoreScreens s(*header, input.subspan(dovrel::fuzz::kStoreHeaderSize), "");
  for (int n = 1; n <= 3; ++n) {
    s.texts.LoadTextEntry(n);
    const uint32_t start = s.directory.Text(n).offset;
    const uint64_t room = start < s.dataEnd ? (s.dataEnd - start) / format::kTextBlockSize : 0;
    CheckChain(s.texts, room);

    // Pointer rows: every text row of the page, or the rows byte 0 picks.
    for (int p = 1; p <= s.texts.TextPageCount(); ++p) {
      s.texts.DrawTextPage(p);
      for (int16_t y = 0; y < format::kScreenHeight;
           y = static_cast<int16_t>(y + 1 + (header->screen & 15))) {
        s.mouse.state.y = y;
        s.mouse.state.x = static_cast<int16_t>(y % 2 == 0 ? 100 : 400);
        if (s.reader.ReaderRowChanged()) {
          s.reader.TrackReaderPointer(p, y);
        }
      }
    }
    s.contents.DrawContentsList(1);
    if (s.contents.ListCount() > format::kContentsRows) {
      Broken("more titles listed than fit");
    }
    for (int16_t y = 100; y < 400; y = static_cast<int16_t>(y + 3 + (header->screen >> 4))) {
      s.mouse.state.y = y;
      if (s.contents.ContentsRowChanged()) {
        s.contents.TrackContentsPointer(1, y);
      }
    }
    s.texts.DrawPageCounter(static_cast<uint8_t>(n), s.texts.TextPageCount());
    s.texts.FreeTextEntry();
    if (s.texts.BlocksLoaded() != 0) {
      Broken("blocks left after freeing");
    }
    // The store and at most one bar of each screen.
    if (s.memory.LiveBlocks() > 3) {
      Broken("a highlight left an earlier strip allocated");
    }
  }
  return 0;
}
