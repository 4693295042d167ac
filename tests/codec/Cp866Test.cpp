/*
 * Checks the conversion between code page 866 and Unicode in both directions, for single
 * characters and for whole UTF-8 texts. The way to Unicode has two modes, which differ in whether
 * control bytes stay controls or become the glyphs drawn for them. The way back takes no mode, so
 * it has to accept both forms, and the round trips over all 256 bytes rely on that. Text that
 * cannot be converted is reported with the offset of its first bad character.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "codec/Cp866.h"

namespace dovrel::codec {
namespace {

// The counter is an int because an unsigned char could never reach 256 and end the loop. The zero
// byte is an ordinary member of the string.
std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  return all;
}

TEST(Cp866, EveryByteRoundTripsInBothModes) {
  const std::string all = AllBytes();
  for (const Controls controls : {Controls::kAsIs, Controls::kGlyphs}) {
    const std::string utf8 = Cp866ToUtf8(all, controls);
    // A start value that is no real offset, so that a message showing 12345 means the converter
    // failed without setting it.
    size_t bad = 12345;
    const std::optional<std::string> back = Utf8ToCp866(utf8, &bad);
    ASSERT_TRUE(back.has_value()) << "first bad byte " << bad;
    EXPECT_EQ(*back, all);
  }
}

TEST(Cp866, EveryModeMapsTheBytesToDistinctCodePoints) {
  for (const Controls controls : {Controls::kAsIs, Controls::kGlyphs}) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = Cp866ToUnicode(static_cast<unsigned char>(b), controls);
      // Two bytes with the same code point could not both convert back; insert reports the second
      // one as already present.
      EXPECT_TRUE(seen.insert(cp).second)
          << "byte " << b << " repeats U+" << std::hex << static_cast<uint32_t>(cp);
      // Both modes must lead back to the same byte: 1Bh comes from U+001B in one pass and from the
      // left arrow in the other.
      EXPECT_EQ(UnicodeToCp866(cp), static_cast<unsigned char>(b));
    }
  }
}

struct Spot {
  unsigned char byte;
  Controls controls;
  char32_t codePoint;
};

TEST(Cp866, SpotChecks) {
  const Spot spots[] = {
      {0x80, Controls::kAsIs, U'А'},    {0x9F, Controls::kAsIs, U'Я'},      {0xA0, Controls::kAsIs, U'а'},
      {0xAF, Controls::kAsIs, U'п'},    {0xE0, Controls::kAsIs, U'р'},      {0xEF, Controls::kAsIs, U'я'},
      {0xF0, Controls::kAsIs, U'Ё'},    {0xF1, Controls::kAsIs, U'ё'},      {0xF6, Controls::kAsIs, U'Ў'},
      {0xC4, Controls::kAsIs, U'─'},    {0xDA, Controls::kAsIs, U'┌'},      {0xC0, Controls::kAsIs, U'└'},
      {0xB0, Controls::kAsIs, U'░'},    {0xBA, Controls::kAsIs, U'║'},      {0xDB, Controls::kAsIs, U'█'},
      {0xDF, Controls::kAsIs, U'▀'},    {0xF8, Controls::kAsIs, U'°'},      {0xFC, Controls::kAsIs, U'№'},
      {0xFE, Controls::kAsIs, U'■'},    {0xFF, Controls::kAsIs, U'\u00A0'}, {0x0D, Controls::kAsIs, U'\r'},
      {0x7F, Controls::kAsIs, U'\x7F'}, {0x00, Controls::kGlyphs, U'\0'},   {0x01, Controls::kGlyphs, U'☺'},
      {0x0D, Controls::kGlyphs, U'♪'},  {0x1B, Controls::kGlyphs, U'←'},    {0x1F, Controls::kGlyphs, U'▼'},
      {0x7F, Controls::kGlyphs, U'⌂'},  {0x41, Controls::kGlyphs, U'A'},    {0xC4, Controls::kGlyphs, U'─'},
  };
  for (const Spot& spot : spots) {
    // The byte is widened to int so that the message shows a number and not a raw character.
    EXPECT_EQ(Cp866ToUnicode(spot.byte, spot.controls), spot.codePoint) << "byte " << int{spot.byte};
  }
}

TEST(Cp866, Utf8ToCp866AcceptsControlsInEitherForm) {
  EXPECT_EQ(Utf8ToCp866("\x01\x1b\x7f"), std::string("\x01\x1b\x7f"));
  EXPECT_EQ(Utf8ToCp866("☺←⌂"), std::string("\x01\x1b\x7f"));
}

TEST(Cp866, ConstantTextsConvert) {
  EXPECT_EQ(Cp866("0ШИБКА: нету XMS'а :-("), "0\x98\x88\x81\x8A\x80: \xAD\xA5\xE2\xE3 XMS'\xA0 :-(");
  EXPECT_EQ(Cp866("┌──"), "\xDA\xC4\xC4");
  EXPECT_EQ(Cp866ToUtf8(Cp866("Журнал \"Сквол\" Выпуск #4")), "Журнал \"Сквол\" Выпуск #4");
}

struct BadUtf8 {
  const char* what;
  std::string text;
  // Where the bad character starts, not the byte that spoils it: in D0h 41h the fault shows at the
  // second byte, but the offset is 0.
  size_t badOffset;
};

TEST(Cp866, RejectsCharactersWithoutCodeAndMalformedUtf8) {
  const BadUtf8 cases[] = {
      {"no code (euro sign)", "abc€", 3},       {"no code (Latin é)", "caf\xC3\xA9", 3},
      {"overlong NUL", "\xC0\x80", 0},          {"truncated sequence", "a\xD0", 1},
      {"stray continuation byte", "ab\x80", 2}, {"surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0}, {"invalid lead byte", "\xFF", 0},
      {"continuation missing", "\xD0\x41", 0},
  };
  for (const BadUtf8& c : cases) {
    size_t bad = 999;
    EXPECT_FALSE(Utf8ToCp866(c.text, &bad).has_value()) << c.what;
    EXPECT_EQ(bad, c.badOffset) << c.what;
  }
  // Cp866 has no way to return a failure, so a character without a code, here the euro sign, makes
  // it throw.
  EXPECT_THROW(Cp866("цена 5€"), std::logic_error);
}

}  // namespace
}  // namespace dovrel::codec
