// reading_test.mjs -- the web edition read with touch alone on emulated
// phones and a tablet, and read by a screen reader, the browser's find and
// copy: the layers beside the picture (viewer/web/*.js)
//
// Environment: QV_SITE (the site folder), QV_NODE_MODULES, QV_QUORVANE (the
// native reader, whose --text makes the pages' references), QV_WORK.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join, resolve} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {canvasPixels, clickSplash, decodePng, issueMenu, servedSiteAndChromium, waitFrames} from './harness.mjs';

// The music switch's row of the picture's menu.
const musicRowTop = issueMenu().music.top;

const modules = process.env.QV_NODE_MODULES ||
    fileURLToPath(new URL('../../build-web/npm/node_modules', import.meta.url));
const axeScript = join(resolve(modules), 'axe-core', 'axe.min.js');

const shared = servedSiteAndChromium();
const pageText = {};

// What `quorvane --text N` prints, as lines.
function textOf(n) {
  if (!pageText[n])
    pageText[n] =
        execFileSync(process.env.QV_QUORVANE, ['--text', String(n)], {encoding: 'utf8'}).split('\n');
  return pageText[n];
}

async function open(options) {
  const context = await shared.browser.newContext(options);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  await page.goto(shared.site.url);
  await page.waitForSelector('#answer-no', {timeout: 15000});
  return {context, page, problems};
}

const view = (page) => page.evaluate(() => ({
                                       page: qvRead.call('view_page'),
                                       top: qvRead.call('top_line'),
                                       pixel: qvRead.call('view_pixel'),
                                       iface: qvRead.call('interface'),
                                     }));

// Frames until fn(view) holds, at most `most`.
async function framesUntil(page, fn, most = 60) {
  for (let frames = 0; frames <= most; ++frames) {
    if (fn(await view(page))) return frames;
    await waitFrames(page, 1);
  }
  throw new Error(`not within ${most} frames: ${JSON.stringify(await view(page))}`);
}

// Which frame after a tap (tap()) first draws page n: 1 is the next frame.
async function framesToPage(page, n, tap) {
  await page.evaluate(() => {
    window.qvTapFrame = -1;
    window.addEventListener('pointerup', () => {
      window.qvTapFrame = Module.qvFrames.count;
    }, {capture: true, once: true});
  });
  await tap();
  // Looked at after each of the viewer's frames: the page opened in a frame
  // is drawn in the next.
  return page.evaluate(
      (n) => new Promise((resolve, reject) => {
        const until = performance.now() + 3000;
        const look = () => {
          if (qvRead.call('view_page') === n && window.qvTapFrame >= 0)
            resolve(Module.qvFrames.count - window.qvTapFrame + 1);
          else if (performance.now() > until)
            reject(new Error(`page ${n} did not open`));
          else
            requestAnimationFrame(look);
        };
        look();
      }),
      n);
}

// The visible part of the picture, in CSS pixels of the viewport.
async function stageBox(page) { return page.locator('#stage').boundingBox(); }

// The frame pixel (x, y) in CSS pixels of the viewport.
async function framePoint(page, x, y) {
  const canvas = await page.locator('#screen').boundingBox();
  return [canvas.x + (x + 0.5) * canvas.width / 800, canvas.y + (y + 0.5) * canvas.height / 600];
}

// A finger from (x, y0) to (x, y1) in `steps` moves `pause` ms apart, then
// lifted where it stopped `rest` ms later (0: lifted while still moving).
async function swipe(page, x, y0, y1, steps, pause, rest) {
  const cdp = await page.context().newCDPSession(page);
  const point = (y) => [{x, y, id: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(y0)});
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(pause);
    await cdp.send(
        'Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: point(y0 + (y1 - y0) * i / steps)});
  }
  if (rest) await page.waitForTimeout(rest);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

// CSS pixels of one 12-pixel text row as the reader sees the text.
async function rowHeight(page) {
  return page.evaluate(() => {
    if (qvRead.layout.state.mode === 'read') {  // from one line's top to the next's
      const lines = document.querySelectorAll('#page-lines .line');
      return lines[1].getBoundingClientRect().top - lines[0].getBoundingClientRect().top;
    }
    return document.getElementById('screen').getBoundingClientRect().height / 50;
  });
}

const devices = [
  {name: 'phone, landscape', viewport: {width: 844, height: 390}, deviceScaleFactor: 3, layout: 'text'},
  {name: 'tablet', viewport: {width: 1024, height: 1366}, deviceScaleFactor: 2, layout: 'whole'},
];

for (const device of devices) {
  test(`touch alone on a ${device.name}: splash, pages, swipes, music, leaving`, async () => {
    const {context, page, problems} = await open({
      viewport: device.viewport,
      hasTouch: true,
      isMobile: true,
      deviceScaleFactor: device.deviceScaleFactor
    });
    const answers = await page.$$eval(
        '#question button',
        (buttons) => buttons.map((b) => b.getBoundingClientRect())
                         .filter((r) => r.width < 44 || r.height < 44)
                         .length);
    assert.equal(answers, 0, 'an answer to the question is smaller than a finger');
    await page.tap('#answer-no');
    await waitFrames(page, 80);  // the splash condenses from the first second on
    const stage = await stageBox(page);
    await page.touchscreen.tap(stage.x + stage.width / 2, stage.y + stage.height / 2);
    await framesUntil(page, (v) => v.iface === 1, 5);

    assert.equal(await page.evaluate(() => qvRead.layout.state.mode), device.layout);
    const row = await rowHeight(page);
    console.log(`# ${device.name}: ${device.layout} layout, a text row is ${row.toFixed(2)} CSS px`);
    assert.ok(row >= 11, `a text row is ${row} CSS px`);

    if (device.layout !== 'read') await assertLinesOnRows(page);

    // Every control shown takes a finger.
    const small = await page.$$eval(
        '#controls button',
        (buttons) => buttons.filter((b) => b.getClientRects().length > 0)
                         .map((b) => [b.textContent, b.getBoundingClientRect()])
                         .filter(([, r]) => r.width < 44 || r.height < 44)
                         .map(([name, r]) => `${name} ${r.width}x${r.height}`));
    assert.deepEqual(small, []);

    // A page from the controls, and where the menu shows, from its row.
    const control = await framesToPage(page, 3, () => page.tap('#page-3'));
    console.log(`# ${device.name}: a tap on a control: the new page in frame ${control} after it`);
    if (device.layout === 'whole') {
      const at = await framePoint(page, 650, 25);
      const menu = await framesToPage(page, 2, () => page.touchscreen.tap(...at));
      console.log(`# ${device.name}: a tap on the menu's row: the new page in frame ${menu} after it`);
    } else {
      await page.tap('#page-2');
      await framesUntil(page, (v) => v.page === 2, 3);
    }
    if (device.layout === 'text') {
      // The whole picture on demand, its menu taking a tap, and back to the text.
      await page.tap('#whole');
      await page.waitForFunction(() => qvRead.layout.state.mode === 'whole');
      await page.touchscreen.tap(...(await framePoint(page, 650, 49)));
      await framesUntil(page, (v) => v.page === 4, 3);
      await page.tap('#whole');
      await page.waitForFunction(() => qvRead.layout.state.mode === 'text');
      await page.tap('#page-2');
      await framesUntil(page, (v) => v.page === 2, 3);
    }

    // A slow drag moves the text with the finger and stops with it.
    const scale = (await page.locator('#screen').boundingBox()).width / 800;
    const [x, y] = await framePoint(page, 400, 480);
    const start = await view(page);
    await swipe(page, x, y, y - 60 * scale, 6, 40, 200);
    await waitFrames(page, 3);
    const dragged = await view(page);
    assert.ok(
        Math.abs(dragged.pixel - start.pixel - 60) <= 1,
        `a drag of 60 frame pixels moved the text ${dragged.pixel - start.pixel}`);
    await waitFrames(page, 10);
    assert.equal((await view(page)).pixel, dragged.pixel, 'the text moved on after a finger stopped');

    // A slower one, half a frame pixel a move (under one CSS pixel where the
    // frame is drawn larger): the parts add up to the whole way.
    await swipe(page, x, y, y - 30 * scale, 60, 5, 200);
    await waitFrames(page, 3);
    const crept = (await view(page)).pixel - dragged.pixel;
    assert.ok(Math.abs(crept - 30) <= 1, `a slow drag of 30 frame pixels moved the text ${crept}`);

    // A flick glides on after the finger is lifted, and comes to rest.
    await swipe(page, x, y, y - 60 * scale, 3, 8, 0);
    const lifted = await view(page);
    await waitFrames(page, 60);
    const rested = await view(page);
    await waitFrames(page, 5);
    assert.ok(rested.pixel > lifted.pixel + 12, `a flick glided ${rested.pixel - lifted.pixel} pixels`);
    assert.equal((await view(page)).pixel, rested.pixel, 'the glide does not come to rest');

    // Back towards the top: a drag the other way.
    await swipe(page, x, y - 60 * scale, y, 6, 40, 200);
    await waitFrames(page, 3);
    assert.ok(
        Math.abs(rested.pixel - (await view(page)).pixel - 60) <= 1,
        'a drag down did not move the text back');

    if (device.layout === 'whole') {
      // The picture's own zones take a tap as a click: an arrow, the music row, the quit mark.
      const before = (await view(page)).pixel;
      await page.touchscreen.tap(...(await framePoint(page, 741, 190)));  // the up arrow
      await framesUntil(page, (v) => v.pixel < before, 3);
      await page.touchscreen.tap(...(await framePoint(page, 650, musicRowTop + 5)));
      await page.waitForFunction(() => !Module.qvAudio.playing, null, {timeout: 5000});
      await page.touchscreen.tap(...(await framePoint(page, 4, 4)));
    } else {
      await page.tap('#music');
      await page.waitForFunction(() => !Module.qvAudio.playing, null, {timeout: 5000});
      await page.tap('#leave');
    }
    await page.waitForSelector('#closed', {state: 'visible', timeout: 5000});
    await page.waitForSelector('#controls', {state: 'hidden', timeout: 1000});
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// Until the document holds page n's text.
async function shows(page, n) {
  await page.waitForFunction(
      (n) => document.getElementById('page-text').getAttribute('aria-label').startsWith(`Page ${n}:`), n,
      {timeout: 3000});
}

// The transparent lines lie on the rows the picture draws them on: the
// first line of 40 characters or more in view has its middle on its row's
// middle, and its first 40 characters take the 360 pixels the font gives them.
async function assertLinesOnRows(page) {
  await waitFrames(page, 2);
  const [found, wanted] = await page.evaluate(() => {
    const canvas = document.getElementById('screen').getBoundingClientRect(), s = canvas.width / 800;
    const lines = [...document.querySelectorAll('#page-lines .line')];
    const top = qvRead.call('top_line');
    // A line of plain text (block letters and rules are kept in spans of their own).
    const n = lines.findIndex(
        (line, i) => i > top && line.firstChild && line.firstChild.nodeType === Node.TEXT_NODE &&
            line.firstChild.length > 40);
    const range = document.createRange();
    range.setStart(lines[n].firstChild, 0);
    range.setEnd(lines[n].firstChild, 40);
    const box = range.getBoundingClientRect();
    return [
      [box.left, box.top + box.height / 2, box.width],
      [canvas.left + 42 * s, canvas.top + (185 + 12 * n - qvRead.call('view_pixel') + 6) * s, 360 * s]
    ];
  });
  assert.ok(
      Math.abs(found[0] - wanted[0]) < 1 && Math.abs(found[1] - wanted[1]) < 2 &&
          Math.abs(found[2] - wanted[2]) < 1.5,
      `a line of the text lies at ${found}, its row at ${wanted}`);
}

test(
    'on a touch screen Yes puts the whole page in full screen, controls and large text with it', async () => {
      const {context, page, problems} = await open({
        viewport: devices[0].viewport,
        hasTouch: true,
        isMobile: true,
        deviceScaleFactor: devices[0].deviceScaleFactor
      });
      await page.tap('#answer-yes');
      await page.waitForFunction(
          () => document.fullscreenElement === document.documentElement, null, {timeout: 5000});
      await page.waitForFunction(() => qvRead.phase() === 'reading');
      assert.equal(await page.evaluate(() => qvRead.layout.state.mode), 'text');
      assert.ok(await rowHeight(page) >= 11);
      assert.equal(await page.isVisible('#page-1'), true);
      assert.deepEqual(problems, []);
      await context.close();
    });

// A desk: no touch, and the picture at a whole number of device pixels.
async function deskReading(
    size = {
      width: 800,
      height: 600
    },
    deviceScaleFactor = 1) {
  const reader = await open({viewport: size, deviceScaleFactor});
  await reader.page.click('#answer-no');
  await waitFrames(reader.page, 70);
  await clickSplash(reader.page);
  await reader.page.mouse.move(790, 300);
  await framesUntil(reader.page, (v) => v.iface === 1, 5);
  return reader;
}

test(
    'on a desk the picture stands at a whole number of device pixels per frame pixel, and nothing else shows over it',
    async () => {
      const cases = [
        {size: {width: 800, height: 600}, dpr: 1, device: 800},
        {size: {width: 1280, height: 900}, dpr: 1.5, device: 1600},
        {size: {width: 1280, height: 900}, dpr: 1, device: 800},
        {size: {width: 1700, height: 1300}, dpr: 1, device: 1600},
        {size: {width: 700, height: 500}, dpr: 1, device: 2000 / 3},  // not even 1: fitted
      ];
      for (const {size, dpr, device} of cases) {
        const {context, page} = await open({viewport: size, deviceScaleFactor: dpr});
        await page.click('#answer-no');
        await page.waitForFunction(() => qvRead.phase() === 'reading');
        const box = await page.locator('#screen').boundingBox();
        const name = `${size.width}x${size.height} at ${dpr}`;
        // Layout rounds to 1/64 CSS pixel; the picture is then set on whole device pixels.
        assert.ok(Math.abs(box.width * dpr - device) < 0.5, `${name}: ${box.width * dpr} device pixels wide`);
        assert.ok(Math.abs(box.height * 4 / 3 - box.width) < 0.05, `${name}: the aspect is lost`);
        const shown = await page.$$eval(
            '#controls button',
            (buttons) =>
                buttons.filter((b) => b.getBoundingClientRect().width > 1).map((b) => b.textContent));
        assert.deepEqual(shown, [], name);
        await context.close();
      }
      // What the screen shows over the text window is the canvas's picture
      // itself: the page's transparent text and the controls add no pixel.
      const {context, page} = await deskReading();
      await page.keyboard.press('F3');
      await shows(page, 3);
      await waitFrames(page, 3);
      const drawn = await canvasPixels(page);
      const screen = decodePng(await page.screenshot({clip: {x: 0, y: 0, width: 800, height: 600}})).pixels;
      for (let y = 185; y <= 579; ++y)
        for (let x = 42; x <= 765; ++x)
          if (screen[y * 800 + x] !== drawn[y * 800 + x])
            assert.fail(
                `the screen differs from the canvas at (${x}, ${y}): ` +
                `${screen[y * 800 + x].toString(16)} against ${drawn[y * 800 + x].toString(16)}`);
      await context.close();
    });

test(
    'a screen reader meets the canvas by name, the controls by their menu titles, and the page\'s lines',
    async () => {
      const {context, page, problems} = await deskReading();
      await page.keyboard.press('F2');
      await shows(page, 2);
      await assertLinesOnRows(page);
      const tree = await page.locator('body').ariaSnapshot();
      assert.match(tree, /img "QUORVANE, the magazine/);
      // Block letters, logos and rules draw; they do not read as characters.
      assert.doesNotMatch(tree, /[\u2580-\u259f]/);
      assert.match(tree, /heading "Page 2: Group statistics" \[level=1\]/);
      assert.match(tree, /img "Ashgrove Collective"/);
      for (const title
               of ['Editorial & help', 'Group statistics', 'Group of the year', 'Music on / off',
                   'Scroll down', 'Full screen', 'Pause the ticker', 'Leave'])
        assert.ok(tree.includes(`button "${title}"`), `no button "${title}" in\n${tree.slice(0, 2000)}`);
      const all = textOf(2);  // its first lines and some near its end
      // (block letters and rules draw and are not read)
      const read = (line) => line.trim() && !/[\u2500-\u259f]/.test(line);
      const lines = all.filter(read).slice(0, 12).concat(all.slice(-40, -28).filter(read));
      // The snapshot gives a run of spaces as one.
      for (const line of lines.map((l) => l.trim().replace(/\s+/g, ' ')))
        assert.ok(tree.includes(line), `"${line}" is not in the tree`);
      // The whole page is there, in order and with its columns.
      const text = await page.$eval('#page-lines', (pre) => pre.textContent);
      assert.equal(text.replace(/\n+$/, ''), textOf(2).join('\n').replace(/\n+$/, ''));
      // A page change is announced by its title.
      await page.keyboard.press('F3');
      await framesUntil(page, (v) => v.page === 3, 3);
      await waitFrames(page, 2);
      assert.equal(await page.textContent('#announce'), 'Monthly chart');
      assert.equal(await page.getAttribute('#announce', 'aria-live'), 'polite');
      assert.deepEqual(problems, []);
      await context.close();
    });

test(
    'the browser\'s find finds a group\'s name far down page 2 and the text window goes there; the mouse selects and Ctrl+C copies',
    async () => {
      const {context, page, problems} = await deskReading();
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: shared.site.url});
      await page.keyboard.press('F2');
      await shows(page, 2);
      // Of the groups the page has a word on, the one first named furthest down.
      const lower = textOf(2).map((text) => text.toLowerCase());
      const named = (name) => lower.findIndex((text) => text.includes(name.toLowerCase()));
      const name = textOf(2)
                       .map((text) => /THE WORD ON (.+?)\s*$/.exec(text))
                       .filter(Boolean)
                       .map((m) => m[1])
                       .reduce((a, b) => (named(b) > named(a) ? b : a));
      const line = named(name);
      assert.ok(line > 100, `${name} is named on line ${line}`);
      assert.equal(await page.evaluate((name) => window.find(name), name), true);
      await framesUntil(page, (v) => v.top <= line && line < v.top + 32, 3);
      assert.equal(
          await page.evaluate(() => qvRead.textLayer.lineOf(document.getSelection().focusNode)), line);

      // The browser's own find bar scrolls its match into view without a
      // selection, as scrollIntoView does: the text window follows too.
      await page.evaluate(() => document.querySelectorAll('#page-lines .line')[300].scrollIntoView());
      await framesUntil(page, (v) => v.top <= 300 && 300 < v.top + 32, 3);
      assert.equal(
          await page.evaluate(() => [window.scrollX, window.scrollY].join()), '0,0', 'the page itself moved');

      // Two lines selected with the mouse over the picture, from the first
      // character of one to the end of the next, and copied with Ctrl+C: the
      // clipboard holds those lines as printed, columns and all.
      const {top, pixel} = await view(page);
      const rowMiddle = (n) => 185 + 12 * n - pixel + 6;
      const first = top + 8;
      await page.mouse.move(42.5, rowMiddle(first));
      await page.mouse.down();
      await page.mouse.move(400, rowMiddle(first + 1), {steps: 5});
      await page.mouse.move(764, rowMiddle(first + 1), {steps: 5});
      await page.mouse.up();
      await page.keyboard.press('Control+C');
      assert.equal(
          (await page.evaluate(() => navigator.clipboard.readText())).replace(/\n$/, ''),
          textOf(2).slice(first, first + 2).join('\n'));
      assert.equal((await view(page)).top, top, 'selecting in view moved the view');
      // The picture still sees the mouse where the text lies over it, and its wheel.
      await page.mouse.move(400, 300);
      await waitFrames(page, 2);
      assert.deepEqual(
          await page.evaluate(() => [qvRead.call('mouse_x'), qvRead.call('mouse_y')]), [400, 300]);
      const before = (await view(page)).pixel;
      await page.mouse.wheel(0, 100);  // one notch towards the end: three lines
      await framesUntil(page, (v) => v.pixel === before + 36, 60);
      assert.deepEqual(problems, []);
      await context.close();
    });

test(
    'f goes in and out of full screen after No, but not in the find line; the controls answer Enter and Space',
    async () => {
      const {context, page, problems} = await deskReading();
      await page.keyboard.press('f');
      await page.waitForFunction(
          () => document.fullscreenElement === document.documentElement, null, {timeout: 5000});
      await page.keyboard.press('f');
      await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 5000});
      // While the find line is open an f is a letter of the find.
      await page.keyboard.press('/');
      await page.waitForFunction(() => qvRead.call('find_open') === 1, null, {timeout: 2000});
      await page.keyboard.press('f');
      await waitFrames(page, 5);
      assert.equal(
          await page.evaluate(() => document.fullscreenElement), null, 'f in the find line went full screen');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => qvRead.call('find_open') === 0, null, {timeout: 2000});
      // The control, reached with the keyboard: shown while focused.
      await page.focus('#full-screen');
      const box = await page.locator('#full-screen').boundingBox();
      assert.ok(box.width >= 44 && box.height >= 44, `the focused control is ${box.width}x${box.height}`);
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          () => document.fullscreenElement === document.documentElement &&
              document.getElementById('full-screen').getAttribute('aria-pressed') === 'true',
          null, {timeout: 5000});
      // Enter and Space on a focused control press it, and the viewer does not take them.
      await page.focus('#ticker');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => qvRead.call('ticker_paused') === 1, null, {timeout: 2000});
      await page.keyboard.press('Space');
      await page.waitForFunction(() => qvRead.call('ticker_paused') === 0, null, {timeout: 2000});
      assert.equal(await page.getAttribute('#ticker', 'aria-pressed'), 'false');
      assert.deepEqual(problems, []);
      await context.close();
    });

test('with prefers-reduced-motion a glide is a jump; otherwise it builds up speed', async () => {
  for (const reducedMotion of ['reduce', 'no-preference']) {
    const {context, page} = await open({viewport: {width: 800, height: 600}, reducedMotion});
    await page.click('#answer-no');
    await waitFrames(page, 70);
    await clickSplash(page);
    await framesUntil(page, (v) => v.iface === 1, 5);
    await page.keyboard.press('F2');
    await framesUntil(page, (v) => v.page === 2, 3);
    await page.focus('#scroll-down');
    const before = (await view(page)).pixel;
    await page.keyboard.press('Enter');
    await framesUntil(page, (v) => v.pixel !== before, 3);
    const first = (await view(page)).pixel - before;
    if (reducedMotion === 'reduce')
      assert.equal(first, 384, 'one text window in one frame');
    else
      assert.ok(first < 384, `${first} pixels at once`);
    await framesUntil(page, (v) => v.pixel === before + 384, 120);
    await context.close();
  }
});

// Violations of axe-core's rules of any impact, as "rule (impact): target".
async function audit(page) {
  await page.addScriptTag({path: axeScript});
  const result = await page.evaluate(() => axe.run(document, {resultTypes: ['violations']}));
  return result.violations.flatMap(
      (v) => v.nodes.map((node) => `${v.id} (${v.impact}): ${node.target.join(' ')}`));
}

test('axe-core finds no violation of any impact in any phase, on a desk and on phones', async () => {
  const {context, page} = await open({viewport: {width: 800, height: 600}});
  assert.deepEqual(await audit(page), [], 'the question');
  await page.click('#answer-no');
  await waitFrames(page, 80);
  assert.deepEqual(await audit(page), [], 'the splash');
  await clickSplash(page);
  await framesUntil(page, (v) => v.iface === 1, 5);
  await page.keyboard.press('F2');
  await waitFrames(page, 3);
  assert.deepEqual(await audit(page), [], 'reading');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#closed', {state: 'visible', timeout: 5000});
  assert.deepEqual(await audit(page), [], 'closed');
  await context.close();
  const portrait = {name: 'phone, portrait', viewport: {width: 390, height: 844}, deviceScaleFactor: 3};
  for (const device of [devices[0], portrait]) {
    const phone = await open({
      viewport: device.viewport,
      hasTouch: true,
      isMobile: true,
      deviceScaleFactor: device.deviceScaleFactor
    });
    await phone.page.tap('#answer-no');
    await waitFrames(phone.page, 10);
    assert.deepEqual(await audit(phone.page), [], `the splash on a ${device.name}`);
    await waitFrames(phone.page, 60);
    await phone.page.keyboard.press('Space');  // a key skips the splash
    await framesUntil(phone.page, (v) => v.iface === 1, 5);
    await waitFrames(phone.page, 3);
    assert.deepEqual(await audit(phone.page), [], `reading on a ${device.name}`);
    if (device === portrait) {
      // A chart set on two lines a row is still a table to axe.
      await phone.page.keyboard.press('F7');
      await phone.page.waitForFunction(() => document.querySelector('#reading-text .stacked') !== null);
      assert.deepEqual(await audit(phone.page), [], `page 7 on a ${device.name}`);
    }
    await phone.context.close();
  }
});
