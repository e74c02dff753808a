// run.mjs -- the web edition's benchmarks, each side by side with the native
// build in the same run, several rounds:
//   node bench/web/run.mjs [--rounds N] [--native-tree build] [--web-tree build-web]
// prints, with the median and range over the rounds:
//   - the cost of one frame in headless Chromium (viewer_frame with the hand-
//     over to the canvas, measured in the page) against the native frame on the
//     headless display (web_frame_native_bench), as a ratio (target <= 3),
//     with page 2 standing and with it scrolling; and beside it the page
//     standing against the native frame run once every 1/60 s, as the page
//     runs it (between two frames the machine's other work takes over the
//     caches, so a frame finds less of its data there than back to back);
//   - the engine's throughput in WebAssembly under node against native
//     (engine_throughput built for both), as a ratio (target >= 0.33);
//   - the cost of the layers beside the picture (the page's text, the
//     controls) a frame, and on a tablet with touch alone which frame after a
//     tap first draws the new page (a menu row, a control);
//   - the reading edition of a phone held upright (390 x 844) against the
//     desk layout, both scrolling page 2 for 120 frames: the page's main
//     thread busy a frame (Chromium's TaskDuration: script, style, layout and
//     paint together), as a ratio; and which frame after a tap on a page
//     control shows the new page's reading text;
//   - the time from navigation to the start-up question, and the sound
//     device's underruns during a reading of 20 seconds at 60 frames a second;
//   - the sizes of the site's files on disk (target: under 2 MB in all), and
//     the module that quorvane.wasm inflates to.
import {execFileSync} from 'node:child_process';
import {readdirSync, readFileSync, statSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {gunzipSync} from 'node:zlib';

import {option, root, summary} from './common.mjs';

const rounds = Number(option('--rounds', 5));
const nativeTree = resolve(option('--native-tree', join(root, 'build')));
const webTree = resolve(option('--web-tree', join(root, 'build-web')));
process.env.QV_NODE_MODULES ||= join(webTree, 'npm/node_modules');
const {serveSite, launchChromium, openPage, waitFrames} = await import(join(root, 'tests/web/harness.mjs'));
const module = join(webTree, 'content/gen/module.xm');


// Milliseconds a frame, standing and scrolling with frames back to back, and
// standing with one frame every 1/60 s.
function nativeFrameMs() {
  const out = execFileSync(
      join(nativeTree, 'bench/web/web_frame_native_bench'), ['--benchmark_format=json'],
      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
  const runs = JSON.parse(out).benchmarks;
  const time = (prefix) => runs.find((run) => run.name.startsWith(prefix)).real_time;
  return {
    standing: time('BM_ViewerFrameOnPage2/scrolling:0'),
    scrolling: time('BM_ViewerFrameOnPage2/scrolling:1'),
    paced: time('BM_ViewerFrameOnPage2Paced')
  };
}

function engineSeconds(command, args) {
  const out = execFileSync(command, args, {encoding: 'utf8'});
  return Number(/seconds ([0-9.]+)/.exec(out)[1]);
}

// One reading in the page: the question's time, then page 2 with the mouse
// at rest, frames measured in the page; then 20 seconds of reading for the
// underruns.
async function pageRound(browser, site, longReading) {
  const {page, context, problems} = await openPage(browser, site.url);
  await page.waitForSelector('#answer-no');
  const questionMs = await page.evaluate(() => Module.qvQuestionAt);
  await page.click('#answer-no');
  await waitFrames(page, 70);
  await page.mouse.move(400, 300);
  await page.mouse.down();
  await waitFrames(page, 3);
  await page.mouse.up();
  await page.mouse.move(790, 300);
  await page.keyboard.press('F2');
  await waitFrames(page, 30);
  const before = await page.evaluate(() => ({...Module.qvFrames, layers: {...Module.qvLayers}}));
  const start = Date.now();
  await waitFrames(page, 300);
  const after = await page.evaluate(() => ({...Module.qvFrames, layers: {...Module.qvLayers}}));
  const fps = (after.count - before.count) / ((Date.now() - start) / 1000);
  const frameMs = (after.milliseconds - before.milliseconds) / (after.count - before.count);
  // The layers beside the picture (the page's text, the controls), in their own animation frame.
  const layersMs =
      (after.layers.milliseconds - before.layers.milliseconds) / (after.layers.count - before.layers.count);
  // Scrolling: Down and Up held by turns for 60 frames each.
  const scrollStart = await page.evaluate(() => ({...Module.qvFrames}));
  for (let turn = 0; turn < 5; ++turn) {
    const key = turn % 2 ? 'ArrowUp' : 'ArrowDown';
    await page.keyboard.down(key);
    await waitFrames(page, 60);
    await page.keyboard.up(key);
  }
  const scrollEnd = await page.evaluate(() => ({...Module.qvFrames}));
  const scrollMs =
      (scrollEnd.milliseconds - scrollStart.milliseconds) / (scrollEnd.count - scrollStart.count);
  let underruns = null;
  if (longReading) {
    const keys = ['F3', 'ArrowDown', 'F5', 'ArrowDown', 'F7', 'End', 'Home', 'F9', 'ArrowDown', 'F1'];
    for (const key of keys) {
      await page.keyboard.down(key);
      await page.waitForTimeout(1000);
      await page.keyboard.up(key);
      await page.waitForTimeout(1000);
    }
    underruns = await page.evaluate(() => Module.qvAudio.underruns);
  }
  await context.close();
  if (problems.length) throw new Error(problems.join('\n'));
  return {questionMs, frameMs, layersMs, scrollMs, fps, underruns};
}

// A tablet read with touch alone: which frame after a tap first draws the
// new page, for a tap on the menu's row in the picture and on a control.
async function tapRound(browser, site) {
  const context = await browser.newContext(
      {viewport: {width: 1024, height: 1366}, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
  const page = await context.newPage();
  await page.goto(site.url);
  await page.waitForSelector('#answer-no');
  await page.tap('#answer-no');
  await waitFrames(page, 80);
  const box = await page.locator('#screen').boundingBox();
  const frame = (x, y) => [box.x + (x + 0.5) * box.width / 800, box.y + (y + 0.5) * box.height / 600];
  await page.touchscreen.tap(...frame(400, 300));
  await waitFrames(page, 10);
  const toPage = async (n, tap) => {
    await page.evaluate(() => {
      window.qvTapFrame = -1;
      window.addEventListener('pointerup', () => {
        window.qvTapFrame = Module.qvFrames.count;
      }, {capture: true, once: true});
    });
    await tap();
    return page.evaluate(
        (n) => new Promise((resolve) => {
          const look = () => {
            if (qvRead.call('view_page') === n && window.qvTapFrame >= 0)
              resolve(Module.qvFrames.count - window.qvTapFrame + 1);
            else
              requestAnimationFrame(look);
          };
          look();
        }),
        n);
  };
  const menu = await toPage(3, () => page.touchscreen.tap(...frame(650, 37)));
  const control = await toPage(5, () => page.tap('#page-5'));
  await context.close();
  return {menu, control};
}

// Milliseconds of the page's main thread a frame while `scroll` runs for
// `frames` animation frames (Chromium's own count of its tasks).
async function busyPerFrame(page, scroll, frames) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () =>
      (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await busy();
  await scroll(frames);
  const after = await busy();
  await cdp.detach();
  return (after - before) * 1000 / frames;
}

// Page 2 scrolled on a desk (Down held: the viewer's own scrolling) and in
// the reading edition of a phone (the document scrolled 6 CSS px a frame, as
// a slow finger moves it), side by side; and the frames from a tap on a page
// control to the new page's reading text.
async function readingRound(browser, site) {
  const frames = 120;
  const desk = await openPage(browser, site.url);
  await desk.page.waitForSelector('#answer-no');
  await desk.page.click('#answer-no');
  await waitFrames(desk.page, 70);
  await desk.page.keyboard.press('Space');
  await desk.page.keyboard.press('F2');
  await waitFrames(desk.page, 30);
  const deskMs = await busyPerFrame(desk.page, async (n) => {
    await desk.page.keyboard.down('ArrowDown');
    await waitFrames(desk.page, n);
    await desk.page.keyboard.up('ArrowDown');
  }, frames);
  await desk.context.close();

  const context = await browser.newContext(
      {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
  const page = await context.newPage();
  await page.goto(site.url + '#p2');
  await page.waitForSelector('#answer-no');
  await page.tap('#answer-no');
  await waitFrames(page, 70);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => qvRead.reading.active());
  await waitFrames(page, 30);
  const readingMs = await busyPerFrame(
      page,
      (n) => page.evaluate(
          (n) => new Promise((resolve) => {
            let left = n;
            const step = () => {
              window.scrollBy(0, 6);
              if (--left > 0)
                requestAnimationFrame(step);
              else
                resolve();
            };
            requestAnimationFrame(step);
          }),
          n),
      frames);
  const tapFrames =
      await page.evaluate(() => new Promise((resolve) => {
                            document.getElementById('pages').click();
                            const start = Module.qvFrames.count;
                            document.getElementById('page-9').click();
                            const look = () => {
                              const view = qvRead.reading.view();
                              if (view && view.page === 9 && document.querySelector('#reading-text img'))
                                resolve(Module.qvFrames.count - start);
                              else
                                requestAnimationFrame(look);
                            };
                            look();
                          }));
  await context.close();
  return {deskMs, readingMs, tapFrames};
}

const site = await serveSite(join(webTree, 'site'));
const browser = await launchChromium();
const frameRatios = [], webFrames = [], nativeFrames = [], engineRatios = [], questions = [], fpss = [];
const scrollRatios = [], webScrolls = [], nativeScrolls = [];
const pacedRatios = [], nativePaced = [];
const underruns = [];
const layerMs = [], layerShares = [], tapMenus = [], tapControls = [];
const readingMs = [], deskMs = [], readingRatios = [], readingTaps = [];
for (let round = 0; round < rounds; ++round) {
  const reading = await readingRound(browser, site);
  readingMs.push(reading.readingMs);
  deskMs.push(reading.deskMs);
  readingRatios.push(reading.readingMs / reading.deskMs);
  readingTaps.push(reading.tapFrames);
  const web = await pageRound(browser, site, round === 0);
  layerMs.push(web.layersMs);
  layerShares.push(web.layersMs / web.frameMs);
  const taps = await tapRound(browser, site);
  tapMenus.push(taps.menu);
  tapControls.push(taps.control);
  const native = nativeFrameMs();
  webFrames.push(web.frameMs);
  nativeFrames.push(native.standing);
  frameRatios.push(web.frameMs / native.standing);
  webScrolls.push(web.scrollMs);
  nativeScrolls.push(native.scrolling);
  scrollRatios.push(web.scrollMs / native.scrolling);
  nativePaced.push(native.paced);
  pacedRatios.push(web.frameMs / native.paced);
  questions.push(web.questionMs);
  fpss.push(web.fps);
  if (web.underruns !== null) underruns.push(web.underruns);
  const nativeEngine = engineSeconds(join(nativeTree, 'bench/web/engine_throughput'), [module, '600']);
  const wasmEngine = engineSeconds(
      process.execPath,
      ['--no-experimental-fetch', join(webTree, 'bench/web/engine_throughput.js'), module, '600']);
  engineRatios.push(nativeEngine / wasmEngine);
  console.log(
      `round ${round + 1}: frame ${web.frameMs.toFixed(3)} ms in the page, ${
          native.standing.toFixed(3)} ms native; ` +
      `scrolling ${web.scrollMs.toFixed(3)} ms, ${native.scrolling.toFixed(3)} ms native; ` +
      `engine ${wasmEngine.toFixed(3)} s wasm, ${nativeEngine.toFixed(3)} s native for 600 s of music`);
}
await browser.close();
await site.close();

console.log(`frame cost, page / native:        ${summary(frameRatios)}  (page ${
    summary(webFrames, 3)} ms, native ${summary(nativeFrames, 3)} ms)`);
console.log(`frame cost scrolling, page / native: ${summary(scrollRatios)}  (page ${
    summary(webScrolls, 3)} ms, native ${summary(nativeScrolls, 3)} ms)`);
console.log(`frame cost, page / native at 60 frames a second: ${summary(pacedRatios)}  (native ${
    summary(nativePaced, 3)} ms)`);
console.log(`layers beside the picture:        ${summary(layerMs, 4)} ms a frame, ${
    summary(layerShares)} of the page's frame`);
console.log(`frames from a tap to the new page: menu row ${summary(tapMenus, 0)}, control ${
    summary(tapControls, 0)}`);
console.log(
    `scrolling page 2, reading edition / desk: ${summary(readingRatios)}  (main thread a frame: reading ${
        summary(readingMs, 3)} ms, desk ${summary(deskMs, 3)} ms)`);
console.log(`frames from a tap on a page control to its reading text: ${summary(readingTaps, 0)}`);
console.log(`engine throughput, wasm / native: ${summary(engineRatios)}`);
console.log(`navigation to question:           ${summary(questions, 0)} ms`);
console.log(`frames a second in the page:      ${summary(fpss, 1)}`);
console.log(`underruns in 20 s of reading:     ${underruns.join(', ')}`);
// What a static host stores and sends: the three files as they lie on disk,
// quorvane.wasm gzip-compressed, with the module it inflates to beside it.
let total = 0;
for (const name of readdirSync(join(webTree, 'site'))) {
  const file = join(webTree, 'site', name);
  const bytes = statSync(file).size;
  total += bytes;
  const body = readFileSync(file);
  const inflated = body[0] === 0x1f && body[1] === 0x8b ? `, ${gunzipSync(body).length} bytes inflated` : '';
  console.log(`  ${name.padEnd(16)} ${String(bytes).padStart(9)} bytes on disk${inflated}`);
}
console.log(`site:                             ${total} bytes on disk (target: under 2 MB, ${
    2 * 1024 * 1024} bytes)`);
