// Sprites: where each is drawn, whether its data fits the drawer's buffer
// and fills its rows.

#include <string>

#include "Checks.h"
#include "authoring/SpriteRle.h"
#include "format/ScreenLayout.h"
#include "format/SpriteIndex.h"
#include "graphics/PictureCopy.h"

namespace dovrel::tool {
namespace {

// Tests position and size first, then the buffer, then the data itself. Problems add up, so one
// sprite can give several; only a width of 0 or data outside the bank ends the work early, because
// nothing could be decoded then. The bank passed in is the whole entry, index included.
void CheckSprite(int s, const format::SpriteIndex& index, std::span<const uint8_t> bank, Report& report) {
  // Sprites are numbered from 1, the index arrays from 0.
  const size_t i = static_cast<size_t>(s - 1);
  const bool band = s <= 12;
  const bool drawn = s <= format::kCounterSprite;
  const Place here = Place::Sprite(s);
  // Sprites 19 and 20 are never drawn: what would be wrong with them is only a warning.
  auto problem = [&](std::string message) {
    if (drawn) {
      report.Error(here, std::move(message));
    } else {
      report.Warning(here, std::move(message) + " (the viewer never draws it)");
    }
  };
  const uint16_t width = index.spriteWidth[i];
  // The index stores the number of the last row, so a stored 0 means one row and 99 means 100.
  const uint32_t rows = uint32_t{index.lastRow[i]} + 1;
  const uint16_t packed = index.packedSize[i];
  // Must end here: DecodeSpriteRle returns no error for width 0, so the later tests would tell
  // nothing. An undrawn sprite of width 0 passes without a message.
  if (width == 0) {
    if (drawn) {
      report.Error(here, "width 0: the drawer never completes a row");
    }
    return;
  }
  if (band) {
    if (width > format::kScreenWidth) {
      report.Error(here, "a band frame " + std::to_string(width) + " pixels wide: the screen is " +
                             std::to_string(format::kScreenWidth));
    } else if (rows > format::kBandRows) {
      report.Error(here, "a band frame of " + std::to_string(rows) + " rows: drawn from row " +
                             std::to_string(format::kBandTopRow) +
                             ", it passes the screen's bottom (the band is " +
                             std::to_string(format::kBandRows) + " rows)");
    }
  } else if (drawn) {
    // The spot table starts at its first entry's sprite number, so the difference is the position
    // in the table. This holds as long as the table lists its sprites consecutively, up to
    // kCounterSprite.
    const format::SpriteSpot& spot =
        format::kSpriteSpots[static_cast<size_t>(s - format::kSpriteSpots[0].sprite)];
    // The sum is the first column after the sprite, so one that ends exactly at the screen width
    // fits. When both edges are passed, only the right one is named.
    const bool pastRight = uint32_t{spot.x} + width > format::kScreenWidth;
    if (pastRight || uint32_t{spot.y} + rows > format::kScreenHeight) {
      report.Error(here, std::to_string(width) + " x " + std::to_string(rows) + " pixels drawn at (" +
                             std::to_string(spot.x) + ", " + std::to_string(spot.y) +
                             ") reach past the screen's " + (pastRight ? "right edge" : "bottom"));
    }
  }
  const uint32_t buffer = band ? graphics::kPageFrameBuffer : graphics::kSpriteBuffer;
  // The limit applies to what SpriteFetchCount gives for the packed size, not to the packed size
  // itself. Undrawn sprites are never fetched, so they skip this test.
  if (drawn && graphics::SpriteFetchCount(packed) > buffer) {
    report.Error(here, "its data of " + std::to_string(packed) +
                           " bytes does not fit the drawer's buffer (at most " + std::to_string(buffer - 1) +
                           " bytes)" + (band ? "" : ": the viewer beeps and draws nothing"));
  }
  // Offsets count from the end of the index, so its size is added. The sum is made in 64 bits so
  // that a huge offset cannot wrap round and pass the test that protects the subspan below. Data
  // may end exactly at the bank's end.
  const uint64_t start = uint64_t{format::kSpriteIndexSize} + index.spriteOffset[i];
  if (start + packed > bank.size()) {
    problem("its data (" + std::to_string(packed) + " bytes at offset " +
            std::to_string(index.spriteOffset[i]) + ") reaches past the end of the sprite bank (" +
            std::to_string(bank.size()) + " bytes)");
    return;
  }
  const authoring::SpriteKind kind =
      band ? authoring::SpriteKind::kBandFrame : authoring::SpriteKind::kTransparent;
  // The decoder sees only this sprite's packed bytes, so data that is too short shows up as
  // kTruncated instead of being filled from whatever follows in the bank.
  const authoring::DecodedSprite decoded =
      authoring::DecodeSpriteRle(bank.subspan(static_cast<size_t>(start), packed), width, rows, kind);
  switch (decoded.error) {
    case authoring::SpriteRleError::kNone:
      break;
    case authoring::SpriteRleError::kTruncated:
      problem("its data ends early: " + std::to_string(packed) + " bytes do not fill its " +
              std::to_string(width) + " x " + std::to_string(rows) + " pixels");
      break;
    case authoring::SpriteRleError::kZeroRun:
      problem("its data holds a run of length 0 (byte C0h)");
      break;
    case authoring::SpriteRleError::kRunAcrossRowEnd:
      // The same decoder error means different things: for a band frame a run beyond the whole
      // sprite, for a transparent sprite a run beyond any row. The second only shifts the picture,
      // so it stays a warning even for a drawn sprite.
      if (band) {
        problem("a run passes the end of the last row: the frame draws below itself");
      } else {
        report.Warning(here, "a run passes a row end: the viewer draws the rest of the sprite shifted right");
      }
      break;
  }
}

}  // namespace

void CheckSprites(const DataImage& image, Report& report) {
  const EntryImage* bank = image.Find(authoring::kSpriteBankEntry);
  if (bank == nullptr || !bank->Ok()) {
    return;
  }
  // The fixed-size first() below needs that many bytes to be there, so a shorter bank must leave
  // here.
  if (bank->exploded.size() < format::kSpriteIndexSize) {
    report.Error(Place::SpriteBank(), "holds " + std::to_string(bank->exploded.size()) +
                                          " bytes, fewer than the 202 of its sprite index");
    return;
  }
  const format::SpriteIndex index =
      format::ParseSpriteIndex(std::span<const uint8_t>{bank->exploded}.first<format::kSpriteIndexSize>());
  for (int s = 1; s <= format::kSpriteCount; ++s) {
    CheckSprite(s, index, bank->exploded, report);
  }
}

}  // namespace dovrel::tool
