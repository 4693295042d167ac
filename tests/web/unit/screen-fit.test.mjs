// Where the screen goes: the scale rule's choice between a whole factor and
// a sharp fit, and the frame pixel under a point at any scale.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { framePoint, screenSize } from '../../../web/page/screen-fit.js';

const frame = { width: 640, height: 480 };

describe('screenSize', () => {
  const table = [
    // name, box, ratio, mode, CSS width, whole
    ['a 1920x1080 window takes 2x, which fills 92 % of its height', { w: 1920, h: 1040 }, 1, 'auto', 1280, true],
    ['fullscreen at 1280x720 fits, as 1x would fill 67 %', { w: 1280, h: 720 }, 1, 'auto', 960, false],
    ['a phone upright fits its width, 1x would fill 55 %', { w: 390, h: 780 }, 3, 'auto', 390, false],
    ['a HiDPI laptop takes 3 device pixels a pixel', { w: 1440, h: 800 }, 2, 'auto', 960, true],
    ['the same at 84 % fill fits instead', { w: 1440, h: 860 }, 2, 'auto', 1146.6666666666667, false],
    ['a box smaller than the frame fits', { w: 500, h: 500 }, 1, 'auto', 500, false],
    ['integer never goes below 1x', { w: 500, h: 500 }, 1, 'integer', 640, true],
    ['integer keeps 1x where auto would fit', { w: 1280, h: 720 }, 1, 'integer', 640, true],
    ['fit ignores whole factors', { w: 1920, h: 1040 }, 1, 'fit', 1386.6666666666667, false],
    ['a whole factor at exactly the box is whole', { w: 1280, h: 960 }, 1, 'auto', 1280, true],
  ];
  for (const [name, box, ratio, mode, width, whole] of table) {
    it(name, () => {
      const size = screenSize({ box, ratio, mode, ...frame });
      assert.ok(Math.abs(size.width - width) < 1e-6, `width ${size.width}, not ${width}`);
      assert.ok(Math.abs(size.height - (width * 3) / 4) < 1e-6, `height ${size.height}`);
      assert.equal(size.whole, whole);
      assert.ok(size.width <= box.w + 1e-9 || mode === 'integer', 'wider than its box');
    });
  }
});

describe('framePoint', () => {
  const table = [
    ['the top left pixel at 1x', 10, 20, { left: 10, top: 20, width: 640, height: 480 }, { x: 0, y: 0 }],
    ['the last pixel at 1x', 649, 499, { left: 10, top: 20, width: 640, height: 480 }, { x: 639, y: 479 }],
    ['at 1.5 CSS pixels a pixel', 150, 150, { left: 0, top: 0, width: 960, height: 720 }, { x: 100, y: 100 }],
    ['a fractional scale rounds down into the pixel', 100.9, 75.9, { left: 0.4, top: 0.4, width: 426.6667, height: 320 }, { x: 150, y: 113 }],
    ['left of and above the screen clamps to 0', -30, -5, { left: 0, top: 0, width: 640, height: 480 }, { x: 0, y: 0 }],
    ['right of and below the screen clamps to the last pixel', 9000, 9000, { left: 0, top: 0, width: 640, height: 480 }, { x: 639, y: 479 }],
  ];
  for (const [name, x, y, rect, expected] of table) {
    it(name, () => assert.deepEqual(framePoint(x, y, rect, 640, 480), expected));
  }
});
