/*
 * Feeds CP866 text, colours and line ends through a writer and compares the exact bytes that come
 * out. Each case runs its actions on a fresh writer over a temporary file, which is read back once
 * the writer is gone. The same actions give UTF-8 or raw CP866 by the encoding, while ANSI
 * sequences appear just where the terminal flag is set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "host/ConsoleWriter.h"

namespace dovrel::host {
namespace {

// Runs `actions` on a writer over a temporary file and returns what it wrote.
std::string Output(ConsoleEncoding encoding, bool terminal,
                   const std::function<void(ConsoleWriter&)>& actions) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  {
    // The inner block ends the writer's life before the file is read back, so the text also holds
    // whatever its destruction writes.
    ConsoleWriter writer(file, encoding, terminal);
    actions(writer);
  }
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // The result stays an int until it has been compared with EOF; as a char, byte 0xFF could pass
  // for the end.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    text.push_back(static_cast<char>(c));
  }
  std::fclose(file);
  return text;
}

void CreditsLike(ConsoleWriter& writer) {
  writer.SetTextMode();
  writer.SetForeground(14);
  writer.Write("\x86\xE3\xE0\xAD\xA0\xAB\r\n");  // "Журнал" and a DOS line end
  writer.SetForeground(7);
  writer.Write("\xDA\xC4 \x01\r");  // box pieces, a control code, a lone CR
  writer.Finish();
}

TEST(ConsoleWriter, EncodingAndAnsiOnlyOnATerminal) {
  const struct {
    ConsoleEncoding encoding;
    bool terminal;
    std::string expected;
  } cases[] = {
      {ConsoleEncoding::kUtf8, false, "Журнал\n┌─ \x01\r"},
      {ConsoleEncoding::kUtf8, true, "\x1b[2J\x1b[H\x1b[93mЖурнал\n\x1b[37m┌─ \x01\r\x1b[0m"},
      {ConsoleEncoding::kCp866, false, "\x86\xE3\xE0\xAD\xA0\xAB\r\n\xDA\xC4 \x01\r"},
      {ConsoleEncoding::kCp866, true,
       "\x1b[2J\x1b[H\x1b[93m\x86\xE3\xE0\xAD\xA0\xAB\r\n\x1b[37m\xDA\xC4 \x01\r\x1b[0m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Output(c.encoding, c.terminal, CreditsLike), c.expected)
        << (c.encoding == ConsoleEncoding::kUtf8 ? "utf8" : "cp866") << (c.terminal ? " terminal" : " file");
  }
}

TEST(ConsoleWriter, DosColoursMapToAnsi) {
  // DOS counts blue as 1 and red as 4, ANSI the other way round, so colour 1 gives 34 and colour 4
  // gives 31. Colours from 8 up take the bright codes, 60 higher: 14 is 6 + 8, hence 33 + 60 = 93.
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const std::string out = Output(ConsoleEncoding::kUtf8, true, [colour](ConsoleWriter& w) {
      w.SetForeground(colour);
      w.Finish();
    });
    EXPECT_EQ(out, "\x1b[" + std::to_string(expected[colour]) + "m\x1b[0m") << "colour " << int{colour};
  }
}

TEST(ConsoleWriter, FinishWithoutColourWritesNothing) {
  EXPECT_EQ(Output(ConsoleEncoding::kUtf8, true,
                   [](ConsoleWriter& w) {
                     w.Write("a");
                     w.Finish();
                   }),
            "a");
}

}  // namespace
}  // namespace dovrel::host
