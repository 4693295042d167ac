// The whole magazine over a damaged issue with a random visit: the tests'
// small issue with a few edits taken from the input (sprite index fields
// and sprite data, gallery and text bytes, text entries cut or grown,
// directory fields, compressed bytes, a cut of the file) and a script of up
// to 64 steps, run on the headless host; sometimes with the music and sound
// options, sometimes with little extended memory.
// Starting from a valid issue gets the fuzzer deep into the screens; every
// run must end in order (WholeMagazine.h says what that means).
//
// Input: the script (WholeMagazine.h's TakeScript), then the edits.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "format/LittleEndian.h"
#include "support/IssueVariants.h"
#include "support/WholeMagazine.h"

namespace {

using dovrel::authoring::EntryId;
namespace format = dovrel::format;
namespace authoring = dovrel::authoring;
namespace fuzz = dovrel::fuzz;
namespace variants = dovrel::testing;

constexpr int kGalleries = 12;  // the small issue's
constexpr int kTexts = 3;

std::vector<uint8_t>& Entry(variants::IssueEdits& edits, EntryId id) {
  auto found = edits.exploded.find(id);
  if (found == edits.exploded.end()) {
    found = edits.exploded.emplace(id, variants::SmallExploded(id)).first;
  }
  return found->second;
}

// Overwrites bytes at an offset the input chooses, near the start of the
// entry half the time (where the headers and first lines are).
void Overwrite(FuzzedDataProvider& input, std::vector<uint8_t>& bytes, size_t headSize) {
  if (bytes.empty()) {
    return;
  }
  const size_t limit = input.ConsumeBool() ? std::min(headSize, bytes.size()) : bytes.size();
  const size_t at = input.ConsumeIntegralInRange<size_t>(0, limit - 1);
  const std::vector<uint8_t> patch = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(1, 16));
  for (size_t i = 0; i < patch.size() && at + i < bytes.size(); ++i) {
    bytes[at + i] = patch[i];
  }
}

void EditSpriteIndex(FuzzedDataProvider& input, variants::IssueEdits& edits) {
  std::vector<uint8_t>& bank = Entry(edits, authoring::kSpriteBankEntry);
  const size_t sprite = input.ConsumeIntegralInRange<size_t>(0, 19);
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      format::WriteU32(bank, 2 + 4 * sprite, input.ConsumeIntegral<uint32_t>());
      break;
    case 1:
      format::WriteU16(bank, 82 + 2 * sprite, input.ConsumeIntegral<uint16_t>());
      break;
    case 2:
      format::WriteU16(bank, 122 + 2 * sprite, input.ConsumeIntegral<uint16_t>());
      break;
    default:
      format::WriteU16(bank, 162 + 2 * sprite, input.ConsumeIntegral<uint16_t>());
      break;
  }
}

void EditDirectory(FuzzedDataProvider& input, variants::IssueEdits& edits) {
  const int field = input.ConsumeIntegralInRange<int>(0, 7);
  const uint32_t value = input.ConsumeIntegral<uint32_t>();
  const size_t index = input.ConsumeIntegralInRange<size_t>(0, 2);
  const auto previous = edits.patchDirectory;
  edits.patchDirectory = [=](dovrel::format::DataDirectory& d) {
    if (previous) {
      previous(d);
    }
    switch (field) {
      case 0:
        d.pictureCount = static_cast<uint16_t>(value % 48);
        break;
      case 1:
        d.galleryCount = static_cast<uint16_t>(value % 110);
        break;
      case 2:
        d.textCount = static_cast<uint16_t>(value % 5);
        break;
      case 3:
        d.totalSize = value;
        break;
      case 4:
        d.galleries[value % 12].offset = value >> 4;
        break;
      case 5:
        d.texts[index].offset = value;
        break;
      case 6:
        d.textLeft[index] = static_cast<uint16_t>(value);
        break;
      default:
        d.textTop[index] = static_cast<uint16_t>(value);
        break;
    }
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScriptAndRest split = fuzz::TakeScript(std::span(data, size));
  FuzzedDataProvider input(split.rest.data(), split.rest.size());
  variants::IssueEdits edits;
  const int count = input.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < count; ++i) {
    switch (input.ConsumeIntegralInRange<int>(0, 8)) {
      case 0:
        EditSpriteIndex(input, edits);
        break;
      case 1:
        Overwrite(input, Entry(edits, authoring::kSpriteBankEntry), 202);
        break;
      case 2:
      case 3:
        Overwrite(input,
                  Entry(edits, authoring::GalleryEntry(input.ConsumeIntegralInRange<int>(1, kGalleries))),
                  32);
        break;
      case 4:
        Overwrite(input, Entry(edits, authoring::TextEntryId(input.ConsumeIntegralInRange<int>(1, kTexts))),
                  18 + 81);
        break;
      case 5: {
        std::vector<uint8_t>& text =
            Entry(edits, authoring::TextEntryId(input.ConsumeIntegralInRange<int>(1, kTexts)));
        text.resize(input.ConsumeIntegralInRange<size_t>(0, text.size() + 3000),
                    input.ConsumeIntegral<uint8_t>());
        break;
      }
      case 6:
        EditDirectory(input, edits);
        break;
      case 7: {
        // A compressed byte of a small entry changed (texts and galleries
        // decode fast, so the run stays quick).
        const EntryId id = input.ConsumeBool()
                               ? authoring::TextEntryId(input.ConsumeIntegralInRange<int>(1, kTexts))
                               : authoring::GalleryEntry(input.ConsumeIntegralInRange<int>(1, kGalleries));
        std::vector<uint8_t> stream = variants::LiteralStream(Entry(edits, id));
        edits.exploded.erase(id);
        stream[input.ConsumeIntegralInRange<size_t>(0, stream.size() - 1)] ^=
            input.ConsumeIntegral<uint8_t>();
        edits.streams[id] = std::move(stream);
        break;
      }
      default:
        edits.truncateTo = input.ConsumeIntegralInRange<size_t>(0, variants::SmallBuilt().file.size());
        break;
    }
  }
  fuzz::WholeSetup setup;
  if (input.ConsumeBool()) {
    // The music too, set up by options from a small vocabulary.
    setup.module = true;
    static const std::array<const char*, 9> kWords = {"-s5",     "-s1", "-m8000", "-o8m",  "-o1s",
                                                      "-m65535", "-x",  "/e",     "/sound"};
    const size_t words = input.ConsumeIntegralInRange<size_t>(0, 2);
    for (size_t w = 0; w < words; ++w) {
      setup.parameters.emplace_back(kWords[input.ConsumeIntegralInRange<size_t>(0, kWords.size() - 1)]);
    }
    if (input.ConsumeBool()) {
      setup.midas = kWords[input.ConsumeIntegralInRange<size_t>(0, kWords.size() - 1)];
    }
  }
  if (input.ConsumeBool()) {
    // Little extended memory: around what the issue needs, so that the
    // check, the store and the strips meet a full memory.
    setup.xmsKb = input.ConsumeIntegralInRange<uint32_t>(0, 4000);
  }
  const std::vector<uint8_t> file = variants::AssembleSmallIssue(edits);
  fuzz::CheckOrderlyEnd(fuzz::RunWholeMagazine(file, split.script, setup));
  return 0;
}
