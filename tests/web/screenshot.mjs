// screenshot.mjs -- the README's picture of the web edition: the site in a
// headless Chromium window of 1024 x 640, the question answered No, the
// splash clicked away, page 4 open with the mouse on the menu.
//   node tests/web/screenshot.mjs SITE_FOLDER OUT.png
import { serveSite, launchChromium, openPage, waitFrames } from './harness.mjs';

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error('usage: node screenshot.mjs SITE_FOLDER OUT.png');
  process.exit(2);
}
const site = await serveSite(folder);
const browser = await launchChromium();
const { page, problems } = await openPage(browser, site.url, { width: 1024, height: 640 });
await page.waitForSelector('#answer-no');
await page.click('#answer-no');
await waitFrames(page, 70);
// The picture is 853 x 640 at x 85: frame pixels times 640 / 600.
const at = (x, y) => [85 + (x * 640) / 600, (y * 640) / 600];
await page.mouse.move(...at(400, 300));
await page.mouse.down();
await waitFrames(page, 3);
await page.mouse.up();
await page.keyboard.press('F4');
await page.mouse.move(...at(690, 49));
await waitFrames(page, 150);
await page.screenshot({ path: out });
await browser.close();
await site.close();
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
