// The README's picture of the page: the demo issue's menu in headless
// chromium, item 1 lit. Serve the page first (scripts/run-web), then:
//   node docs/make-web-screenshot.mjs [http://127.0.0.1:8000/] [docs/screen-web.png]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(path.join(here, '../web/node_modules/playwright-core/index.mjs'));
const address = process.argv[2] || 'http://127.0.0.1:8000/';
const out = process.argv[3] || path.join(here, 'screen-web.png');

const browser = await chromium.launch({ executablePath: process.env.DOVREL_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
await page.goto(address);
await page.waitForFunction(() => { const run = document.getElementById('magazine').player.current; return run && run.presented > 0; });
await page.waitForTimeout(1500);
const box = await page.locator('#magazine canvas').boundingBox();
const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
await page.mouse.click(...at(400, 300));
await page.waitForTimeout(1500);
await page.mouse.move(...at(280, 140));
await page.waitForTimeout(800);
await page.screenshot({ path: out });
await browser.close();
console.log(out);
