// A scripted run's console output (the headless host writes colours and the
// clearing of the screen as terminal sequences) as the text screen's pieces.
// Pure.

// SGR foreground codes back to the 16 DOS colours (DOS has blue, green, red
// as bits 0..2; bit 3 is the bright set).
const DOS_OF_SGR = new Map([30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97].map((sgr, dos) => [sgr, dos]));
const SEQUENCE = /\x1b\[([0-9;]*)([A-Za-z])/g; // eslint-disable-line no-control-regex
export const DEFAULT_COLOUR = 7;

// Splits `text` into {clear} and {text, colour} pieces, starting in `colour`.
export function ansiPieces(text, colour = DEFAULT_COLOUR) {
  const pieces = [];
  let at = 0;
  let current = colour;
  const plain = (end) => {
    if (end > at) pieces.push({ text: text.slice(at, end), colour: current });
  };
  for (const match of text.matchAll(SEQUENCE)) {
    plain(match.index);
    at = match.index + match[0].length;
    if (match[2] === 'J') pieces.push({ clear: true });
    if (match[2] !== 'm') continue;
    for (const code of match[1].split(';').map(Number)) {
      if (code === 0) current = DEFAULT_COLOUR;
      else if (DOS_OF_SGR.has(code)) current = DOS_OF_SGR.get(code);
    }
  }
  plain(text.length);
  return { pieces, colour: current };
}
