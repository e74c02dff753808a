// find_test.mjs -- the find line in the web edition, typed as a reader types:
// "/" and a group's name in any case, then Enter. The text window (the
// matches' highlights in it) and the status bar (the find line over the
// ticker) must be the headless viewer's after the same keys.
//
// Environment: QV_SITE, QV_NODE_MODULES, QV_SHOT, QV_WORK (as browser_test.mjs).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {canvasPixels, clickSplash, decodePng, launchChromium, openPage, serveSite, waitFrames} from './harness.mjs';

// The text window and the status bar's interior, inclusive.
const areas = {
  text: {left: 42, right: 765, top: 185, bottom: 579},
  bar: {left: 40, right: 760, top: 585, bottom: 598}
};
const restX = 790, restY = 300;
const typed = '/nullWAVE';

let site, browser, work;

function firstDifference(a, b, area) {
  for (let y = area.top; y <= area.bottom; ++y)
    for (let x = area.left; x <= area.right; ++x)
      if (a[y * 800 + x] !== b[y * 800 + x])
        return `first at (${x}, ${y}): ${a[y * 800 + x].toString(16)} against ${b[y * 800 + x].toString(16)}`;
  return null;
}

before(async () => {
  work = mkdtempSync(join(process.env.QV_WORK || tmpdir(), 'web-find-'));
  site = await serveSite(process.env.QV_SITE);
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  rmSync(work, {recursive: true, force: true});
});

test('"/", a name and Enter find it as the headless viewer does; ESC closes only the find line', async () => {
  execFileSync(
      process.env.QV_SHOT,
      [
        '--out', work, '--exec',
        `frame 70: mouse 400 300; left down; frame 73: left up; mouse ${restX} ${restY};` +
            `frame 80: tap F2; frame 90: type ${
                typed}; frame 100: tap ENTER; frame 110: shot found.png; frame 111: end`
      ],
      {stdio: 'pipe'});
  const reference = decodePng(readFileSync(join(work, 'found.png'))).pixels;

  const {page, problems} = await openPage(browser, site.url);
  await page.waitForSelector('#question button', {timeout: 15000});
  await page.click('#answer-no');
  await page.waitForSelector('#screen', {state: 'visible'});
  await waitFrames(page, 70);
  await clickSplash(page);
  await page.mouse.move(restX, restY);
  await page.keyboard.press('F2');
  await waitFrames(page, 10);
  await page.keyboard.type(typed);
  await waitFrames(page, 3);
  await page.keyboard.press('Enter');
  await waitFrames(page, 5);
  const found = await canvasPixels(page);
  for (const [name, area] of Object.entries(areas))
    assert.equal(
        firstDifference(found, reference, area), null, `the ${name} differs from the headless viewer's`);

  // ESC held for a few frames: the find line closes, the reading goes on.
  await page.keyboard.down('Escape');
  await waitFrames(page, 3);
  await page.keyboard.up('Escape');
  const frames = await page.evaluate(() => Module.qvFrames.count);
  await waitFrames(page, 5);
  assert.ok(
      await page.evaluate(() => Module.qvFrames.count) > frames,
      'ESC with the find line open ended the reading');
  assert.notEqual(
      firstDifference(await canvasPixels(page), reference, areas.bar), null, 'the find line is still open');
  assert.deepEqual(problems, []);
});
