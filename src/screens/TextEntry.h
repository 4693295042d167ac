#pragma once
// The loaded text entry: one at a time, read from the ResourceStore into a
// chain of 998-byte blocks, drawn page by page, freed when its screen closes.
//
// Data outside the format never refers outside the chain: a pageCount above
// 4, or page marks that match more or fewer blocks than the pages it claims,
// leave as many pages as were really found (1 to 4); a chain with no
// terminator ends at the end of its entry (the next entry's start or the end
// of the store's data) as if a terminator stood there.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "format/ScreenLayout.h"
#include "format/TextBlock.h"
#include "screens/ScreenContext.h"

namespace dovrel::screens {

struct TextOrigin {
  uint16_t x = 0;
  uint16_t y = 0;
};

class TextEntryStore {
 public:
  explicit TextEntryStore(ScreenContext& context) : context_(context) {}

  // Loads text entry n (1..3). The previous entry must have been freed.
  void LoadTextEntry(int n);
  // Frees every block of the chain, terminator included.
  void FreeTextEntry();
  // Draws page p (1..TextPageCount) in ink 194 on paper 0; clearing and the
  // cursor are the caller's.
  void DrawTextPage(int p);
  // Sprite 18 at (230, 445), then "Страницы:[page/count]" at (270, 460).
  void DrawPageCounter(uint8_t page, uint8_t pageCount);

  // A row of a laid-out page: the block and slot drawn there, or a blank
  // row between paragraphs (slot < 0).
  struct PageRow {
    const format::TextBlock* block = nullptr;
    int slot = -1;
    uint16_t y = 0;
  };
  // Page p laid out exactly as DrawTextPage draws it, one entry a row.
  [[nodiscard]] std::vector<PageRow> LayOutPage(int p) const;

  [[nodiscard]] const format::TextBlock* FirstBlock() const {
    return chain_.empty() ? nullptr : chain_.front().get();
  }
  // The first block of page p (1..4); null where no page starts.
  [[nodiscard]] const format::TextBlock* PageStart(int p) const;
  // The block after b in the chain; null after the terminator.
  [[nodiscard]] const format::TextBlock* Next(const format::TextBlock* b) const;
  [[nodiscard]] uint8_t TextPageCount() const { return textPageCount_; }
  [[nodiscard]] TextOrigin Origin() const { return origin_; }
  [[nodiscard]] size_t BlocksLoaded() const { return chain_.size(); }

 private:
  ScreenContext& context_;
  std::vector<std::unique_ptr<format::TextBlock>> chain_;  // reading order; the last is the terminator
  // Each block's place in the chain, so that walking a long (damaged) list
  // block by block stays linear.
  std::unordered_map<const format::TextBlock*, size_t> chainIndex_;
  std::array<size_t, format::kMaxTextPages> pageStarts_{};  // chain indices
  size_t pagesFound_ = 0;
  uint8_t textPageCount_ = 0;
  TextOrigin origin_;
};

}  // namespace dovrel::screens
