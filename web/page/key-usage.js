// USB usage numbers of the keys the machine knows, by KeyboardEvent.code
// (the codes the window host's key map takes). Tab is not among them: it
// moves the focus on, out of the magazine.
const usage = {
  Enter: 40, Escape: 41, Backspace: 42, Space: 44, Minus: 45, Equal: 46,
  Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78,
  ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
  NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
};
for (let i = 0; i < 26; ++i) usage['Key' + String.fromCharCode(65 + i)] = 4 + i;
for (let i = 1; i <= 12; ++i) usage['F' + i] = 57 + i;
export const KEY_USAGE = Object.freeze(usage);

// Ctrl, Alt and Shift as the queue's modifier bits.
export function modifierBits(event) {
  return (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0);
}

// A key that types a character the magazine can take as text.
export function typedText(event) {
  return event.key.length === 1 && !event.ctrlKey && !event.altKey ? event.key : '';
}
