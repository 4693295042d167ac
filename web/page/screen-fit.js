// Where the magazine's screen goes in a box, and where a point on it falls
// in the frame. Pure: no page, no state.

// The share of the limiting side a whole factor must fill to be chosen over
// a sharp fit.
export const WHOLE_FACTOR_FILL = 0.85;

// The canvas's CSS size for a frame of `width` × `height` in a box of
// `box.w` × `box.h` CSS pixels at `ratio` device pixels a CSS pixel.
// mode 'integer': whole device pixels per frame pixel (at least 1);
// 'fit': as large as fits; 'auto': the largest whole factor when it fills at
// least WHOLE_FACTOR_FILL of the limiting side, otherwise fit.
export function screenSize({ box, ratio = 1, width, height, mode = 'auto' }) {
  const fits = Math.max(0, Math.min((box.w * ratio) / width, (box.h * ratio) / height));
  const whole = Math.floor(fits);
  let factor;
  if (mode === 'integer') factor = Math.max(1, whole);
  else if (mode === 'fit' || whole < 1 || whole / fits < WHOLE_FACTOR_FILL) factor = fits;
  else factor = whole;
  return { width: (width * factor) / ratio, height: (height * factor) / ratio, whole: factor === Math.floor(factor) };
}

// The frame pixel under a client point, given the canvas's on-screen box
// (exact at any scale and device pixel ratio); clamped into the frame.
export function framePoint(clientX, clientY, rect, width, height) {
  const x = Math.floor(((clientX - rect.left) * width) / rect.width);
  const y = Math.floor(((clientY - rect.top) * height) / rect.height);
  return { x: Math.max(0, Math.min(width - 1, x)), y: Math.max(0, Math.min(height - 1, y)) };
}
