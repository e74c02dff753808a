// reading_edition_test.mjs -- the reading edition of narrow screens with touch
// alone: the page as the document's own text, its place in the address both
// ways, the bar of controls, the find by touch, and what a screen reader meets
//
// Environment: QV_SITE (the site folder), QV_NODE_MODULES.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {servedSiteAndChromium, waitFrames} from './harness.mjs';

const shared = servedSiteAndChromium();
const phone = {
  width: 390,
  height: 844
};

async function open(viewport, hash = '', touch = true) {
  const context = await shared.browser.newContext(
      touch ? {viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 3} : {viewport});
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  await page.goto(shared.site.url + hash);
  await page.waitForSelector('#answer-no', {timeout: 15000});
  if (touch)
    await page.tap('#answer-no');
  else
    await page.click('#answer-no');
  await waitFrames(page, 70);
  // Space skips the splash, as a click does.
  await page.keyboard.press('Space');
  await page.waitForFunction(() => qvRead.call('interface') === 1, null, {timeout: 3000});
  await waitFrames(page, 3);
  return {context, page, problems};
}

const mode = (page) => page.evaluate(() => qvRead.layout.state.mode);
const where = (page) => page.evaluate(() => ({
                                        hash: location.hash,
                                        top: qvRead.reading.lineAtTop(),
                                        viewer: qvRead.call('top_line'),
                                        page: qvRead.call('view_page')
                                      }));

// Until the address names line `line` of page 2 (it is rewritten at most every 300 ms).
async function addressed(page, n, line) {
  await page.waitForFunction(([n, line]) => location.hash === `#p${n}-l${line}`, [n, line], {timeout: 3000});
}

// A finger drawn up the text, 600 CSS px in 160 ms, then lifted: the document scrolls and flings on.
async function swipeUp(page) {
  const cdp = await page.context().newCDPSession(page);
  const point = (y) => [{x: 200, y, id: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(700)});
  for (let i = 1; i <= 10; ++i) {
    await page.waitForTimeout(16);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: point(700 - 60 * i)});
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
  // Until the fling has come to rest.
  await page.evaluate(() => new Promise((resolve) => {
                        let last = -1, still = 0;
                        const look = () => {
                          still = window.scrollY === last ? still + 1 : 0;
                          last = window.scrollY;
                          if (still >= 10)
                            resolve();
                          else
                            requestAnimationFrame(look);
                        };
                        look();
                      }));
}

// Opens page n from the bar: Pages, then the page.
async function turnTo(page, n) {
  await page.tap('#pages');
  await page.tap(`#page-${n}`);
  await page.waitForFunction(
      (n) => qvRead.call('view_page') === n && document.querySelector('#reading-text') !== null, n);
  await waitFrames(page, 2);
}

// What of the reading text reaches past the screen's right edge, and the
// smallest type of its text.
function measureFit() {
  const width = document.documentElement.clientWidth;
  const wide = [...document.querySelectorAll(
                    '#reading-text p, #reading-text h2, #reading-text h3, ' +
                    '#reading-text table, #reading-text th, #reading-text td, #reading-text img')]
                   .filter((node) => node.getBoundingClientRect().right > width + 0.5)
                   .map((node) => `${node.tagName} "${node.textContent.slice(0, 30)}"`);
  const sizes = [...document.querySelectorAll('#reading-text p, #reading-text td, #reading-text th')].map(
      (node) => parseFloat(getComputedStyle(node).fontSize));
  return {wide, overflow: document.documentElement.scrollWidth - width, smallest: Math.min(...sizes)};
}

test(
    'on narrow touch screens every page reads without sideways panning, its tables in the width, its type 11 px or more',
    async () => {
      const cases = [
        {viewport: {width: 390, height: 844}, layout: 'read'},
        {viewport: {width: 360, height: 740}, layout: 'read'},
        {viewport: {width: 667, height: 375}, layout: 'read'},
        {viewport: {width: 740, height: 360}, layout: 'read'},
        {viewport: {width: 844, height: 390}, layout: 'text'},  // the text window's rows are 12 px there
      ];
      for (const {viewport, layout} of cases) {
        const name = `${viewport.width}x${viewport.height}`;
        const {context, page, problems} = await open(viewport);
        assert.equal(await mode(page), layout, name);
        if (layout === 'read') {
          for (let n = 1; n <= 10; ++n) {
            await turnTo(page, n);
            const fit = await page.evaluate(measureFit);
            assert.deepEqual(fit.wide, [], `${name}, page ${n}`);
            assert.ok(fit.overflow <= 0, `${name}, page ${n}: the page is ${fit.overflow} px too wide`);
            assert.ok(fit.smallest >= 11, `${name}, page ${n}: type of ${fit.smallest} px`);
            if (viewport.width === 390) {
              // Headings to jump by, and no block character read out.
              const tree = await page.locator('main').ariaSnapshot();
              assert.match(tree, new RegExp(`heading "Page ${n}: [^"]+" \\[level=1\\]`), `page ${n}`);
              assert.doesNotMatch(tree, /[\u2580-\u259f]/, `page ${n}`);
            }
          }
          // Every control of the bar takes a finger.
          const small = await page.$$eval(
              '#controls > button',
              (buttons) => buttons.map((b) => [b.id, b.getBoundingClientRect()])
                               .filter(([, r]) => r.width < 44 || r.height < 44)
                               .map(([id, r]) => `${id} ${r.width}x${r.height}`));
          assert.deepEqual(small, [], name);
        }
        assert.deepEqual(problems, [], name);
        await context.close();
      }
    });

test(
    'page 2 reads as the magazine: its title, a heading with a named logo for each of its groups, tables with column headers',
    async () => {
      const {context, page, problems} = await open(phone, '#p2');
      const tree = await page.locator('main').ariaSnapshot();
      assert.doesNotMatch(tree, /[\u2580-\u259f]/, 'a block character reached the accessibility tree');
      assert.match(tree, /heading "Page 2: Group statistics" \[level=1\]/);
      const logos =
          await page.$$eval('#reading-text h2.logo img', (images) => images.map((image) => image.alt));
      assert.equal(logos.length, 28, `${logos.length} group logos`);
      assert.ok(logos.includes('Ashgrove Collective') && logos.every(Boolean), logos.join());
      assert.match(tree, /heading "THE WORD ON ASHGROVE COLLECTIVE" \[level=3\]/);
      // A table: its header cells are column headers, its rows keep their ties (no place) and order.
      const table = await page.$eval(
          '#reading-text table',
          (node) => ({
            heads: [...node.querySelectorAll('th')].map((th) => `${th.scope}:${th.textContent}`),
            rows: [...node.tBodies[0].rows].map((row) => [...row.cells].map((cell) => cell.textContent)),
          }));
      assert.deepEqual(table.heads, ['col:PLACE', 'col:RELEASE', 'col:GROUP', 'col:POINTS']);
      assert.deepEqual(table.rows[6], ['', 'Cinder Ledger', 'Ashgrove Collective', '26.0']);
      assert.deepEqual(problems, []);
      await context.close();

      // The monthly chart: the dot leaders gone, the columns kept.
      const chart = await open(phone, '#p3');
      const row =
          await chart.page.$eval('#reading-text tbody tr', (tr) => [...tr.cells].map((c) => c.textContent));
      assert.deepEqual(row.slice(0, 3), ['1.', 'Ferrocene', '54.5']);
      await chart.context.close();

      // Page 1's box of keys: each key with what it does, its lines that go on joined.
      const help = await open(phone, '#p1');
      const keys = await help.page.$$eval(
          '#reading-text dl.keys > *', (items) => items.map((item) => `${item.tagName}:${item.textContent}`));
      const at = keys.indexOf('DT:PAGE UP / DOWN');
      assert.deepEqual(
          keys.slice(at, at + 2),
          ['DT:PAGE UP / DOWN', 'DD:move one screen up or down; SPACE moves down too, SHIFT and SPACE up']);
      await help.context.close();
    });

// How the tables of the reading text are set: in every row the texts on one
// line that come closer than a character and a bit, each column whose texts do not line up
// from row to row (by the side they are set to), and for a table set on two
// lines a row, whether its rank and group share the first line, the other
// columns under them, and its header shows.
function tableLayout() {
  const textBox = (cell) => {
    if (!cell.textContent.trim()) return null;
    const range = document.createRange();
    range.selectNodeContents(cell);
    return range.getBoundingClientRect();
  };
  // More than a space between columns: a character and a bit.
  const apart = 1.2 * parseFloat(getComputedStyle(document.getElementById('reading')).fontSize);
  const tables = [...document.querySelectorAll('#reading-text .table')];
  return tables.map((wrap, t) => {
    const faults = [], rows = [...wrap.querySelectorAll('tr')];
    const stacked = wrap.classList.contains('stacked');
    const edges = [];
    rows.forEach((tr, r) => {
      const boxes = [...tr.cells].map(textBox);
      boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b, k) => {
        if (a && b && Math.abs(a.top - b.top) < 2 && b.left - a.right < apart && a.left - b.right < apart)
          faults.push(
              `row ${r}: "${tr.cells[i].textContent}" and "${tr.cells[i + 1 + k].textContent}" run together`);
      }));
      [...tr.cells].forEach((cell, c) => {
        if (!boxes[c] || (stacked && c === 1)) return;
        const right = getComputedStyle(cell).textAlign === 'right';
        (edges[c] = edges[c] || []).push(Math.round(right ? boxes[c].right : boxes[c].left));
      });
      if (stacked && boxes[1]) {
        if (boxes[0] && Math.abs(boxes[0].top - boxes[1].top) > 1)
          faults.push(`row ${r}: the rank is not beside the group`);
        boxes.slice(2).forEach((box, c) => {
          if (box && box.top < boxes[1].bottom - 1) faults.push(`row ${r}: column ${c + 2} beside the group`);
        });
      }
    });
    edges.forEach((xs, c) => {
      if (Math.max(...xs) - Math.min(...xs) > 1)
        faults.push(`column ${c} from ${Math.min(...xs)} to ${Math.max(...xs)} px`);
    });
    if (stacked && [...wrap.querySelectorAll('th')].some((th) => !textBox(th) || textBox(th).height < 10))
      faults.push('the header does not show');
    return {table: t, stacked, faults};
  });
}

test(
    'the tables read in columns: apart, aligned, a chart too wide in two lines a row under a header shown once',
    async () => {
      const {context, page, problems} = await open(phone);
      const stackedCharts = [];
      for (const viewport of [phone, {width: 360, height: 740}, {width: 667, height: 375}]) {
        await page.setViewportSize(viewport);
        for (const n of [2, 3, 5, 7, 9, 10]) {
          await turnTo(page, n);
          const tables = await page.evaluate(tableLayout);
          assert.ok(tables.length > 0, `page ${n}`);
          for (const {table, stacked, faults} of tables) {
            assert.deepEqual(faults, [], `${viewport.width}x${viewport.height}, page ${n}, table ${table}`);
            if (stacked && viewport === phone) stackedCharts.push(n);
          }
        }
      }
      // The charts of the month, the year and all time, and the roll of honour, on a phone upright.
      for (const n of [3, 5, 7, 9])
        assert.ok(stackedCharts.includes(n), `page ${n}'s chart is not in two lines a row`);
      // Still a table to a screen reader, its header cells column headers.
      await page.setViewportSize(phone);
      await turnTo(page, 7);
      const tree = await page.locator('#reading-text').ariaSnapshot();
      for (const name of ['RANK', 'GROUP', 'POINTS', 'RELEASES', 'MOVEMENT'])
        assert.match(tree, new RegExp(`columnheader "${name}"`));
      assert.match(tree, /row "1\. Stratagem Circus 543\.5 31 - SAME"/);
      assert.deepEqual(problems, []);
      await context.close();
    });

test(
    'the place is the address both ways: a swipe writes it, a link opens it on a phone and a desk, turning the phone twice keeps it',
    async () => {
      const {context, page, problems} = await open(phone, '#p2');
      // A finger swipes the text a long way down.
      for (let i = 0; i < 8; ++i) await swipeUp(page);
      await page.waitForTimeout(400);
      const read = await where(page);
      assert.ok(read.top > 300, `the text's top is line ${read.top}`);
      await addressed(page, 2, read.top);
      read.hash = `#p2-l${read.top}`;  // the address as it now reads
      assert.equal(read.viewer, read.top, 'the viewer does not stand where the text is read');

      // The link opens at that line on another phone, and on a desk.
      const other = await open(phone, read.hash);
      assert.equal((await where(other.page)).top, read.top, 'another phone');
      await other.context.close();
      const desk = await open({width: 800, height: 600}, read.hash, false);
      assert.equal(await mode(desk.page), 'desk');
      assert.equal((await where(desk.page)).viewer, read.top, 'a desk');
      await desk.context.close();

      // Turned on its side and back: the same line.
      await page.setViewportSize({width: 844, height: 390});
      await page.waitForFunction(() => qvRead.layout.state.mode === 'text');
      await waitFrames(page, 3);
      assert.equal((await where(page)).viewer, read.top, 'on its side');
      await page.setViewportSize(phone);
      await page.waitForFunction(() => qvRead.reading.active());
      await waitFrames(page, 4);
      assert.equal((await where(page)).top, read.top, 'upright again');

      // Back opens the page before, and the text shows it.
      await turnTo(page, 5);
      await page.goBack();
      await page.waitForFunction(() => qvRead.call('view_page') === 2);
      await waitFrames(page, 4);
      assert.equal((await where(page)).top, read.top, 'after Back');
      assert.deepEqual(problems, []);
      await context.close();
    });

test(
    'find by touch lands in the reading text; the bar changes the page from deep in one, in a few frames',
    async () => {
      const {context, page, problems} = await open(phone, '#p1');
      await page.tap('#find');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'find-text');
      await page.keyboard.type('Wirewood');
      await page.waitForFunction(() => document.querySelector('#reading-text .found'));
      await waitFrames(page, 3);
      const found = await page.evaluate(() => {
        const node = document.querySelector('#reading-text .found'), box = node.getBoundingClientRect();
        return {
          text: node.textContent || node.querySelector('img')?.alt,
          top: box.top,
          bottom: box.bottom,
          height: innerHeight,
          status: document.getElementById('find-status').textContent
        };
      });
      assert.match(found.text, /wirewood/i);
      assert.ok(
          found.top >= 0 && found.top < found.height, `the match stands at ${found.top} of ${found.height}`);
      assert.match(found.status, /^1 of \d+$/);
      await page.tap('#find-next');
      await page.waitForFunction(() => /^2 of/.test(document.getElementById('find-status').textContent));
      assert.equal(await page.getAttribute('#find-status', 'aria-live'), 'polite');

      // From deep in page 2 the bar is in reach, and a page opens from it.
      await page.tap('#find');
      const frames = await page.evaluate(() => new Promise((resolve) => {
                                           document.getElementById('pages').click();
                                           const start = Module.qvFrames.count;
                                           document.getElementById('page-9').click();
                                           const look = () => {
                                             if (qvRead.reading.view() && qvRead.reading.view().page === 9 &&
                                                 document.querySelector('#reading-text img'))
                                               resolve(Module.qvFrames.count - start);
                                             else
                                               requestAnimationFrame(look);
                                           };
                                           look();
                                         }));
      console.log(`# a tap on a page control: the reading text of the new page in frame ${frames} after it`);
      assert.ok(frames <= 3, `${frames} frames`);
      assert.equal(await page.getAttribute('#music', 'aria-pressed'), 'true');
      await page.tap('#music');
      await page.waitForFunction(
          () => document.getElementById('music').getAttribute('aria-pressed') === 'false');
      // Leave: the title and the live region say so.
      await page.tap('#leave');
      await page.waitForSelector('#closed', {state: 'visible', timeout: 5000});
      await page.waitForFunction(() => /^Closed/.test(document.title), null, {timeout: 2000});
      assert.equal(await page.textContent('#announce'), 'The issue was closed.');
      assert.deepEqual(problems, []);
      await context.close();
    });

test(
    'the question stands centred on a phone; "Whole screen" fills the screen at 3 device pixels a CSS pixel, in its own orientation',
    async () => {
      const context = await shared.browser.newContext(
          {viewport: phone, hasTouch: true, isMobile: true, deviceScaleFactor: 3});
      const page = await context.newPage();
      await page.goto(shared.site.url);
      await page.waitForSelector('#answer-no', {timeout: 15000});
      const box = await page.locator('#question').boundingBox();
      assert.ok(
          Math.abs(box.x + box.width / 2 - phone.width / 2) < 2 &&
              Math.abs(box.y + box.height / 2 - phone.height / 2) < 2,
          `the question stands at ${JSON.stringify(box)}`);
      await page.tap('#answer-no');
      await waitFrames(page, 70);
      await page.keyboard.press('Enter');  // Enter skips the splash too
      await page.waitForFunction(() => qvRead.reading.active(), null, {timeout: 3000});

      await page.setViewportSize({width: 844, height: 390});
      await page.waitForFunction(() => qvRead.layout.state.mode === 'text');
      await page.tap('#whole');
      await page.waitForFunction(() => qvRead.layout.state.mode === 'whole');
      const picture = await page.locator('#screen').boundingBox();
      assert.ok(
          picture.height >= 390 * 0.9 || picture.width >= (844 - 120) * 0.9,
          `the whole picture is ${picture.width} x ${picture.height} CSS px`);
      // Upright it reads as before; on its side again the whole picture is back.
      await page.setViewportSize(phone);
      await page.waitForFunction(() => qvRead.layout.state.mode === 'read');
      await page.setViewportSize({width: 844, height: 390});
      await page.waitForFunction(() => qvRead.layout.state.mode === 'whole');
      await context.close();
    });

test(
    'on a desk, after No answered with the keyboard, the focus is on the picture with a visible ring',
    async () => {
      const context = await shared.browser.newContext({viewport: {width: 1000, height: 700}});
      const page = await context.newPage();
      await page.goto(shared.site.url);
      await page.waitForSelector('#answer-no', {timeout: 15000});
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'answer-no');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => qvRead.phase() === 'reading');
      const focus = await page.evaluate(() => {
        const focused = document.activeElement;
        return {
          id: focused.id,
          visible: focused.matches(':focus-visible'),
          ring: getComputedStyle(focused).outlineStyle
        };
      });
      assert.deepEqual(focus, {id: 'screen', visible: true, ring: 'solid'});
      // The chart's dot leaders stay in the text (copied, found) but are not read out.
      await waitFrames(page, 70);
      await page.keyboard.press('Space');
      await page.keyboard.press('F3');
      await page.waitForFunction(() => document.getElementById('title').textContent.startsWith('Page 3'));
      assert.match(await page.$eval('#page-lines', (pre) => pre.textContent), /Ferrocene\.{5}/);
      const tree = await page.locator('main').ariaSnapshot();
      assert.match(tree, /1\. Ferrocene 54\.5/);
      assert.doesNotMatch(tree, /\.\.\./);
      await context.close();
    });
