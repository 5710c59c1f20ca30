// How long a phone waits for the play button, and how much it downloads first: headless Chromium as a
// phone (360 x 640 at DPR 2, touch, the CPU four times slower) against the project's own server on
// 127.0.0.1, with the network throttled through the DevTools protocol.
//
//   node scripts/web/measure-load.cjs [build/web] [visits]     (a benchmark, not a test: it prints a table)
//
// "Play" is the first moment the green play button shows on the level selection. Bytes are what the
// page received over the network (compressed, headers included) until then; a second visit comes from
// the same browser profile after the first, once its service worker is in charge. With `visits` (5 unless
// given) the player comes back that many times: the table shows the median and the spread, and a line
// below it when the page had arrived, painted the splash, had its runtime and drew the game's first frame.
'use strict';
const path = require('path');
const { serve } = require('./serve.cjs');

const root = path.resolve(__dirname, '../..');
const { chromium } = require(path.join(root, 'build/web-tools/node_modules/playwright-core'));
const browserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'];

const networks = {
  'Fast 4G': { latency: 150, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8 },
  'Slow 4G': { latency: 560, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 },
};

async function playShows(page) {
  // The middle of the play button's right half (clear of the promotion card).
  const shot = await page.screenshot({ clip: { x: 240, y: 520, width: 30, height: 8 } });
  return page.evaluate(async bytes => {
    const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const d = g.getImageData(0, 0, image.width, image.height).data;
    let green = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 1] > d[i] + 50 && d[i + 1] > d[i + 2] + 10) ++green;
    return green / (d.length / 4) > 0.8;
  }, [...shot]);
}

async function visit(context, server, network) {
  const page = await context.newPage();
  const client = await context.newCDPSession(page);
  let bytes = 0;
  await client.send('Network.enable');
  client.on('Network.loadingFinished', e => { bytes += e.encodedDataLength; });
  await client.send('Network.emulateNetworkConditions', { offline: false, ...network });
  await client.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const start = Date.now();
  await page.goto(`${server.url}/index.html`, { waitUntil: 'commit' });
  while (!(await playShows(page))) {
    if (Date.now() - start > 300000) throw new Error('no play button within 300 s');
    await page.waitForTimeout(100);
  }
  const result = { seconds: (Date.now() - start) / 1000, bytes };
  // The page's own marks, in seconds from the navigation.
  result.marks = await page.evaluate(() => Object.fromEntries([
    ['page', performance.getEntriesByType('navigation')[0].responseEnd / 1000],
    ...performance.getEntriesByType('mark').filter(m => m.name.startsWith('frosting-'))
      .map(m => [m.name.slice(9), m.startTime / 1000])]));
  await client.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  return { page, result };
}

(async () => {
  const server = await serve(process.argv[2] || path.join(root, 'build/web'));
  const returns = Number(process.argv[3] || 5);
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: browserArgs });
  const phone = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const rows = [];
  for (const [name, network] of Object.entries(networks)) {
    const context = await browser.newContext(phone);
    const { page, result } = await visit(context, server, network);
    rows.push([`first visit, ${name}`, [result]]);
    if (name === 'Fast 4G') {
      // The service worker takes over and keeps the boot files; then the player comes back.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
      await page.close();
      const visits = [];
      for (let i = 0; i < returns; ++i) {
        const again = await visit(context, server, network);
        await again.page.close();
        visits.push(again.result);
      }
      rows.push([`second visit, ${name}`, visits]);
    }
    await context.close();
  }
  await browser.close();
  server.close();
  const median = values => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
  const spread = values => values.length < 2 ? '' : ` (${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;
  console.log('| visit | bytes before Play | Play after |');
  console.log('|---|---|---|');
  for (const [name, results] of rows) {
    const seconds = results.map(r => r.seconds);
    console.log(`| ${name} | ${(median(results.map(r => r.bytes)) / 1e6).toFixed(2)} MB | ${median(seconds).toFixed(2)} s${spread(seconds)} |`);
  }
  for (const [name, results] of rows) {
    const names = [...new Set(results.flatMap(r => Object.keys(r.marks)))];
    if (names.length === 0) continue;
    console.log(`${name}: ` + names.map(n => `${n} ${median(results.map(r => r.marks[n] ?? NaN)).toFixed(2)} s`).join(', '));
  }
})().catch(e => {
  console.error(e);
  process.exit(1);
});
