// The text screen: the start-up lines, every message, the credits, in the
// colours of the VGA's text mode; and the page's own lines in the same style
// (the progress line while the program and the issue load, failures).
import { ansiPieces, DEFAULT_COLOUR } from './ansi-text.js';

const FAILURE_COLOUR = 12;
const HINT_COLOUR = 14;

export class TextScreen {
  constructor(box) {
    this.box = box;
    this.progressLine = null;
    this.colour = DEFAULT_COLOUR;
  }

  clear() {
    this.box.textContent = '';
    this.progressLine = null;
    this.colour = DEFAULT_COLOUR;
  }

  write(text, colour) {
    const span = this.box.ownerDocument.createElement('span');
    span.className = 'c' + colour;
    span.textContent = text.replace(/\r\n/g, '\n');
    this.box.append(span);
    this.box.scrollTop = this.box.scrollHeight;
  }

  // A line of console output that may carry terminal colours.
  writeConsoleLine(line) {
    const { pieces, colour } = ansiPieces(line + '\n', this.colour);
    this.colour = colour;
    for (const piece of pieces) {
      if (piece.clear) this.clear();
      else this.write(piece.text, piece.colour);
    }
  }

  // The one progress line, rewritten in place.
  progress(text) {
    if (!this.progressLine) {
      this.write('', DEFAULT_COLOUR);
      this.progressLine = this.box.lastChild;
    }
    this.progressLine.textContent = text + '\n';
  }

  failure(message, hint) {
    this.write(message + '\n', FAILURE_COLOUR);
    if (hint) this.write(hint + '\n', HINT_COLOUR);
  }

  get text() {
    return this.box.textContent;
  }
}
