// touch_screenshots.mjs -- the pictures of the web edition on touch screens:
// a phone in portrait (the reading edition, its bar at the foot) and in
// landscape (the text window large, the controls beside it) and a tablet,
// each read with touch alone: the question answered No, the splash tapped
// away, page 3 opened from the controls; then the top of every page in the
// reading edition of a phone held upright.
//   node tests/web/touch_screenshots.mjs SITE_FOLDER OUT_FOLDER
// writes web-phone-portrait.png, web-phone-landscape.png, web-tablet.png and
// reading-page01.png .. reading-pageNN.png.
import {renameSync} from 'node:fs';
import {join} from 'node:path';

import {launchChromium, serveSite, waitFrames} from './harness.mjs';

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error('usage: node touch_screenshots.mjs SITE_FOLDER OUT_FOLDER');
  process.exit(2);
}
const shots = [
  {file: 'web-phone-portrait.png', viewport: {width: 390, height: 844}},
  {file: 'web-phone-landscape.png', viewport: {width: 844, height: 390}},
  {file: 'web-tablet.png', viewport: {width: 1024, height: 1366}},
];
const site = await serveSite(folder);
const browser = await launchChromium();
const problems = [];

// Written beside and renamed, so a failed run leaves the last good picture.
async function keep(page, file) {
  const path = join(out, file);
  await page.screenshot({path: `${path}.part.png`});
  renameSync(`${path}.part.png`, path);
}

// Page n from the controls: in the reading edition through its Pages drawer.
async function turnTo(page, n) {
  if (await page.isVisible('#pages')) await page.tap('#pages');
  await page.tap(`#page-${n}`);
}

for (const shot of shots) {
  const context = await browser.newContext(
      {viewport: shot.viewport, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
  const page = await context.newPage();
  page.on('pageerror', (error) => problems.push(`${shot.file}: ${error.message}`));
  await page.goto(site.url);
  await page.waitForSelector('#answer-no');
  await page.tap('#answer-no');
  await waitFrames(page, 80);
  const stage = await page.locator('#stage').boundingBox();
  await page.touchscreen.tap(stage.x + stage.width / 2, stage.y + stage.height / 2);
  await waitFrames(page, 5);
  await turnTo(page, 3);
  await waitFrames(page, 60);
  await keep(page, shot.file);
  if (shot.file === 'web-phone-portrait.png') {
    const pages = await page.evaluate(() => qvRead.pageCount());
    for (let n = 1; n <= pages; ++n) {
      await turnTo(page, n);
      await waitFrames(page, 10);
      await keep(page, `reading-page${String(n).padStart(2, '0')}.png`);
    }
  }
  await context.close();
}
await browser.close();
await site.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
