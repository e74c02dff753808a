// browser_test.mjs -- the web edition in a real headless Chromium, read as a
// reader reads it: the page loads, the question is answered, the splash is
// clicked away, page 2 is opened, scrolled and sent home, the music is
// switched off and on, and ESC ends the reading. The canvas is compared with
// the headless viewer's frames (quorvane-shot) and what the sound device was
// handed with the offline render of the module (quorvane-xm), both
// from the native tree.
//
// Environment: QV_SITE (the site folder), QV_NODE_MODULES, QV_SHOT, QV_XM,
// QV_MODULE (the music module the site carries), QV_WASM (the WebAssembly
// module as the linker wrote it), QV_SINGLE (the one-file edition), QV_WORK
// (a scratch folder).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';
import {gunzipSync} from 'node:zlib';

import {canvasPixels, clickSplash, decodePng, firstDifference, handedSound, launchChromium, openPage, serveSite, textWindow, waitFrames, wavSamples} from './harness.mjs';

const recordSeconds = 3;
// The text window, inclusive.
// Where the mouse rests while the text window is compared: outside it, the
// menu and the arrows.
const restX = 790, restY = 300;
// Frames Down is held in the browser, and the longest hold the references cover.
const downFrames = 20, longestHold = 45;

let site, browser, page, problems, work;
const references = {};

function sameWindow(a, b) { return firstDifference(a, b) === null; }

// From the click on an answer on, each frame as the page draws it: its time
// since the click and the canvas's lit pixels (read in the frame itself,
// before the browser shows and clears it), in window.qvTestFrames, until two
// seconds after the first frame (done). The hook is the page's frame counter
// (Module.qvFrames), which the viewer makes at its first frame and counts on
// as soon as it has drawn each: its count is watched from the moment it is
// made, and the page still finds no counter before that first frame.
async function recordFramesFromAnswer(page) {
  await page.evaluate(() => {
    const record = window.qvTestFrames = {frames: [], done: false};
    let answeredAt = null;
    for (const button of document.querySelectorAll('#question button'))
      button.addEventListener('click', () => answeredAt = answeredAt ?? performance.now());
    const litPixels = () => {
      const canvas = document.getElementById('screen');
      const gl = canvas.getContext('webgl2');  // the page's own, or null where it draws in 2D
      let data;
      if (gl) {
        data = new Uint8Array(canvas.width * canvas.height * 4);
        gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, data);
      } else {
        data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      }
      let lit = 0;
      for (let i = 0; i < data.length; i += 4)
        if (data[i] | data[i + 1] | data[i + 2]) ++lit;
      return lit;
    };
    const frameDrawn = () => {
      if (record.done || answeredAt === null) return;
      const sinceAnswer = Math.round(performance.now() - answeredAt);
      record.frames.push({sinceAnswer, lit: litPixels()});
      record.done = sinceAnswer - record.frames[0].sinceAnswer >= 2000;
    };
    let counter;
    Object.defineProperty(Module, 'qvFrames', {
      configurable: true,
      enumerable: true,
      get: () => counter,
      set: (made) => {
        let count = made.count;
        Object.defineProperty(made, 'count', {
          enumerable: true,
          get: () => count,
          set: (value) => {
            count = value;
            frameDrawn();
          },
        });
        counter = made;
      },
    });
  });
}

// The headless viewer: splash clicked away, page 2 at its top, and then for
// every hold of Down from 1 to longestHold frames, page 2 opened anew, Down
// held that long, and HOME.
function makeReferences() {
  let script = `frame 70: mouse 400 300; left down; frame 73: left up; mouse ${restX} ${restY};` +
      'frame 80: tap F2; frame 90: shot top.png;';
  let frame = 100;
  for (let hold = 1; hold <= longestHold; ++hold) {
    script += `frame ${frame}: tap F2; frame ${frame + 2}: key DOWN down;` +
        `frame ${frame + 2 + hold}: key DOWN up; frame ${frame + 4 + hold}: tap HOME;` +
        `frame ${frame + 6 + hold}: shot home${hold}.png;`;
    frame += 8 + hold;
  }
  script += `frame ${frame}: tap F3; frame ${frame + 10}: shot page3.png; frame ${frame + 11}: end`;
  execFileSync(process.env.QV_SHOT, ['--out', work, '--exec', script], {stdio: 'pipe'});
  references.top = textWindow(decodePng(readFileSync(join(work, 'top.png'))).pixels);
  references.home = [];
  for (let hold = 1; hold <= longestHold; ++hold)
    references.home.push(textWindow(decodePng(readFileSync(join(work, `home${hold}.png`))).pixels));
  references.page3 = textWindow(decodePng(readFileSync(join(work, 'page3.png'))).pixels);
}

async function audio() {
  return page.evaluate(() => {
    const a = Module.qvAudio;
    return {
      playing: a.playing,
      played: a.played,
      generation: a.generation,
      underruns: a.underruns,
      recorded: a.recorded
    };
  });
}

before(async () => {
  work = mkdtempSync(join(process.env.QV_WORK || tmpdir(), 'web-test-'));
  makeReferences();
  site = await serveSite(process.env.QV_SITE);
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  rmSync(work, {recursive: true, force: true});
});

test('the page loads its own files and nothing else, with no error', async () => {
  ({page, problems} = await openPage(browser, `${site.url}?record=${recordSeconds}`));
  await page.waitForSelector('#question button', {timeout: 15000});
  assert.deepEqual(problems, []);
  const own = new Set(['/', ...readdirSync(process.env.QV_SITE).map((name) => `/${name}`)]);
  const requested = [...new Set(site.requests)];
  assert.deepEqual(requested.filter((path) => !own.has(path)), [], 'asked for what the site does not have');
  for (const path of ['/', '/quorvane.js', '/quorvane.wasm']) assert.ok(requested.includes(path), path);
});

test('the question asks to go full screen, and answering No starts the splash', async () => {
  assert.equal(await page.textContent('#question p'), 'GO FULL SCREEN?');
  assert.deepEqual(await page.$$eval('#question button', (b) => b.map((e) => e.textContent)), ['Yes', 'No']);
  assert.equal(await page.isVisible('#screen'), false);
  await recordFramesFromAnswer(page);
  await page.click('#answer-no');
  await page.waitForSelector('#screen', {state: 'visible'});
  assert.equal(await page.isVisible('#question'), false);
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  // Black for the first second, then the splash condenses out of dots. The
  // splash's clock starts after the answer and no later than the first frame,
  // so a frame drawn less than a second after the answer is in the black
  // second, and one drawn two seconds after the first frame is past it by a
  // second at least, however slowly the frames come.
  await page.waitForFunction(() => window.qvTestFrames.done, null, {timeout: 20000});
  const frames = await page.evaluate(() => window.qvTestFrames.frames);
  const early = frames.filter((f) => f.sinceAnswer < 1000);
  assert.ok(
      early.length > 0,
      `no frame drawn in the first second (the first ${frames[0].sinceAnswer} ms after the answer)`);
  for (const f of early)  // the cursor at most
    assert.ok(f.lit < 200, `${f.lit} pixels lit ${f.sinceAnswer} ms after the answer`);
  const last = frames[frames.length - 1];
  assert.ok(last.lit > 2000, `only ${last.lit} pixels lit two seconds after the first frame`);
  assert.equal(await page.$eval('#screen', (c) => getComputedStyle(c).cursor), 'none');
  assert.equal(await page.evaluate(() => !!Module.qvGL), true, 'the page does not draw with WebGL 2');
});

test('after the splash F2 shows page 2 as the headless viewer does; Down scrolls; HOME returns', async () => {
  await clickSplash(page);
  await page.mouse.move(restX, restY);
  await page.keyboard.press('F2');
  await waitFrames(page, 10);
  const top = textWindow(await canvasPixels(page));
  assert.equal(firstDifference(top, references.top), null, 'page 2 at its top');

  await page.keyboard.down('ArrowDown');
  await waitFrames(page, downFrames);
  await page.keyboard.up('ArrowDown');
  await waitFrames(page, 3);
  const scrolled = textWindow(await canvasPixels(page));
  assert.ok(!sameWindow(scrolled, references.top), 'holding Down did not move the page');

  await page.keyboard.press('Home');
  await waitFrames(page, 3);
  const home = textWindow(await canvasPixels(page));
  assert.ok(
      references.home.some((r) => sameWindow(home, r)),
      'after HOME the window is not page 2 from its first line');
  assert.ok(!sameWindow(home, scrolled), 'HOME did not move the page');

  // A WebGL context that the browser takes away and gives back is drawn into again.
  await page.evaluate(() => {
    window.qvLoss = Module.qvGL.getExtension('WEBGL_lose_context');
    window.qvLoss.loseContext();
  });
  await waitFrames(page, 3);
  await page.evaluate(() => window.qvLoss.restoreContext());
  await page.waitForFunction(() => Module.qvGL !== null, null, {timeout: 5000});
  await waitFrames(page, 3);
  assert.ok(
      sameWindow(textWindow(await canvasPixels(page)), home),
      'the page is not drawn again after a lost context');
});

// The first recordSeconds that page's sound device was handed, against the
// offline render of the same span.
async function checkHandedSound(page) {
  await page.waitForFunction(
      () => Module.qvAudio && Module.qvAudio.recorded === Module.qvAudio.record.length, null,
      {timeout: 20000});
  const handed = await handedSound(page);
  const samples = new Int16Array(handed.buffer, handed.byteOffset, handed.length / 2);
  const wav = join(work, 'offline.wav');
  if (!references.offline) {
    execFileSync(
        process.env.QV_XM, ['render', process.env.QV_MODULE, wav, '--seconds', String(recordSeconds + 1)],
        {stdio: 'pipe'});
    references.offline = wavSamples(readFileSync(wav));
  }
  const offline = references.offline;
  assert.equal(samples.length, recordSeconds * 44100 * 2);
  assert.ok(offline.length >= samples.length, 'the offline render is too short');
  let differ = -1;
  for (let i = 0; i < samples.length && differ < 0; ++i)
    if (samples[i] !== offline[i]) differ = i;
  assert.equal(differ, -1, `the samples differ from frame ${differ >> 1} on`);
}

test('the sound device was handed exactly the offline render of the issue\'s module', async () => {
  await checkHandedSound(page);
  assert.equal(await page.evaluate(() => Module.qvAudio.kind), 'worklet');
  const {underruns} = await audio();
  console.log(`# underruns so far: ${underruns}`);
});

test('F11 switches the music off, and on again from its beginning', async () => {
  const before = await audio();
  assert.ok(before.playing && before.played > 0, 'no music before F11');
  await page.keyboard.press('F11');
  await waitFrames(page, 5);
  const off = await audio();
  assert.equal(off.playing, false);
  assert.ok(off.generation > before.generation);
  await waitFrames(page, 45);  // the switch takes one change per 40 frames
  await page.keyboard.press('F11');
  await page.waitForFunction(
      () => Module.qvAudio.playing && Module.qvAudio.played > 0, null, {timeout: 10000});
  const on = await audio();
  assert.ok(on.generation > off.generation);
  assert.ok(on.played < before.played, 'the music did not start from its beginning');
});

test('ESC ends the reading: the loop and the music stop, and the page says so', async () => {
  // ESC acts when a frame sees it held, as in the native program.
  await page.keyboard.down('Escape');
  await page.waitForTimeout(200);
  await page.keyboard.up('Escape');
  await page.waitForSelector('#closed', {state: 'visible', timeout: 10000});
  assert.equal(await page.textContent('#closed p'), 'The issue was closed.');
  assert.equal(await page.isVisible('#screen'), false);
  const frames = await page.evaluate(() => Module.qvFrames.count);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => Module.qvFrames.count), frames, 'frames go on after ESC');
  assert.equal((await audio()).playing, false, 'the music goes on after ESC');
  const {underruns} = await audio();
  console.log(`# underruns in the whole reading: ${underruns}`);
  // Reading it again starts from the question.
  await page.click('#read-again');
  await page.waitForSelector('#question button', {timeout: 15000});
  assert.deepEqual(problems, []);
});

test(
    'Yes goes full screen; the picture keeps its aspect, the mouse is read in frame pixels, the keys stay with the reader',
    async () => {
      // A screen wider than 4:3: the picture is 1600 x 1200 with bars of 50 on
      // the left and the right.
      const wide = await openPage(browser, site.url, {width: 1700, height: 1200});
      const at = (x, y) => [50 + 2 * x, 2 * y];
      await wide.page.waitForSelector('#answer-yes');
      await wide.page.click('#answer-yes');
      await wide.page.waitForFunction(
          () => document.fullscreenElement === document.getElementById('screen'), null, {timeout: 10000});
      await waitFrames(wide.page, 70);
      await wide.page.mouse.move(...at(400, 300));
      await wide.page.mouse.down();
      await waitFrames(wide.page, 3);
      await wide.page.mouse.up();
      await waitFrames(wide.page, 3);
      // The menu's third row opens page 3.
      await wide.page.mouse.move(...at(650, 37));
      await wide.page.mouse.down();
      await waitFrames(wide.page, 2);
      await wide.page.mouse.up();
      await wide.page.mouse.move(...at(restX, restY));
      await waitFrames(wide.page, 5);
      const shown = textWindow(await canvasPixels(wide.page));
      assert.equal(firstDifference(shown, references.page3), null, 'page 3 from the menu at twice the size');

      // Every key the viewer reads is kept from the browser.
      const keys = ['F1', 'F5', 'F10', 'F11', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageDown', 'Space'];
      await wide.page.evaluate(() => {
        window.qvKept = [];
        window.addEventListener('keydown', (e) => {
          if (e.defaultPrevented) window.qvKept.push(e.code);
        });
      });
      for (const key of keys) await wide.page.keyboard.press(key);
      assert.deepEqual(await wide.page.evaluate(() => window.qvKept), keys);
      assert.deepEqual(wide.problems, []);
      await wide.context.close();
    });

test(
    'without AudioWorklet (a page from a plain HTTP host) the same sound plays from the main thread',
    async () => {
      const plain = await openPage(browser, 'about:blank');
      await plain.context.addInitScript(() => {
        Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: () => undefined});
      });
      await plain.page.goto(`${site.url}?record=${recordSeconds}`);
      await plain.page.waitForSelector('#answer-no');
      await plain.page.click('#answer-no');
      await checkHandedSound(plain.page);
      assert.equal(await plain.page.evaluate(() => Module.qvAudio.kind), 'script');
      assert.ok(await plain.page.evaluate(() => Module.qvAudio.played > 0), 'nothing was played');
      assert.deepEqual(plain.problems, []);
      await plain.context.close();
    });

test(
    'without WebGL 2 the frames go through a 2D canvas, and page 2 shows as the headless viewer\'s',
    async () => {
      const plain = await openPage(browser, 'about:blank');
      await plain.context.addInitScript(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function(
            kind, ...rest) { return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest); };
      });
      await plain.page.goto(site.url);
      await plain.page.waitForSelector('#answer-no');
      await plain.page.click('#answer-no');
      await waitFrames(plain.page, 70);
      assert.deepEqual(await plain.page.evaluate(() => [!!Module.qvGL, !!Module.qvContext]), [false, true]);
      await clickSplash(plain.page);
      await plain.page.mouse.move(restX, restY);
      await plain.page.keyboard.press('F2');
      await waitFrames(plain.page, 10);
      assert.equal(
          firstDifference(textWindow(await canvasPixels(plain.page)), references.top), null,
          'page 2 at its top');
      assert.deepEqual(plain.problems, []);
      await plain.context.close();
    });

// The site's quorvane.wasm as a host or a developer may serve it: each case
// is a folder with the site's page and script and that module.
// A copy of the site with `bytes` in the place of its file `name` (null: without it).
function siteWith(folderName, name, bytes) {
  const folder = join(work, folderName);
  mkdirSync(folder, {recursive: true});
  for (const file of readdirSync(process.env.QV_SITE))
    if (file !== name) copyFileSync(join(process.env.QV_SITE, file), join(folder, file));
  if (bytes) writeFileSync(join(folder, name), bytes);
  return folder;
}

test(
    'the site carries the linked module unchanged, and the page reads it plain or inflated by the host too',
    async () => {
      const packed = readFileSync(join(process.env.QV_SITE, 'quorvane.wasm'));
      assert.deepEqual([packed[0], packed[1]], [0x1f, 0x8b], 'the site\'s module is not gzip-compressed');
      const plain = gunzipSync(packed);
      assert.ok(plain.equals(readFileSync(process.env.QV_WASM)), 'the inflated module is not the linked one');
      const cases = [
        {name: 'a plain module, as the linker wrote it', folder: siteWith('plain', plain)},
        {
          name: 'the compressed one, sent with Content-Encoding: gzip',
          folder: process.env.QV_SITE,
          headers: (file) => (file === 'quorvane.wasm' ? {'Content-Encoding': 'gzip'} : {})
        },
      ];
      for (const {name, folder, headers} of cases) {
        const served = await serveSite(folder, 0, headers);
        const reader = await openPage(browser, served.url);
        await reader.page.waitForSelector('#answer-no', {timeout: 15000});
        await reader.page.click('#answer-no');
        await waitFrames(reader.page, 40);
        assert.deepEqual(reader.problems, [], name);
        await reader.context.close();
        await served.close();
      }
    });

test(
    'a module cut short or not a module at all: the page says it cannot open the issue and names the file',
    async () => {
      const packed = readFileSync(join(process.env.QV_SITE, 'quorvane.wasm'));
      const cases = [
        {
          name: 'cut short',
          wasm: packed.subarray(0, packed.length >> 1),
          says: /quorvane\.wasm \(gzip-compressed\) could not be loaded: ./
        },
        {
          name: 'a page in its place',
          wasm: Buffer.from('<!doctype html>'),
          says:
              /quorvane\.wasm could not be loaded: neither gzip nor a WebAssembly module \(first bytes: 3c 21 64 6f\)/
        },
      ];
      for (const {name, wasm, says} of cases) {
        const served = await serveSite(siteWith(name.replaceAll(' ', '-'), 'quorvane.wasm', wasm));
        const reader = await openPage(browser, served.url);
        await reader.page.waitForSelector('#closed', {state: 'visible', timeout: 15000});
        assert.equal(
            await reader.page.textContent('#closed p'), 'The issue could not be opened in this browser.',
            name);
        assert.ok(reader.problems.some((p) => says.test(p)), `${name}: ${reader.problems.join('; ')}`);
        assert.equal(await reader.page.isVisible('#question'), false, name);
        await reader.context.close();
        await served.close();
      }
    });

test(
    'quorvane.js missing or cut short, or the one-file edition cut short: the page says at once that it cannot open the issue',
    async () => {
      const script = readFileSync(join(process.env.QV_SITE, 'quorvane.js'));
      const single = readFileSync(process.env.QV_SINGLE);
      const scripts = single.indexOf('</script>', single.indexOf('id="module-data"'));  // the module's end
      const cases = [
        {name: 'quorvane.js missing', site: ['quorvane.js', null], says: /quorvane\.js did not load whole/},
        {
          name: 'quorvane.js cut in half',
          site: ['quorvane.js', script.subarray(0, script.length >> 1)],
          says: /quorvane\.js did not load whole/
        },
        {
          name: 'the one-file edition cut in half, in the module it carries',
          single: single.subarray(0, single.length >> 1),
          says: /the page ends early/
        },
        {
          name: 'the one-file edition cut in its scripts',
          single: single.subarray(0, scripts + ((single.length - scripts) >> 1)),
          says: /did not load whole/
        },
      ];
      for (const [i, {name, site, single: cut, says}] of cases.entries()) {
        let served = null, url;
        if (site) {
          served = await serveSite(siteWith(`script-fault-${i}`, ...site));
          url = served.url;
        } else {
          const file = join(work, `cut-${i}.html`);
          writeFileSync(file, cut);
          url = pathToFileURL(file).href;
        }
        const reader = await openPage(browser, url);
        await reader.page.waitForSelector('#closed', {state: 'visible', timeout: 3000});
        assert.equal(
            await reader.page.textContent('#closed p'), 'The issue could not be opened in this browser.',
            name);
        assert.equal(await reader.page.isVisible('#loading'), false, name);
        assert.ok(reader.problems.some((p) => says.test(p)), `${name}: ${reader.problems.join('; ')}`);
        await reader.context.close();
        if (served) await served.close();
      }
    });
