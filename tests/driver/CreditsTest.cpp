// The credits box and the usage text, byte for byte in code page 866, with
// the credits' colour changes as the terminal sees them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/Cp866.h"
#include "driver/Messages.h"
#include "host/headless/HeadlessHost.h"

namespace dovrel::driver {
namespace {

using codec::Cp866;

host::HostSettings Headless() {
  host::HostSettings settings;
  settings.host = "headless";
  return settings;
}

TEST(Credits, BytesInCodePage866) {
  host::headless::HeadlessHost host(Headless(), {});
  PrintCredits(host);
  const std::string end = "\r\n";
  const std::string expected =
      Cp866("┌──── Blue Fox Software Group──── ─────── ───── ─── ── ─") + end +
      Cp866("└── Журнал \"Сквол\" ───── ─── ─ ") + end + Cp866("Программирование: Kelvaro") + end +
      Cp866("Графика, дизайн, идея: Brimsel") + end + Cp866("Музыкальное оформление: Quillon") + end +
      Cp866("Титульная картинка: Marrisk") + end + end +
      Cp866("Специальная благодарность Dunevel'у за помощь в создании этого номера") + end + end +
      Cp866("В этом номере по просьбе всяких назойливых читателей почти все тексты") + end +
      Cp866("переведены на русский язык!") + end + end +
      Cp866("Для настройки звукового устройства используйте параметр \"/Sound\"") + end;
  EXPECT_EQ(host.ConsoleBytes(), expected);
  // The box characters are DAh, C4h and C0h; the first line is 56 wide.
  EXPECT_EQ(static_cast<unsigned char>(expected[0]), 0xDA);
  EXPECT_EQ(static_cast<unsigned char>(expected[1]), 0xC4);
  EXPECT_EQ(expected.find(end), 56U);
}

TEST(Credits, ColourChangesReachTheTerminal) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    host::headless::HeadlessHost host(Headless(), {out, true});
    PrintCredits(host);
  }
  std::rewind(out);
  std::string written;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
    written += static_cast<char>(c);
  }
  std::fclose(out);
  // Light grey (ANSI 37), white (97), yellow (93): the pieces of lines 1 and 2.
  const std::string grey = "\x1b[37m";
  const std::string white = "\x1b[97m";
  const std::string yellow = "\x1b[93m";
  const std::string line1 =
      grey + "┌────" + white + " Blue Fox Software Group" + grey + "──── ─────── ───── ─── ── ─\n";
  const std::string line2 = grey + "└──" + yellow + " Журнал \"Сквол\" " + grey + "───── ─── ─ \n";
  EXPECT_EQ(written.substr(0, line1.size() + line2.size()), line1 + line2);
}

}  // namespace
}  // namespace dovrel::driver
