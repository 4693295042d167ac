/*
 * Loads one text entry from the store into a chain of blocks and lays its pages out as rows.
 * LoadTextEntry reads the header, then copies blocks until a terminator, noting the chain index at
 * which each page starts. LayOutPage turns those indices into rows, which DrawTextPage draws and
 * TextPageLines reports to the host, so both show the same page. The chain owns its blocks, and
 * pointers handed out by PageStart, Next and LayOutPage last only until the next load or free.
 */
#include "screens/TextEntry.h"

#include <algorithm>
#include <string>

#include "codec/Cp866.h"
#include "screens/ScreenText.h"

namespace dovrel::screens {

namespace {

// The end of text entry n's bytes in the store: the next loaded entry's
// start, or the end of the store's data.
uint32_t EntryEnd(const ScreenContext& context, int n) {
  const format::DataDirectory& directory = context.directory;
  const uint32_t start = directory.Text(n).offset;
  uint32_t end = context.storeDataEnd;
  for (int other = n + 1; other <= std::min<int>(directory.textCount, format::kTextCapacity); ++other) {
    const uint32_t offset = directory.Text(other).offset;
    // Offsets need not ascend: with a start of 100 and later entries at 40 and 300, 40 is passed
    // over and 300 becomes the end.
    if (offset >= start) {
      end = std::min(end, offset);
      break;
    }
  }
  // Keeps end from falling below start, so the unsigned end - entry in LoadTextEntry cannot wrap
  // to a huge size.
  return std::max(end, start);
}

}  // namespace

void TextEntryStore::LoadTextEntry(int n) {
  chain_.clear();
  chainIndex_.clear();
  pageStarts_ = {};
  pagesFound_ = 0;
  origin_ = {};
  textPageCount_ = 1;
  // A record beyond the directory's count keeps a file offset, which names
  // nothing in the store: such an entry loads as a lone terminator.
  if (n < 1 || n > std::min<int>(context_.directory.textCount, format::kTextCapacity)) {
    chain_.push_back(std::make_unique<format::TextBlock>());
    chainIndex_[chain_.back().get()] = 0;
    pageStarts_[pagesFound_++] = 0;
    return;
  }
  const uint32_t entry = context_.directory.Text(n).offset;
  const uint32_t end = EntryEnd(context_, n);

  std::array<uint8_t, format::kPageHeaderSize> headerBytes{};
  format::MoveRecord move;
  move.length = format::kPageHeaderSize;
  move.sourceHandle = context_.storeHandle;
  move.sourceOffset = entry;
  move.destMemory = headerBytes;
  // An entry too short for a header leaves the buffer zeroed, and the header is parsed from those
  // zeros.
  if (end - entry >= format::kPageHeaderSize) {
    context_.memory.XmsMove(move);
  }
  const format::PageHeader header = format::PageHeader::Parse(headerBytes);
  origin_ = {context_.directory.textLeft.at(static_cast<size_t>(n - 1)),
             context_.directory.textTop.at(static_cast<size_t>(n - 1))};

  const size_t marks = std::min<size_t>(header.pageCount, format::kMaxTextPages);
  // 64-bit, so that an offset near the top of the 32-bit range cannot wrap
  // round to the start of the store.
  uint64_t position = uint64_t{entry} + format::kPageHeaderSize;
  while (true) {
    auto block = std::make_unique<format::TextBlock>();
    // Past the entry's end the chain is over: the (zero) block stands for
    // the terminator that should have been there.
    if (position + format::kTextBlockSize <= end) {
      move.length = format::kTextBlockSize;
      move.sourceOffset = static_cast<uint32_t>(position);
      move.destMemory = block->bytes;
      context_.memory.XmsMove(move);
    }
    if (chain_.empty()) {
      pageStarts_[pagesFound_++] = 0;
    } else {
      // The tag in the previous block identifies the block about to be appended, whose index is
      // the present chain size. If block 0's tag equals a page mark, page 2 starts at index 1.
      const uint32_t tag = chain_.back()->StoredNext();
      for (size_t k = 0; k < marks; ++k) {
        if (tag != 0 && tag == header.pageMarks[k] && pagesFound_ < format::kMaxTextPages) {
          pageStarts_[pagesFound_++] = chain_.size();
        }
      }
    }
    // Both the terminator test and the index entry need the block, so they come before the move
    // empties the pointer.
    const bool terminator = block->SlotEmpty(0);
    chainIndex_[block.get()] = chain_.size();
    chain_.push_back(std::move(block));
    if (terminator) {
      break;
    }
    position += format::kTextBlockSize;
  }
  // Only the low byte counts. A claim of 3 with 2 starts found gives 2 pages, and a claim of 0
  // still gives 1.
  const size_t claimed = header.pageCount & 0xFFU;
  textPageCount_ =
      static_cast<uint8_t>(std::clamp<size_t>(std::min(claimed, pagesFound_), 1, format::kMaxTextPages));
}

// The page count and origin keep their old values until the next load; with no starts left,
// PageStart returns null and LayOutPage returns no rows.
void TextEntryStore::FreeTextEntry() {
  chain_.clear();
  chainIndex_.clear();
  pageStarts_ = {};
  pagesFound_ = 0;
}

const format::TextBlock* TextEntryStore::PageStart(int p) const {
  if (p < 1 || static_cast<size_t>(p) > pagesFound_) {
    return nullptr;
  }
  return chain_[pageStarts_[static_cast<size_t>(p - 1)]].get();
}

const format::TextBlock* TextEntryStore::Next(const format::TextBlock* b) const {
  // The lookup also covers null and blocks outside this chain, which give null.
  const auto found = chainIndex_.find(b);
  if (found == chainIndex_.end() || found->second + 1 >= chain_.size()) {
    return nullptr;
  }
  return chain_[found->second + 1].get();
}

std::vector<TextEntryStore::PageRow> TextEntryStore::LayOutPage(int p) const {
  std::vector<PageRow> rows;
  if (chain_.empty()) {
    return rows;
  }
  // A page without a recorded start falls back to the first block of the chain.
  const size_t first =
      p >= 1 && static_cast<size_t>(p) <= pagesFound_ ? pageStarts_[static_cast<size_t>(p - 1)] : 0;
  // A page ends where the next one starts: with starts 0 and 5, page 1 takes blocks 0 to 4. The
  // last page has no such bound and runs to the terminator or the bottom row.
  const bool bounded = p < textPageCount_ && static_cast<size_t>(p) < pagesFound_;
  const size_t stopAt = bounded ? pageStarts_[static_cast<size_t>(p)] : chain_.size();
  const uint16_t x = origin_.x;
  uint32_t y = origin_.y;
  size_t b = first;
  while (b < chain_.size()) {
    const format::TextBlock& block = *chain_[b];
    if (!block.SlotEmpty(0)) {
      rows.push_back({&block, 0, static_cast<uint16_t>(y)});
      y += format::kTextLinePitch;
      // Slot 1 is passed over; the contents screen reads its link through that index.
      for (uint32_t slot = 2; slot < format::kLineSlots; ++slot) {
        // The bottom row cuts a paragraph short only in the right column; elsewhere it is tested
        // between blocks, so a paragraph once begun runs to its first empty slot.
        if (block.SlotEmpty(slot) || (y > format::kTextBottomRow && x == format::kReaderRightColumn)) {
          break;
        }
        rows.push_back({&block, static_cast<int>(slot), static_cast<uint16_t>(y)});
        y += format::kTextLinePitch;
      }
      ++b;
      if (y <= format::kTextBottomRow) {
        rows.push_back({nullptr, -1, static_cast<uint16_t>(y)});
        y += format::kTextLinePitch;
      }
    }
    // Tested after b has advanced, so the page's first block is laid out even if stopAt equals it.
    // An empty block ends the loop here, which would otherwise never move on.
    if (b >= chain_.size() || chain_[b]->SlotEmpty(0) || y > format::kTextBottomRow || b == stopAt) {
      break;
    }
  }
  return rows;
}

void TextEntryStore::DrawTextPage(int p) {
  const uint16_t x = origin_.x;
  for (const PageRow& row : LayOutPage(p)) {
    if (row.block != nullptr) {
      context_.text.DrawText(row.block->Line(static_cast<uint32_t>(row.slot)), x, row.y, format::kTextInk, 0);
    }
  }
  context_.host.ScreenText(TextPageLines(*this, p));
}

void TextEntryStore::DrawPageCounter(uint8_t page, uint8_t pageCount) {
  context_.pictures.SetSpritePosition(format::kCounterBoxX, format::kCounterBoxY);
  context_.pictures.DrawSprite(format::kCounterSprite);
  const std::string counter =
      codec::Cp866("Страницы:[") + std::to_string(page) + "/" + std::to_string(pageCount) + "]";
  context_.text.DrawText(counter, format::kCounterTextX, format::kCounterTextY, format::kTextInk, 0);
}

}  // namespace dovrel::screens
