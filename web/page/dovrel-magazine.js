// <dovrel-magazine issue="URL"> : a magazine on any page, from one module
// script. The issue is a folder (with issue.json or dovrel4.dat) or a data
// file's address; `sound` and `midas` as the program's parameters and the
// MIDAS variable; `manual` starts nothing until element.player.run(). The
// player fills the element's box; it takes the focus only on a click or tap.
import { MagazinePlayer } from './magazine-player.js';

const STYLE = new URL('./dovrel.css', import.meta.url).href;

// The element's parts, made in it (the page's own index.html has the same).
export function buildPlayerParts(root) {
  const document = root.ownerDocument;
  if (!document.querySelector(`link[href="${STYLE}"]`)) {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = STYLE;
    document.head.append(link);
  }
  root.classList.add('dovrel-player', 'text');
  const canvas = document.createElement('canvas');
  canvas.className = 'dovrel-screen';
  canvas.tabIndex = 0;
  canvas.setAttribute('aria-label', "The magazine's screen");
  const textBox = document.createElement('pre');
  textBox.className = 'dovrel-text';
  textBox.setAttribute('aria-label', 'The text screen');
  textBox.setAttribute('aria-live', 'polite');
  const again = document.createElement('button');
  again.type = 'button';
  again.className = 'dovrel-again';
  again.textContent = 'Read again';
  again.hidden = true;
  root.append(canvas, textBox, again);
  return { root, canvas, textBox, again };
}

export class DovrelMagazine extends HTMLElement {
  connectedCallback() {
    if (this.player) return;
    this.player = new MagazinePlayer(buildPlayerParts(this), { bare: true });
    if (this.hasAttribute('manual')) return;
    this.result = this.player.run({
      issue: this.getAttribute('issue') || '',
      sound: this.getAttribute('sound'),
      midas: this.getAttribute('midas'),
    });
  }

  disconnectedCallback() {
    if (this.player) this.player.stop();
  }
}

if (!customElements.get('dovrel-magazine')) customElements.define('dovrel-magazine', DovrelMagazine);
