// What a frame of the game's own work costs in the browser against natively, side by side: the bot
// plays levels 1 to 5 in both builds with the same seed and the same fixed frame time, headless (no
// drawing), and each build's report gives the time of every frame's tick (the bot's own step is not in
// it). The page is cross-origin isolated, so that its clock has microseconds.
//
//   node scripts/web/measure-frames.cjs [runs]     (a benchmark, not a test; after make web, native in build/dev)
//
// Each build plays `runs` times (3 unless given), one after the other in turn; the table shows the
// medians and the spread. Both fetch the downloadable levels from the same server while they play;
// NO_DLC=1 refuses them, for the game's frames alone.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { spawnSync } = require('child_process');
const { serve } = require('./serve.cjs');

const root = path.resolve(__dirname, '../..');
const { chromium } = require(path.join(root, 'build/web-tools/node_modules/playwright-core'));
const native = path.join(root, process.env.NATIVE || 'build/dev', 'app/frosting');
const runs = Number(process.argv[2] || 3);
const args = ['--headless', '--seed', '7', '--fixed-dt', '0.0166667', '--autoplay', '1-5', '--seconds', '3000'];

function nativeRun(server) {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'frosting-frames-'));
  const result = spawnSync(native, [...args, '--data-dir', path.join(temp, 'data'), '--report', path.join(temp, 'r.json'),
                                    '--dlc-server', server.url + '/dlc/'],
                           { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, timeout: 600000 });
  if (result.status !== 0) throw new Error(`native run exited with ${result.status}`);
  const report = JSON.parse(fs.readFileSync(path.join(temp, 'r.json'), 'utf8'));
  fs.rmSync(temp, { recursive: true, force: true });
  return report;
}

async function browserRun(browser, server) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html?args=${encodeURIComponent([...args, '--report', '/data/r.json'].join(' '))}`);
  await page.waitForFunction(() => window.frostingEnded === true, null, { timeout: 600000, polling: 500 });
  if (!(await page.evaluate(() => crossOriginIsolated))) throw new Error('the page is not cross-origin isolated');
  const report = JSON.parse(await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/data/r.json'))));
  await context.close();
  return report;
}

(async () => {
  const server = await serve(path.join(root, 'build/web'));
  server.state.isolated = true;
  if (process.env.NO_DLC) server.state.refuse = /^\/dlc\//;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
  const results = { native: [], browser: [] };
  for (let i = 0; i < runs; ++i) {
    results.native.push(nativeRun(server));
    results.browser.push(await browserRun(browser, server));
  }
  await browser.close();
  server.close();

  const frames = new Set([...results.native, ...results.browser].map(r => r.frames));
  const stars = new Set([...results.native, ...results.browser].map(r => r.levels.map(l => l.stars).join(',')));
  if (frames.size !== 1 || stars.size !== 1) console.log(`The runs differ: frames ${[...frames]}, stars ${[...stars]}`);
  const median = values => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
  const cell = (values, digits) => values.length < 2 ? median(values).toFixed(digits)
    : `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;
  console.log(`levels 1-5, ${[...frames][0]} frames a run, ${runs} runs each`);
  console.log('| frame cost (ms) | native | browser | browser / native |');
  console.log('|---|---|---|---|');
  for (const [key, name] of [['meanMs', 'mean'], ['p99Ms', '99th percentile'], ['maxMs', 'largest']]) {
    const n = results.native.map(r => r.frameCost[key]), b = results.browser.map(r => r.frameCost[key]);
    console.log(`| ${name} | ${cell(n, 3)} | ${cell(b, 3)} | ${(median(b) / median(n)).toFixed(2)} |`);
  }
})().catch(e => {
  console.error(e);
  process.exit(1);
});
