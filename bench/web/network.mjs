// network.mjs -- the time from navigation to the start-up question, and to
// the first sign of the module's progress, over slow networks (Chromium's
// network emulation), the networks side by side in every round:
//   node bench/web/network.mjs [--rounds N] [--web-tree build-web] [--against SITE]
// prints, for each network, the median and range over the rounds of the
// milliseconds until the progress bar first moves and until the question
// shows; --against measures another site folder (an earlier build) in the
// same rounds, and the ratio of the two times to the question.
import {join, resolve} from 'node:path';

import {option, root, summary as summaryOf} from './common.mjs';

const rounds = Number(option('--rounds', 5));
const webTree = resolve(option('--web-tree', join(root, 'build-web')));
process.env.QV_NODE_MODULES ||= join(webTree, 'npm/node_modules');
const {serveSite, launchChromium, openPage} = await import(join(root, 'tests/web/harness.mjs'));

// Throughput in bytes a second, and the round trip's latency in ms.
const networks = [
  {name: '9 Mbit/s', bytes: 9e6 / 8, latency: 20},
  {name: '1.6 Mbit/s', bytes: 1.6e6 / 8, latency: 40},
];

const summary = (values, digits = 0) => summaryOf(values, digits);

const against = option('--against', null);
const sites = [await serveSite(join(webTree, 'site'))];
if (against) sites.push(await serveSite(resolve(against)));
const browser = await launchChromium();
const results = sites.map(() => networks.map(() => ({progress: [], question: []})));
for (let round = 0; round < rounds; ++round) {
  for (const [i, network] of networks.entries())
    for (const [s, site] of sites.entries()) {
      const {page, context} = await openPage(browser, 'about:blank');
      // The first moment the bar shows a share, in the page's own clock.
      await context.addInitScript(() => {
        new MutationObserver((changes, observer) => {
          const bar = document.getElementById('loading');
          if (bar && Number(bar.getAttribute('aria-valuenow')) > 0) {
            window.qvProgressAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, {subtree: true, attributes: true, attributeFilter: ['aria-valuenow']});
      });
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false,
        latency: network.latency,
        downloadThroughput: network.bytes,
        uploadThroughput: network.bytes
      });
      await page.goto(site.url, {waitUntil: 'commit'});
      await page.waitForFunction(() => window.Module && Module.qvQuestionAt, null, {timeout: 60000});
      const at = await page.evaluate(() => ({progress: window.qvProgressAt, question: Module.qvQuestionAt}));
      results[s][i].progress.push(at.progress ?? NaN);
      results[s][i].question.push(at.question);
      await context.close();
    }
}
await browser.close();
for (const site of sites) await site.close();
for (const [i, network] of networks.entries()) {
  const mine = results[0][i];
  console.log(
      `${network.name}: progress first shown after ${summary(mine.progress)} ms, ` +
      `the question after ${summary(mine.question)} ms (${rounds} rounds)`);
  if (against) {
    const other = results[1][i].question;
    console.log(
        `  ${against}: the question after ${summary(other)} ms; ratio this / that ` +
        summary(mine.question.map((q, r) => q / other[r]), 2));
  }
}
