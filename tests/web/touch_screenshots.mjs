// touch_screenshots.mjs -- the pictures of the web edition on touch screens:
// a phone in portrait (the reading layout) and in landscape (the text window
// large, the controls beside it) and a tablet, each read with touch alone:
// the question answered No, the splash tapped away, page 3 opened from the
// controls.
//   node tests/web/touch_screenshots.mjs SITE_FOLDER OUT_FOLDER
// writes web-phone-portrait.png, web-phone-landscape.png and web-tablet.png.
import {renameSync} from 'node:fs';
import {join} from 'node:path';

import {launchChromium, serveSite, waitFrames} from './harness.mjs';

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error('usage: node touch_screenshots.mjs SITE_FOLDER OUT_FOLDER');
  process.exit(2);
}
const shots = [
  // Taller than the phone, to show the text under the picture and the
  // controls; the layout is the same, the width decides it.
  {file: 'web-phone-portrait.png', viewport: {width: 390, height: 1150}},
  {file: 'web-phone-landscape.png', viewport: {width: 844, height: 390}},
  {file: 'web-tablet.png', viewport: {width: 1024, height: 1366}},
];
const site = await serveSite(folder);
const browser = await launchChromium();
const problems = [];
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
  await page.tap('#page-3');
  await waitFrames(page, 60);
  // Written beside and renamed, so a failed run leaves the last good picture.
  const path = join(out, shot.file);
  await page.screenshot({path: `${path}.part.png`});
  renameSync(`${path}.part.png`, path);
  await context.close();
}
await browser.close();
await site.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
