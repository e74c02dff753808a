// conventions_test.mjs -- the page behaves as browser pages do: Return on a
// focused answer gives that answer, the module's progress shows while it
// loads, a suspended sound resumes at the next touch or key, and in a hidden
// tab the music goes on while the picture stands.
//
// Environment: QV_SITE (the site folder), QV_NODE_MODULES.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {openPage, servedSiteAndChromium, waitFrames} from './harness.mjs';

const shared = servedSiteAndChromium();

test('the question: Return gives the focused answer, Escape No', async () => {
  const cases = [
    {name: 'Return on Yes, focused at first', keys: ['Enter'], answer: 1},
    {name: 'Return on No', keys: ['Tab', 'Enter'], answer: 0},
    {name: 'Return on Yes again', keys: ['Tab', 'Shift+Tab', 'Enter'], answer: 1},
    {name: 'Escape', keys: ['Escape'], answer: 0},
    {name: 'Space on No', keys: ['Tab', 'Space'], answer: 0},
  ];
  for (const {name, keys, answer} of cases) {
    const {page, context, problems} = await openPage(shared.browser, shared.site.url);
    await page.waitForSelector('#answer-no', {timeout: 15000});
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForSelector('#screen', {state: 'visible', timeout: 5000});
    assert.equal(await page.evaluate(() => Module.qvAnswer), answer, name);
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), answer === 1, name);
    assert.deepEqual(problems, [], name);
    await context.close();
  }
});

test('while the module arrives slowly, a progress bar shows how much has come', async () => {
  const {page, context, problems} = await openPage(shared.browser, 'about:blank');
  const network = await context.newCDPSession(page);
  await network.send('Network.enable');
  // 1.6 Mbit/s
  await network.send(
      'Network.emulateNetworkConditions',
      {offline: false, latency: 40, downloadThroughput: 200000, uploadThroughput: 200000});
  await page.goto(shared.site.url, {waitUntil: 'commit'});
  const seen = [];
  while (!(await page.isVisible('#question'))) {
    const state = await page.evaluate(() => {
      const bar = document.getElementById('loading');
      return bar && {
        hidden: bar.hidden,
        role: bar.getAttribute('role'),
        label: bar.getAttribute('aria-label'),
        now: bar.getAttribute('aria-valuenow')
      };
    });
    if (state && !state.hidden) seen.push(state);
    await page.waitForTimeout(100);
  }
  const values = seen.map((s) => Number(s.now));
  assert.ok(
      seen.every((s) => s.role === 'progressbar' && s.label === 'Loading the issue'),
      'not a named progress bar');
  assert.ok(new Set(values).size >= 5, `the bar showed only ${[...new Set(values)]}`);
  assert.ok(values.every((v, i) => v >= 0 && v <= 100 && (i === 0 || v >= values[i - 1])), `${values}`);
  assert.ok(values.at(-1) >= 90, `the bar ended at ${values.at(-1)} %`);
  assert.equal(await page.isVisible('#loading'), false, 'the bar stays beside the question');
  assert.deepEqual(problems, []);
  await context.close();
});

test(
    'sound that the system suspends resumes at the next key or touch; in a hidden tab the music goes on',
    async () => {
      const {page, context, problems} = await openPage(shared.browser, shared.site.url);
      await page.waitForSelector('#answer-no', {timeout: 15000});
      await page.click('#answer-no');
      await page.waitForFunction(() => Module.qvAudio && Module.qvAudio.played > 0, null, {timeout: 10000});
      const played = () => page.evaluate(() => Module.qvAudio.played);
      const state = () => page.evaluate(() => Module.qvAudio.context.state);

      const resumers = [
        {name: 'a key', act: () => page.keyboard.press('KeyQ')},
        {
          name: 'a touch or click',
          act: async () => {
            await page.mouse.move(790, 590);
            await page.mouse.down();
            await page.mouse.up();
          }
        },
      ];
      for (const {name, act} of resumers) {
        await page.evaluate(() => Module.qvAudio.context.suspend());
        assert.equal(await state(), 'suspended');
        const stood = await played();
        await page.waitForTimeout(300);
        assert.ok((await played()) - stood < 4410, `the music went on while suspended (${name})`);
        await act();
        await page.waitForFunction(() => Module.qvAudio.context.state === 'running', null, {timeout: 5000});
        await page.waitForFunction((stood) => Module.qvAudio.played > stood + 4410, stood, {timeout: 5000});
      }

      // Hidden: the browser gives the page no animation frames. The picture
      // stands, the music plays on, and frames go on once it shows again.
      await page.evaluate(() => {
        window.qvHeld = [];
        window.qvFrame = window.requestAnimationFrame;
        window.requestAnimationFrame = (callback) => {
          window.qvHeld.push(callback);
          return 0;
        };
        Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
        Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await page.waitForTimeout(100);
      const frames = await page.evaluate(() => Module.qvFrames.count);
      const before = {played: await played(), underruns: await page.evaluate(() => Module.qvAudio.underruns)};
      await page.waitForTimeout(1000);
      assert.equal(
          await page.evaluate(() => Module.qvFrames.count), frames, 'frames were drawn while hidden');
      const hiddenPlayed = (await played()) - before.played;
      assert.ok(hiddenPlayed > 0.8 * 44100, `only ${hiddenPlayed} frames of music played in a hidden second`);
      assert.equal(await page.evaluate(() => Module.qvAudio.playing), true);
      await page.evaluate(() => {
        delete document.hidden;
        delete document.visibilityState;
        window.requestAnimationFrame = window.qvFrame;
        document.dispatchEvent(new Event('visibilitychange'));
        window.qvHeld.forEach((callback) => window.requestAnimationFrame(callback));
      });
      await waitFrames(page, 10);
      console.log(`# underruns while hidden: ${
          (await page.evaluate(() => Module.qvAudio.underruns)) - before.underruns}`);
      assert.deepEqual(problems, []);
      await context.close();
    });
