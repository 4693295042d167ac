// The screen's text for screen readers: the program hands over what a reader
// sees (a page of the linked text, a contents list, a gallery page) at every
// change, and it is kept here as text, in the content's language, in a
// region that is announced politely. It sits off-screen: the canvas shows it.
//
// The region is #screen-text (made here if the page has none); whoever knows
// the language sets its lang attribute (default: ru).

const HIDDEN = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;overflow:hidden;'
  + 'clip:rect(0 0 0 0);clip-path:inset(50%);white-space:nowrap;border:0;';

function region() {
  let box = document.getElementById('screen-text');
  if (!box) {
    box = document.createElement('div');
    box.id = 'screen-text';
    box.lang = 'ru';
    const screen = document.getElementById('screen');
    if (screen) screen.after(box); else document.body.append(box);
  }
  box.setAttribute('role', 'region');
  box.setAttribute('aria-label', 'The text on the screen');
  box.setAttribute('aria-live', 'polite');
  box.style.cssText = HIDDEN;
  return box;
}

const box = region();

// Paragraphs are the runs of lines between blank ones; each line its own
// element, so a reader can step through them one by one.
export function showScreenText(text) {
  const paragraphs = [];
  let lines = [];
  for (const line of text.split('\n')) {
    if (line.trim() === '') {
      if (lines.length) paragraphs.push(lines);
      lines = [];
    } else {
      lines.push(line.trim());
    }
  }
  if (lines.length) paragraphs.push(lines);
  box.replaceChildren(...paragraphs.map((each) => {
    const paragraph = document.createElement('p');
    for (const [i, line] of each.entries()) {
      if (i > 0) paragraph.append(document.createElement('br'));
      paragraph.append(line);
    }
    return paragraph;
  }));
}

document.addEventListener('dovrel-screen-text', (event) => showScreenText(event.detail));
