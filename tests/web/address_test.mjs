// address_test.mjs -- the view in the page's address: a link opens the view it
// names (or the nearest that exists), the address and the title follow the
// reader, Back returns to the page before, and a reload opens where the
// reader was.
//
// Environment: QV_SITE (the site folder), QV_NODE_MODULES, QV_PAGES (the build's
// copies of the pages).
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';

import {clickSplash, issueMenu, openPage, servedSiteAndChromium, waitFrames} from './harness.mjs';

// The menu's titles as the issue's menu gives them, page 1 first: the page's
// title must name each page as the menu does.
const menuTitles = issueMenu().pages.map((row) => row.title);
assert.ok(menuTitles.length > 0, 'no page rows in content/pages/menu.txt');
// The line END goes to on page n, from the build's copy of the page: its
// "<END>" line less the 33 lines that END leaves in view, at least 0.
const lastTopLine = (n) => {
  const copy = readFileSync(`${process.env.QV_PAGES}/page${String(n).padStart(2, '0')}.txt`, 'utf8');
  return Math.max(0, copy.split('\n').indexOf('<END>') - 33);
};
const issue =
    /number:\s*(\d+)/.exec(readFileSync(new URL('../../content/issue.txt', import.meta.url), 'utf8'))[1];

const shared = servedSiteAndChromium();

const view = (page) =>
    page.evaluate(() => ({page: Module._qv_read_view_page(), line: Module._qv_read_top_line()}));

// Answers the question; the view the address named opens under the splash.
async function answer(page) {
  await page.waitForSelector('#answer-no', {timeout: 15000});
  await page.click('#answer-no');
  await waitFrames(page, 3);
}

// Clicks the splash away, so that the keys act.
async function skipSplash(page) {
  await waitFrames(page, 70);
  await clickSplash(page);
  await page.mouse.move(790, 300);
  await waitFrames(page, 3);
}

// The view shown, once it is `expected` (where given) and the address and the
// title name it. A view the page does not reach fails with what it shows.
async function addressShows(page, expected = null, what = '') {
  const caughtUp =
      await page
          .waitForFunction(
              (expected) => {
                const page = Module._qv_read_view_page(), line = Module._qv_read_top_line();
                if (page === 0 || (expected && (page !== expected.page || line !== expected.line)))
                  return false;
                return location.hash === `#p${page}-l${line}` && {page, line, title: document.title};
              },
              expected, {timeout: 5000})
          .then((handle) => handle.jsonValue(), async () => {
            const at = await page.evaluate(
                () => [Module._qv_read_view_page(), Module._qv_read_top_line(), location.hash]);
            assert.fail(`${what}: the page shows ${JSON.stringify(at)}, not ${JSON.stringify(expected)}`);
          });
  assert.equal(caughtUp.title, `${menuTitles[caughtUp.page - 1]} · QUORVANE ${issue}`, what);
  return {page: caughtUp.page, line: caughtUp.line};
}

// The line END goes to on a page: the last that can stand at the top.
async function lastLine(page, number) {
  await page.keyboard.press(`F${number}`);
  await waitFrames(page, 2);
  await page.keyboard.press('End');
  await waitFrames(page, 2);
  return (await view(page)).line;
}

// Each link, and the view it must open: a line of 'last' is the one END goes to.
const links = [
  {hash: '#p4', page: 4, line: 0},
  {hash: '#p1-l120', page: 1, line: 120},
  {hash: '#p2-l0', page: 2, line: 0},
  {hash: '#p4-l120', page: 4, line: 'last'},    // page 4 is shorter than that
  {hash: '#p1-l99999', page: 1, line: 'last'},  // the editorial runs past a window
  {hash: '#p0', page: 1, line: 0},
  {hash: `#p${menuTitles.length + 1}`, page: menuTitles.length, line: 0},
  {hash: '#p3-l99999', page: 3, line: 'last'},
  {hash: '#p3-l-5', page: 3, line: 0},
  {hash: '#p99999999999999999999-l7', page: menuTitles.length, line: 0},
  {hash: '#junk', page: 1, line: 0},
  {hash: '#p', page: 1, line: 0},
  {hash: '#p2-x5', page: 1, line: 0},
];

test(
    'a link opens the view it names, or the nearest that exists, and the address is rewritten to it',
    async () => {
      const {page, context, problems} = await openPage(shared.browser, 'about:blank');
      const last = {};
      for (const [i, link] of links.entries()) {
        // A query of its own, so that each link loads the page anew.
        await page.goto(`${shared.site.url}?link=${i}${link.hash}`);
        await answer(page);
        const expected = {page: link.page, line: link.line === 'last' ? lastTopLine(link.page) : link.line};
        const shown = await addressShows(page, expected, link.hash);
        assert.equal(shown.page, link.page, link.hash);
        if (link.line === 'last') last[link.page] = shown.line;
      }
      // A link typed while the question still shows is where the reading starts.
      await page.goto(`${shared.site.url}?link=typed#p2`);
      await page.waitForSelector('#answer-no', {timeout: 15000});
      await page.evaluate(() => {
        location.hash = '#p5';
      });
      await answer(page);
      await addressShows(page, {page: 5, line: 0}, '#p5 typed at the question');

      // The page's last line is where END goes.
      await skipSplash(page);
      for (const number of Object.keys(last).map(Number))
        assert.equal(await lastLine(page, number), last[number], `the last line of page ${number}`);
      // A chart may fit one window (its last line is then 0); the editorial never does.
      assert.ok(last[1] > 0, 'page 1 is shorter than a window');

      // The same links typed while reading open the same views.
      for (const link of links) {
        await page.evaluate((hash) => {
          location.hash = hash;
        }, link.hash);
        await addressShows(
            page, {page: link.page, line: link.line === 'last' ? last[link.page] : link.line},
            `${link.hash} typed while reading`);
      }
      assert.deepEqual(problems, []);
      await context.close();
    });

test(
    'the address follows the reader: a page change is a history entry, scrolling rewrites it, Back and a reload return',
    async () => {
      const {page, context, problems} = await openPage(shared.browser, shared.site.url + '#p2');
      await answer(page);
      await skipSplash(page);
      await addressShows(page, {page: 2, line: 0}, 'the link');
      const entries = await page.evaluate(() => history.length);

      await page.keyboard.press('F1');
      await addressShows(page, {page: 1, line: 0}, 'F1');
      assert.equal(await page.evaluate(() => history.length), entries + 1, 'a new page is a new entry');

      // Scrolling rewrites the entry, with the line at the top.
      await page.keyboard.down('ArrowDown');
      await waitFrames(page, 40);
      await page.keyboard.up('ArrowDown');
      await waitFrames(page, 20);
      const scrolled = await addressShows(page, null, 'scrolled');
      assert.equal(scrolled.page, 1);
      assert.ok(scrolled.line > 0, 'holding Down did not move the page');
      assert.equal(await page.evaluate(() => history.length), entries + 1, 'scrolling made new entries');

      await page.goBack();
      await addressShows(page, {page: 2, line: 0}, 'Back');
      await page.goForward();
      await addressShows(page, scrolled, 'Forward');

      await page.reload();
      await answer(page);
      await addressShows(page, scrolled, 'the reload opens where the reader was');
      assert.deepEqual(problems, []);
      await context.close();
    });
