// harness.mjs -- the site on a loopback server and a headless Chromium that
// reads it, for the browser tests and the page benchmark
//
// The server serves one folder, nothing else, and records every request, so
// a test can say that the page asked only for its own three files.
import {readFileSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {extname, join, normalize, resolve} from 'node:path';
import {after, before} from 'node:test';
import {fileURLToPath} from 'node:url';
import {inflateSync} from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
};

// Serves folder on 127.0.0.1 at port (0: a free one). Returns { url, requests, close }.
// headers(name), where given, adds response headers for the file at /name
// (as a host that sets Content-Encoding by itself would).
export async function serveSite(folder, port = 0, headers = () => ({})) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    requests.push(path);
    const name = normalize(path === '/' ? '/index.html' : path);
    try {
      if (name.includes('..')) throw new Error('outside the site');
      const body = await readFile(join(folder, name));
      response.writeHead(
          200,
          {'Content-Type': types[extname(name)] || 'application/octet-stream', ...headers(name.slice(1))});
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// playwright-core from the folder npm ci installed it in (QV_NODE_MODULES,
// by default build-web/npm/node_modules), driving the system's Chromium.
export async function launchChromium() {
  const folder = process.env.QV_NODE_MODULES ||
      fileURLToPath(new URL('../../build-web/npm/node_modules', import.meta.url));
  const require = createRequire(join(resolve(folder), 'index.js'));
  const {chromium} = require('playwright-core');
  return chromium.launch({
    executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // As root Chromium runs only without its sandbox; a small /dev/shm (as in
    // containers) would make it crash.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=user-gesture-required'],
  });
}

// A page of 800 x 600 CSS pixels, so the canvas shows the frame 1:1, with
// every console error and failed request collected.
export async function openPage(browser, url, size = {
  width: 800,
  height: 600
}) {
  const context = await browser.newContext({viewport: size, deviceScaleFactor: 1});
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`failed request: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  await page.goto(url);
  return {page, context, problems};
}

// The canvas's pixels as 0x00RRGGBB numbers, read back in the page. A WebGL
// canvas keeps its picture only until the frame is shown, so it is read in
// an animation frame of its own, which runs after the page's frame has
// drawn: what the page drew is what the screen shows next.
export async function canvasPixels(page) {
  const bytes = await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => {
                          const canvas = document.getElementById('screen');
                          const width = canvas.width, height = canvas.height;
                          const gl =
                              canvas.getContext('webgl2');  // the page's own, or null where it draws in 2D
                          let data;
                          if (gl) {
                            const rows = new Uint8Array(width * height * 4);
                            gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
                            data = new Uint8Array(rows.length);  // bottom-up into top-down
                            for (let y = 0; y < height; ++y)
                              data.set(
                                  rows.subarray((height - 1 - y) * width * 4, (height - y) * width * 4),
                                  y * width * 4);
                          } else {
                            data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
                          }
                          let text = '';
                          for (let i = 0; i < data.length; i += 32768)
                            text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
                          resolve(btoa(text));
                        })));
  const rgba = Buffer.from(bytes, 'base64');
  const pixels = new Uint32Array(rgba.length / 4);
  for (let i = 0; i < pixels.length; ++i)
    pixels[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
  return pixels;
}

// Waits until the page's frame counter has moved on by count frames.
export async function waitFrames(page, count) {
  const start = await page.evaluate(() => (Module.qvFrames ? Module.qvFrames.count : 0));
  await page.waitForFunction(
      (target) => Module.qvFrames && Module.qvFrames.count >= target, start + count,
      {timeout: 20000, polling: 'raf'});
}

// The text window of the frame, inclusive, and its pixels row by row.
export const textWindowArea = {
  left: 42,
  right: 765,
  top: 185,
  bottom: 579
};

export function textWindow(pixels) {
  const area = textWindowArea, out = [];
  for (let y = area.top; y <= area.bottom; ++y)
    out.push(...pixels.subarray(y * 800 + area.left, y * 800 + area.right + 1));
  return Uint32Array.from(out);
}

// Where two text windows first differ, in frame pixels, or null when they
// are the same.
export function firstDifference(a, b) {
  const area = textWindowArea, w = area.right - area.left + 1;
  if (a.length !== b.length) return `${a.length} pixels against ${b.length}`;
  for (let i = 0; i < a.length; ++i)
    if (a[i] !== b[i])
      return `first at (${area.left + (i % w)}, ${area.top + Math.floor(i / w)}): ` +
          `${a[i].toString(16)} against ${b[i].toString(16)}`;
  return null;
}

// A reader's click on the splash, in the middle of the picture: the button
// held for three frames, so the frame that ends the splash sees it.
export async function clickSplash(page) {
  await page.mouse.move(400, 300);
  await page.mouse.down();
  await waitFrames(page, 3);
  await page.mouse.up();
}

// For a test file: the site (QV_SITE) served and Chromium started before its
// tests, both ended after them. The returned record's site and browser are
// set once the tests run.
export function servedSiteAndChromium() {
  const shared = {site: null, browser: null};
  before(async () => {
    shared.site = await serveSite(process.env.QV_SITE);
    shared.browser = await launchChromium();
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.site) await shared.site.close();
  });
  return shared;
}

// An 8-bit RGB or RGBA PNG (as quorvane-shot writes them) as 0x00RRGGBB
// numbers: { width, height, pixels }.
export function decodePng(file) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at), type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0)
        throw new Error('not an 8-bit RGB(A) PNG without interlace');
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = new Uint32Array(width * height);
  let previous = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? row[i - channels] : 0, up = previous[i];
      const corner = i >= channels ? previous[i - channels] : 0;
      let value = line[i];
      if (filter === 1)
        value += left;
      else if (filter === 2)
        value += up;
      else if (filter === 3)
        value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up),
              pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      row[i] = value & 0xFF;
    }
    for (let x = 0; x < width; ++x)
      pixels[y * width + x] =
          (row[x * channels] << 16) | (row[x * channels + 1] << 8) | row[x * channels + 2];
    [previous, row] = [row, previous];
  }
  return {width, height, pixels};
}

// The 16-bit samples of a PCM WAV file's data chunk.
// The bytes the page's sound device was handed so far (Module.qvAudio's
// record), as a Buffer of 16-bit stereo samples.
export async function handedSound(page) {
  return Buffer.from(
      await page.evaluate(() => {
        const bytes = new Uint8Array(Module.qvAudio.record.buffer);
        let text = '';
        for (let i = 0; i < bytes.length; i += 32768)
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
        return btoa(text);
      }),
      'base64');
}

// The issue's menu as content/pages/menu.txt gives it: its page rows in page
// order and the music switch's row, each with key, digit, top and title.
export function issueMenu() {
  const source = readFileSync(new URL('../../content/pages/menu.txt', import.meta.url), 'utf8');
  const rows = [...source.matchAll(/^(page|music)\s+(\S+)\s+(\S+)\s+(\d+)\s+(.*?)\s*$/gm)].map(
      (m) => ({kind: m[1], key: m[2], digit: m[3], top: Number(m[4]), title: m[5]}));
  return {pages: rows.filter((r) => r.kind === 'page'), music: rows.find((r) => r.kind === 'music')};
}

export function wavSamples(file) {
  let at = 12;
  while (at + 8 <= file.length) {
    const type = file.toString('latin1', at, at + 4), length = file.readUInt32LE(at + 4);
    if (type === 'data') {
      const body = file.subarray(at + 8, at + 8 + length);
      return new Int16Array(body.buffer.slice(body.byteOffset, body.byteOffset + body.length));
    }
    at += 8 + length + (length & 1);
  }
  throw new Error('no data chunk in the WAV file');
}
