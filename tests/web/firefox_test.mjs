// firefox_test.mjs -- the basic walk in Firefox ESR (Debian's firefox-esr,
// driven by puppeteer-core over WebDriver BiDi): the question, the splash
// clicked away, page 2 as the headless viewer draws it, scrolling, and ESC;
// and the one-file edition opened from file://.
//
// Environment: QV_SITE (the site folder), QV_SINGLE (the one-file edition),
// QV_NODE_MODULES, QV_SHOT (the
// native tree's quorvane-shot, for the reference frame), QV_WORK (a scratch
// folder); QV_FIREFOX names another Firefox than firefox-esr on PATH.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {accessSync, constants, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {delimiter, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';

import {canvasPixels, decodePng, firstDifference, serveSite, textWindow} from './harness.mjs';

const restX = 790, restY = 300;

function firefox() {
  if (process.env.QV_FIREFOX) return process.env.QV_FIREFOX;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(folder, 'firefox-esr');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not there, or not a program: the next folder
    }
  }
  throw new Error('no firefox-esr on PATH (Debian\'s firefox-esr package; QV_FIREFOX names another)');
}

let site, browser, page, work, reference;
const problems = [];

before(async () => {
  work = mkdtempSync(join(process.env.QV_WORK || tmpdir(), 'web-firefox-'));
  // Page 2 at its top, after the splash was clicked away, as the headless viewer draws it.
  execFileSync(
      process.env.QV_SHOT,
      [
        '--out', work, '--exec',
        `frame 70: mouse 400 300; left down; frame 73: left up; mouse ${restX} ${restY}; ` +
            'frame 80: tap F2; frame 90: shot top.png; frame 91: end'
      ],
      {stdio: 'pipe'});
  reference = textWindow(decodePng(readFileSync(join(work, 'top.png'))).pixels);
  site = await serveSite(process.env.QV_SITE);
  const folder = process.env.QV_NODE_MODULES ||
      fileURLToPath(new URL('../../build-web/npm/node_modules', import.meta.url));
  const puppeteer = createRequire(join(resolve(folder), 'index.js'))('puppeteer-core');
  // As root too, Firefox needs no flag to run headless.
  browser = await puppeteer.launch({browser: 'firefox', executablePath: firefox(), headless: true});
  page = await browser.newPage();
  await page.setViewport({width: 800, height: 600});
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  rmSync(work, {recursive: true, force: true});
});

async function waitFrames(count) {
  const start = await page.evaluate(() => (Module.qvFrames ? Module.qvFrames.count : 0));
  await page.waitForFunction(
      (target) => Module.qvFrames && Module.qvFrames.count >= target, {timeout: 20000, polling: 20},
      start + count);
}

const view = () => page.evaluate(() => ({
                                   page: Module._qv_read_view_page(),
                                   line: Module._qv_read_top_line(),
                                   hash: location.hash,
                                   title: document.title
                                 }));

test('Firefox: the question, the splash clicked away, page 2, scrolling and ESC', async () => {
  await page.goto(site.url);
  await page.waitForSelector('#answer-no', {timeout: 20000});
  assert.equal(await page.$eval('#question p', (p) => p.textContent), 'GO FULL SCREEN?');
  await page.click('#answer-no');
  await page.waitForSelector('#screen', {visible: true, timeout: 5000});

  await waitFrames(70);
  await page.mouse.move(400, 300);
  await page.mouse.down();
  await waitFrames(3);
  await page.mouse.up();
  await page.mouse.move(restX, restY);
  await page.keyboard.press('F2');
  await waitFrames(10);
  assert.deepEqual(await view(), {page: 2, line: 0, hash: '#p2-l0', title: 'Group statistics · QUORVANE 17'});
  assert.equal(firstDifference(textWindow(await canvasPixels(page)), reference), null, 'page 2 at its top');

  await page.keyboard.down('ArrowDown');
  await waitFrames(20);
  await page.keyboard.up('ArrowDown');
  await page.waitForFunction(() => location.hash === `#p2-l${Module._qv_read_top_line()}`, {timeout: 5000});
  assert.ok((await view()).line > 0, 'holding Down did not move the page');
  assert.ok(
      firstDifference(textWindow(await canvasPixels(page)), reference) !== null, 'the picture did not move');
  const audio = await page.evaluate(
      () => Module.qvAudio &&
          {kind: Module.qvAudio.kind, played: Module.qvAudio.played, state: Module.qvAudio.context.state});
  console.log(`# sound in Firefox: ${JSON.stringify(audio)}`);

  await page.keyboard.down('Escape');
  await waitFrames(2).catch(() => {});  // the loop may stop first
  await page.keyboard.up('Escape');
  await page.waitForSelector('#closed', {visible: true, timeout: 10000});
  assert.equal(await page.$eval('#closed p', (p) => p.textContent), 'The issue was closed.');
  assert.deepEqual(problems, []);
});

test('Firefox: the one-file edition opens from file:// at the view its link names', async () => {
  await page.goto(`${pathToFileURL(process.env.QV_SINGLE).href}#p3`);
  await page.waitForSelector('#answer-no', {timeout: 20000});
  await page.click('#answer-no');
  await waitFrames(10);
  assert.deepEqual(await view(), {page: 3, line: 0, hash: '#p3-l0', title: 'Monthly chart · QUORVANE 17'});
  assert.deepEqual(problems, []);
});

test('Firefox: the reading edition of a phone held upright, its address and the find by touch', async () => {
  // A screen whose only pointer is coarse, as a phone's.
  const puppeteer = createRequire(join(
      resolve(
          process.env.QV_NODE_MODULES ||
          fileURLToPath(new URL('../../build-web/npm/node_modules', import.meta.url))),
      'index.js'))('puppeteer-core');
  const phone = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefox(),
    headless: true,
    extraPrefsFirefox: {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1}
  });
  try {
    const reader = await phone.newPage();
    const seen = [];
    reader.on('pageerror', (error) => seen.push(`page error: ${error.message}`));
    await reader.setViewport({width: 390, height: 844, deviceScaleFactor: 3});
    await reader.goto(`${site.url}#p2-l400`);
    await reader.waitForSelector('#answer-no', {timeout: 20000});
    await reader.click('#answer-no');
    await reader.waitForFunction(() => Module.qvFrames && Module.qvFrames.count > 70, {timeout: 20000});
    await reader.keyboard.press(' ');  // a key skips the splash
    await reader.waitForFunction(() => qvRead.reading.active() && qvRead.reading.view(), {timeout: 5000});
    // The link's line is at the top, and nothing reaches past the screen's edge.
    const shown = await reader.evaluate(
        () => ({
          top: qvRead.reading.lineAtTop(),
          wide: document.documentElement.scrollWidth - document.documentElement.clientWidth,
          size: parseFloat(getComputedStyle(document.querySelector('#reading-text p')).fontSize)
        }));
    assert.ok(Math.abs(shown.top - 400) <= 1, `the text opened at line ${shown.top}`);
    assert.ok(shown.wide <= 0 && shown.size >= 11, JSON.stringify(shown));
    await reader.evaluate(() => window.scrollBy(0, 3000));
    await reader.waitForFunction(
        () => location.hash === `#p2-l${qvRead.reading.lineAtTop()}` && qvRead.reading.lineAtTop() > 450,
        {timeout: 5000});
    await reader.click('#find');
    await reader.keyboard.type('Wirewood');
    await reader.waitForFunction(() => document.querySelector('#reading-text .found'), {timeout: 5000});
    assert.deepEqual(seen, []);
  } finally { await phone.close(); }
});
