/*
 * Holds the driver's fixed texts and converts each to code page 866 at the moment it is asked for.
 * The message functions return a bare line, to which the caller adds kLineEnd, while PrintUsage
 * and PrintCredits write their lines and line ends to the host themselves. New text should keep to
 * characters that code page 866 contains.
 */
#include "driver/Messages.h"

#include <array>
#include <string_view>

#include "codec/Cp866.h"
#include "host/Host.h"

namespace dovrel::driver {

using codec::Cp866;

namespace message {
std::string Title() {
  return Cp866("Журнал \"Сквол\" Выпуск #4 от 31.12.96");
}
// The last row of the credits repeats this sentence as its own literal, so the two must be changed
// together.
std::string SoundHint() {
  return Cp866("Для настройки звукового устройства используйте параметр \"/Sound\"");
}
std::string NoXms() {
  return Cp866("0ШИБКА: нету XMS'а :-(");
}
std::string PleaseWait() {
  return Cp866("Ждите, счас запустим......");
}
std::string NoVesa() {
  return Cp866("ПР0БЛЕМА: Ваш видеоадаптер не поддерживает стандарт VESA 1.2");
}
std::string NoMouse() {
  return Cp866("А где мышь?????");
}
}  // namespace message

void PrintUsage(host::Host& host) {
  constexpr std::array<std::string_view, 11> kLines = {
      "",
      " Использование: dovrel.exe <параметры>",
      "",
      " Параметры:",
      "",
      "      -sx     Звуковая карта (1 = GUS, 2 = PAS, 3 = WSS, 4 = SB, 5 = Без Звука)",
      "      -pxxx   Порт звуковой карты",
      "      -ix     Номер iRQ",
      "      -mxxxxx Частота микширования",
      "      -e      Не использовать EMS",
      "      -oxxx   Формат вывода звука (8 = 8-бит, 1 = 16-бит, s = стерео, m = моно)",
  };
  for (const std::string_view line : kLines) {
    host.Write(Cp866(line));
    host.Write(kLineEnd);
  }
}

namespace {
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;

// A run of text in one colour; a default one has empty text and marks an unused place in a row.
struct Piece {
  uint8_t colour;
  std::string_view text;
};
}  // namespace

void PrintCredits(host::Host& host) {
  // One row a printed line; an empty row is an empty line.
  const std::array<std::array<Piece, 3>, 12> kRows = {{
      {{{kLightGrey, "┌────"},
        {kWhite, " Blue Fox Software Group"},
        {kLightGrey, "──── ─────── ───── ─── ── ─"}}},
      {{{kLightGrey, "└──"}, {kYellow, " Журнал \"Сквол\" "}, {kLightGrey, "───── ─── ─ "}}},
      {{{kLightGrey, "Программирование: Kelvaro"}}},
      {{{kLightGrey, "Графика, дизайн, идея: Brimsel"}}},
      {{{kLightGrey, "Музыкальное оформление: Quillon"}}},
      {{{kLightGrey, "Титульная картинка: Marrisk"}}},
      {{}},
      {{{kLightGrey, "Специальная благодарность Dunevel'у за помощь в создании этого номера"}}},
      {{}},
      {{{kLightGrey,
         "В этом номере по просьбе всяких назойливых читателей почти все тексты\r\n"
         "переведены на русский язык!"}}},
      {{}},
      {{{kLightGrey, "Для настройки звукового устройства используйте параметр \"/Sound\""}}},
  }};
  for (const auto& row : kRows) {
    for (const Piece& piece : row) {
      // Rows have three places, and those not filled in are value-initialised to empty text. A row
      // with one piece therefore skips two, and an empty row skips all three and prints only its
      // line end.
      if (piece.text.empty()) {
        continue;
      }
      // Set before every piece, since the colour changes within a row: the first goes 7, 15, 7.
      host.SetForeground(piece.colour);
      host.Write(Cp866(piece.text));
    }
    host.Write(kLineEnd);
  }
}

}  // namespace dovrel::driver
