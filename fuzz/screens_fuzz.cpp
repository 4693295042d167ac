// The reader screens run over arbitrary store bytes with a script: the
// linked text reader, a section contents screen or the page-turning viewer
// (or all three in turn), so that links, titles, galleries of any shape
// and page turns meet damaged content. Each screen must return (the host
// stops a screen that outlives its script, which counts as a finding),
// having given back every strip and the text it loaded, with the cursor
// hidden, faded out (the reader and the contents) or with the text colours
// black (the viewer).
//
// Input: the script (WholeMagazine.h's TakeScript), then StoreScreens.h's
// header (byte 0: 0 reader, 1 contents, 2 viewer, 3 all three), then the
// store.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/ProgramEnd.h"
#include "support/StoreScreens.h"
#include "support/WholeMagazine.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const dovrel::fuzz::ScriptAndRest split = dovrel::fuzz::TakeScript(std::span(data, size), 40, 1000);
  const std::optional<dovrel::fuzz::StoreHeader> header = dovrel::fuzz::ReadStoreHeader(split.rest);
  if (!header) {
    return 0;
  }
  dovrel::fuzz::StoreScreens s(*header, split.rest.subspan(dovrel::fuzz::kStoreHeaderSize), split.script);
  const int screen = header->screen % 4;
  const auto dac = [&s] { return s.host.Dac(); };
  // Five compounding steps of 5/6 .. 1/6 take any 6-bit value to 0; a
  // damaged picture's palette byte above 63 keeps at most 255's 3.
  const auto fadedOut = [&dac] {
    return std::all_of(dac().begin(), dac().end(), [](uint8_t v) { return v <= 3; });
  };
  try {
    if (screen == 0 || screen == 3) {
      s.reader.Run();
      if (!fadedOut()) {
        Broken("the linked text reader returned without fading out");
      }
    }
    if (screen == 1 || screen == 3) {
      s.contents.Run();
      if (!fadedOut()) {
        Broken("a contents screen returned without fading out");
      }
    }
    if (screen == 2 || screen == 3) {
      s.viewer.Run();
      // The text colours end black; the rest keeps the picture.
      for (const size_t entry : {size_t{194}, size_t{208}, size_t{215}, size_t{223}}) {
        if (dac()[3 * entry] != 0 || dac()[3 * entry + 1] != 0 || dac()[3 * entry + 2] != 0) {
          Broken("the viewer returned with a text colour still lit");
        }
      }
    }
  } catch (const dovrel::host::ProgramEnd&) {
    Broken("a screen did not return after its script");
  }
  if (s.memory.LiveBlocks() != 1) {
    Broken("a screen left a strip allocated");
  }
  if (s.texts.BlocksLoaded() != 0) {
    Broken("a screen left its text loaded");
  }
  if (s.cursor.State().shown) {
    Broken("a screen returned with the cursor shown");
  }
  if (s.viewer.CurrentPage() < 1 || s.viewer.CurrentPage() > 30) {
    Broken("the viewer's page left 1..30");
  }
  return 0;
}
