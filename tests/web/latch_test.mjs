// latch_test.mjs -- presses shorter than a frame in the web edition: a
// button or key that goes down and up between two animation frames (both
// events in one task of the page, as a tap's arrive) acts once, as in the
// native program. The text window is compared with the headless viewer's.
//
// Environment: as browser_test.mjs (QV_SITE, QV_NODE_MODULES, QV_SHOT, QV_WORK).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {canvasPixels, decodePng, firstDifference, launchChromium, openPage, serveSite, textWindow, waitFrames} from './harness.mjs';

// The text window, inclusive; the mouse rests outside it, the menu and the arrows.
const rest = {
  x: 790,
  y: 300
};

let site, browser, page, work;
const references = {};

const sameWindow = (a, b) => firstDifference(a, b) === null;

// Pages 3 and 5 at their top in the headless viewer, the mouse at rest.
function makeReferences() {
  const script = `frame 70: mouse 400 300; click; frame 72: mouse ${rest.x} ${rest.y};` +
      'frame 80: tap F3; frame 90: shot page3.png; frame 100: tap F5; frame 110: shot page5.png;' +
      'frame 111: end';
  execFileSync(process.env.QV_SHOT, ['--out', work, '--exec', script], {stdio: 'pipe'});
  for (const page of [3, 5])
    references[page] = textWindow(decodePng(readFileSync(join(work, `page${page}.png`))).pixels);
}

// Down and up in one task: no frame can run between the two.
async function click(x, y) {
  await page.evaluate(([x, y]) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const at = {clientX: box.left + x, clientY: box.top + y, button: 0, bubbles: true};
    canvas.dispatchEvent(new MouseEvent('mousedown', at));
    canvas.dispatchEvent(new MouseEvent('mouseup', at));
    canvas.dispatchEvent(
        new MouseEvent('mousemove', {...at, clientX: box.left + 790, clientY: box.top + 300}));
  }, [x, y]);
}

async function tap(code, key) {
  await page.evaluate(([code, key]) => {
    window.dispatchEvent(new KeyboardEvent('keydown', {code, key, bubbles: true}));
    window.dispatchEvent(new KeyboardEvent('keyup', {code, key, bubbles: true}));
  }, [code, key]);
}

before(async () => {
  work = mkdtempSync(join(process.env.QV_WORK || tmpdir(), 'web-latch-'));
  makeReferences();
  site = await serveSite(process.env.QV_SITE);
  browser = await launchChromium();
  ({page} = await openPage(browser, site.url));
  await page.waitForSelector('#question button', {timeout: 15000});
  await page.click('#answer-no');
  await page.waitForSelector('#screen', {state: 'visible'});
  await waitFrames(page, 70);  // past the splash's first second
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  rmSync(work, {recursive: true, force: true});
});

test('a click of 0 ms on the splash, on a menu row, and a tap of a digit each act once', async () => {
  await click(400, 300);
  await waitFrames(page, 5);
  const frame = await canvasPixels(page);
  assert.equal(frame[584 * 800 + 100], 0xFFFFFF, 'the splash is still there: the click was lost');

  await click(650, 36);  // menu row 3
  await waitFrames(page, 5);
  assert.ok(
      sameWindow(textWindow(await canvasPixels(page)), references[3]), 'the click on menu row 3 was lost');

  await tap('Digit5', '5');
  await waitFrames(page, 5);
  assert.ok(sameWindow(textWindow(await canvasPixels(page)), references[5]), 'the tap of 5 was lost');

  await tap('Numpad3', '3');  // Num Lock on: the browser names the key "3"
  await waitFrames(page, 5);
  assert.ok(sameWindow(textWindow(await canvasPixels(page)), references[3]), 'the keypad\'s 3 was lost');
});

test('an ESC tap of 0 ms ends the reading', async () => {
  await tap('Escape', 'Escape');
  await page.waitForSelector('#closed', {state: 'visible', timeout: 5000});
});
