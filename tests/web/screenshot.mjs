// screenshot.mjs -- the README's picture of the web edition: the site in a
// headless Chromium window of 1024 x 640, the question answered No, the
// splash clicked away, page 4 open with the mouse on the menu.
//   node tests/web/screenshot.mjs SITE_FOLDER OUT.png
import {launchChromium, openPage, serveSite, waitFrames} from './harness.mjs';

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error('usage: node screenshot.mjs SITE_FOLDER OUT.png');
  process.exit(2);
}
const site = await serveSite(folder);
const browser = await launchChromium();
const {page, problems} = await openPage(browser, site.url, {width: 1024, height: 640});
await page.waitForSelector('#answer-no');
await page.click('#answer-no');
await waitFrames(page, 70);
// Frame pixels where the picture stands (at a whole scale: 800 x 600, centred).
const box = await page.locator('#screen').boundingBox();
const at = (x, y) => [box.x + (x * box.width) / 800, box.y + (y * box.height) / 600];
await page.mouse.move(...at(400, 300));
await page.mouse.down();
await waitFrames(page, 3);
await page.mouse.up();
await page.keyboard.press('F4');
await page.mouse.move(...at(690, 49));
await waitFrames(page, 150);
await page.screenshot({path: out});
await browser.close();
await site.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
