// The page (index.html): one magazine with the header's controls, started
// from the address's parameters:
//   ?sound=-s4%20-m22050   the program's parameters (the sound options), split at spaces
//   ?midas=-s5             the MIDAS variable
//   ?issue=URL             the issue's folder (or data file); default: this folder
//   ?script=URL            run a headless script instead of a reader (the tests' way)
//   ?embed                 the screen alone, fitted to the frame (for an <iframe>)
//   ?manual                start nothing (a test's page drives the player)
// The player is the magazine element's `player` (magazine-player.js); the
// run started from the address is its `result`.
import { MagazinePlayer } from './magazine-player.js';

const parameters = new URLSearchParams(location.search);
const embed = parameters.has('embed');
document.body.classList.toggle('embed', embed);
const root = document.getElementById('magazine');
const player = new MagazinePlayer(
  {
    root,
    canvas: root.querySelector('.dovrel-screen'),
    textBox: root.querySelector('.dovrel-text'),
    status: document.getElementById('status'),
    again: document.getElementById('again'),
  },
  { bare: embed },
);
root.player = player;
player.onDescription = (description) => {
  if (description.title) document.title = description.title;
  // The screen-reader mirror (a11y.js) speaks the issue's language.
  const mirror = document.getElementById('screen-text');
  if (mirror && description.language) mirror.lang = description.language;
};

const scale = document.getElementById('scale');
scale.addEventListener('change', () => player.setScale(scale.value));
document.getElementById('fullscreen').addEventListener('click', () => player.toggleFullscreen());
const files = document.getElementById('open-files');
document.getElementById('open').addEventListener('click', () => files.click());
files.addEventListener('change', () => player.openFiles(files.files));
addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
addEventListener('dragleave', () => document.body.classList.remove('dragging'));
addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  player.openFiles(event.dataTransfer.files);
});

if (!parameters.has('manual')) {
  root.result = player.run({
    issue: parameters.get('issue') || '',
    scriptUrl: parameters.get('script') || undefined,
    sound: parameters.get('sound'),
    midas: parameters.get('midas'),
  });
}
