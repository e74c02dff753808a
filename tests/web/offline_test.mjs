// offline_test.mjs -- the issue read with no network: the site a second time
// from its service worker's cache, and the one-file edition from file://,
// with its music.
//
// Environment: QV_SITE (the site folder), QV_SINGLE (the one-file edition),
// QV_NODE_MODULES, QV_XM and QV_MODULE (the offline render of the site's
// music), QV_WORK (a scratch folder).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {clickSplash, handedSound, launchChromium, openPage, serveSite, waitFrames, wavSamples} from './harness.mjs';

let browser, work;

before(async () => {
  work = mkdtempSync(join(process.env.QV_WORK || tmpdir(), 'web-offline-'));
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  rmSync(work, {recursive: true, force: true});
});

// Answers No, clicks the splash away and opens page 2: the issue is read.
async function read(page) {
  await page.waitForSelector('#answer-no', {timeout: 15000});
  await page.click('#answer-no');
  await waitFrames(page, 70);
  await clickSplash(page);
  await waitFrames(page, 3);
  await page.keyboard.press('F2');
  await page.waitForFunction(() => Module._qv_read_view_page() === 2, null, {timeout: 5000});
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

test('a second visit opens with no network, from the cache; a new build replaces the cache', async () => {
  // A copy of the site, so that a new build can be made of it.
  const folder = join(work, 'site');
  cpSync(process.env.QV_SITE, folder, {recursive: true});
  const site = await serveSite(folder);
  const {page: first, context, problems} = await openPage(browser, site.url);
  await first.waitForSelector('#answer-no', {timeout: 15000});
  // Installed and active, with every file of the site kept.
  await first.evaluate(() => navigator.serviceWorker.ready);
  const [firstCache] = await cacheNames(first);
  const kept = await first.evaluate(
      async (name) => (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname).sort(),
      firstCache);
  const worker = readFileSync(join(folder, 'service-worker.js'), 'utf8');
  const listed = JSON.parse(/var files = (\[.*\]);/.exec(worker)[1].replaceAll("'", '"'));
  assert.deepEqual(kept, listed.map((f) => (f === './' ? '/' : `/${f}`)).sort());

  // A new build: another page and another version. The new worker takes
  // over once the old one's pages are closed, and only its cache remains.
  writeFileSync(join(folder, 'index.html'), readFileSync(join(folder, 'index.html'), 'utf8') + '\n');
  writeFileSync(
      join(folder, 'service-worker.js'), worker.replace(/var version = '[^']*'/, "var version = 'next'"));
  await first.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await first.waitForFunction(
      async () => !!(await navigator.serviceWorker.getRegistration()).waiting, null,
      {timeout: 10000, polling: 100});
  await first.close();
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.goto(site.url);
  await page.waitForFunction(async () => {
    const names = await caches.keys();
    return names.length === 1 && names[0] === 'quorvane-next';
  }, null, {timeout: 10000, polling: 100});
  assert.notEqual(firstCache, 'quorvane-next');

  await context.setOffline(true);
  const asked = site.requests.length;
  const response = await page.reload();
  assert.ok(response.fromServiceWorker(), 'the page did not come from the service worker');
  await read(page);
  assert.equal(site.requests.length, asked, 'the offline visit reached the host');
  assert.deepEqual(problems, []);
  await context.close();
  await site.close();
});

test('the one-file edition opens from file:// alone, and plays its music', async () => {
  const seconds = 2;
  const {page, context, problems} = await openPage(browser, 'about:blank');
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  const url = pathToFileURL(process.env.QV_SINGLE).href;
  await page.goto(`${url}?record=${seconds}`);
  await read(page);
  assert.deepEqual(
      requested.filter((r) => !r.startsWith(url) && !/^(blob|data):/.test(r)), [],
      'the page asked for other files');
  // The sound it was handed is the module as the native player renders it.
  await page.waitForFunction(
      () => Module.qvAudio.recorded === Module.qvAudio.record.length, null, {timeout: 20000});
  const handed = await handedSound(page);
  const wav = join(work, 'offline.wav');
  execFileSync(process.env.QV_XM, ['render', process.env.QV_MODULE, wav, '--seconds', String(seconds + 1)]);
  const offline = wavSamples(readFileSync(wav)).subarray(0, seconds * 44100 * 2);
  assert.ok(
      Buffer.from(handed).equals(Buffer.from(offline.buffer, offline.byteOffset, offline.byteLength)),
      'the music differs from the offline render');
  const played = await page.evaluate(() => Module.qvAudio.played);
  await page.waitForFunction((before) => Module.qvAudio.played > before + 4410, played, {timeout: 5000});
  console.log(`# the one-file edition plays through: ${await page.evaluate(() => Module.qvAudio.kind)}`);
  // Its links work as the site's do.
  assert.equal(await page.evaluate(() => location.hash), '#p2-l0');
  assert.deepEqual(problems, []);
  await context.close();
});
