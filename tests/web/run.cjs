// The browser build in headless Chromium (Debian's, WebGL2 through SwiftShader), driven by playwright-core:
// the server compresses and caches as built, the bot's level 1 gives the native report, progress survives
// a reload, the downloadable levels come from the page's own server on 127.0.0.1, a rendered frame matches
// the native offscreen frame (also after the GL context was lost and came back), the splash the page paints
// before the game runs looks like the game's, a phone (360 x 640, DPR 2,
// touch only) can tap play and pipe cream, the page is installable and plays level 1 offline after one
// visit, and two tabs never lose each other's stars.
//
//   node tests/web/run.cjs [filter]     (after make web; the native build in build/dev)
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { spawnSync } = require('child_process');
const { serve } = require('../../scripts/web/serve.cjs');

const root = path.resolve(__dirname, '../..');
const { chromium } = require(path.join(root, 'build/web-tools/node_modules/playwright-core'));
const native = path.join(root, process.env.NATIVE || 'build/dev', 'app/frosting');
const webDir = path.join(root, 'build/web');
const filter = process.argv[2] || '';
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';

const browserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                     '--autoplay-policy=no-user-gesture-required', '--no-sandbox'];

function check(condition, text) {
  if (!condition) throw new Error(text);
}

function runNative(args) {
  const result = spawnSync(native, args, { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
                                           timeout: 300000 });
  check(result.status === 0, `native ${args.join(' ')} exited with ${result.status}`);
}

// Opens the game with the arguments and waits until its frames end (the page stays). Returns the
// page's console lines.
async function play(page, server, args, seconds) {
  const errors = [];
  const lines = [];
  const listener = e => errors.push(String(e.stack || e).split('\n').slice(0, 8).join('\n'));
  const consoleListener = message => lines.push(message.text());
  page.on('pageerror', listener);
  page.on('console', consoleListener);
  await page.goto(`${server.url}/index.html?args=${encodeURIComponent(args.join(' '))}`);
  await page.waitForFunction(() => window.frostingEnded === true, null, { timeout: seconds * 1000 });
  await page.waitForFunction(() => !window.frostingSaving(), null, { timeout: 20000 });
  page.off('pageerror', listener);
  page.off('console', consoleListener);
  check(errors.length === 0, 'page errors: ' + errors.join('; '));
  return lines;
}

async function readText(page, file) {
  return page.evaluate(f => new TextDecoder().decode(Module.FS.readFile(f)), file);
}

// How far the page's screenshot (/shot.png in its file system, or the PNG given) is from the native one
// (served as /native.png).
async function frameDifference(page, png = null) {
  return page.evaluate(async png => {
    const pixels = async bytes => {
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, image.width, image.height);
    };
    const web = await pixels(png ? new Uint8Array(png) : Module.FS.readFile('/shot.png'));
    const native = await pixels(new Uint8Array(await (await fetch('/native.png')).arrayBuffer()));
    if (web.width !== native.width || web.height !== native.height)
      return { size: `${web.width}x${web.height} against ${native.width}x${native.height}` };
    let sum = 0, far = 0;
    for (let i = 0; i < web.data.length; i += 4) {
      let d = 0;
      for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(web.data[i + c] - native.data[i + c]));
      sum += d;
      if (d > 48) ++far;
    }
    const count = web.data.length / 4;
    return { mean: sum / count / 255, far: far / count };
  }, png && [...png]);
}

// The native offscreen frame of these arguments, served to the page as /native.png.
function serveNativeFrame(server, args, at) {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'frosting-web-'));
  const nativeShot = path.join(temp, 'native.png');
  runNative([...args, '--data-dir', path.join(temp, 'data'), '--screenshot', nativeShot + '@' + at]);
  server.extra['/native.png'] = fs.readFileSync(nativeShot);
  fs.rmSync(temp, { recursive: true, force: true });
}

// The RGBA bytes of a part of the page as shown.
async function screenPixels(page, clip) {
  const shot = await page.screenshot({ clip });
  return page.evaluate(async bytes => {
    const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    return Array.from(g.getImageData(0, 0, image.width, image.height).data);
  }, [...shot]);
}

const phone = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// Opens the page as a phone and taps "Play Level 1" once the selection shows.
async function tapPlayOnAPhone(context, server) {
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => Module.calledRun === true, null, { timeout: 60000 });
  await page.waitForTimeout(7000);  // splash, then the level selection
  const client = await context.newCDPSession(page);
  const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x: 220, y: 525 }]);  // the words "Level 1" on the play button, clear of the promotion card
  await touch('touchEnd', []);
  return { page, touch };
}

async function waitForServiceWorker(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
}

const tests = {
  async theServerCompressesAndCaches(browser, server) {
    const index = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
    const wasm = JSON.parse(/const BUILD = (\{.*\});/.exec(index)[1]).wasm;
    const get = (file, headers) => new Promise((resolve, reject) =>
      require('http').get(server.url + '/' + file, { headers }, r => { r.resume(); r.on('end', () => resolve(r)); }).on('error', reject));
    const page = await get('index.html', { 'accept-encoding': 'gzip, br' });
    check(page.headers['content-encoding'] === 'br', 'index.html encoding: ' + page.headers['content-encoding']);
    check(page.headers['cache-control'] === 'no-cache' && page.headers.etag, 'index.html revalidates: ' + JSON.stringify(page.headers));
    const again = await get('index.html', { 'if-none-match': page.headers.etag });
    check(again.statusCode === 304, 'an unchanged index.html: ' + again.statusCode);
    const game = await get(wasm, { 'accept-encoding': 'gzip' });
    check(game.headers['content-encoding'] === 'gzip' && /immutable/.test(game.headers['cache-control']),
          'the wasm: ' + JSON.stringify(game.headers));
    const plain = await get(wasm, {});
    check(!plain.headers['content-encoding'] && Number(plain.headers['content-length']) === fs.statSync(path.join(webDir, wasm)).size,
          'the wasm for a client without compression: ' + JSON.stringify(plain.headers));
  },

  async botLevelOneMatchesNativeAndProgressSurvivesAReload(browser, server) {
    const args = ['--headless', '--seed', '7', '--autoplay', '1-1', '--seconds', '600'];
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'frosting-web-'));
    runNative([...args, '--data-dir', path.join(temp, 'data'), '--dlc-server', server.url + '/dlc/',
               '--report', path.join(temp, 'native.json')]);
    const expected = JSON.parse(fs.readFileSync(path.join(temp, 'native.json'), 'utf8'));
    fs.rmSync(temp, { recursive: true, force: true });

    const context = await browser.newContext();
    const page = await context.newPage();
    // With the log on: the collision trees baked on a 64-bit machine are used as they are in the page.
    const lines = await play(page, server, [...args, '--log', '--report', '/data/web.json'], 240);
    const refused = lines.filter(line => line.includes('Collision tree'));
    check(refused.length === 0, 'trees refused in the page: ' + refused.join('; '));
    const report = JSON.parse(await readText(page, '/data/web.json'));
    check(report.levels.length === 1, 'one level played: ' + JSON.stringify(report.levels));
    const [web, want] = [report.levels[0], expected.levels[0]];
    for (const key of ['number', 'completed', 'stars', 'seconds'])
      check(web[key] === want[key], `${key}: page ${web[key]}, native ${want[key]}`);
    check(Math.abs(web.match - want.match) < 0.005, `match: page ${web.match}, native ${want.match}`);
    check(report.frames === expected.frames, `frames: page ${report.frames}, native ${expected.frames}`);
    check(JSON.stringify(report.progress) === JSON.stringify(expected.progress),
          `progress: page ${JSON.stringify(report.progress)}, native ${JSON.stringify(expected.progress)}`);
    const heap = await page.evaluate(() => HEAP8.length / 1048576);
    console.log(`     match ${web.match} in the page and natively; heap ${heap} MB`);

    // A new page of the same origin starts with the stored progress.
    await play(page, server, ['--headless', '--seconds', '8', '--report', '/data/again.json'], 60);
    const again = JSON.parse(await readText(page, '/data/again.json'));
    check(again.progress.totalStars === report.progress.totalStars && again.progress.totalStars > 0,
          `stars after the reload: ${again.progress.totalStars}, before ${report.progress.totalStars}`);
    check(again.progress.lastLevel === 1, 'the next level after a reload: ' + again.progress.lastLevel);
    await context.close();
  },

  async downloadableLevelsArriveFromThePagesServer(browser, server) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const before = server.requests.filter(r => r.startsWith('/dlc/')).length;
    await play(page, server, ['--headless', '--seconds', '20000', '--report', '/data/dlc.json'], 240);
    const report = JSON.parse(await readText(page, '/data/dlc.json'));
    const fetched = server.requests.filter(r => r.startsWith('/dlc/')).slice(before);
    check(fetched.includes('/dlc/Android/version.txt'), 'the version file was asked for: ' + fetched.slice(0, 5));
    check(report.dlc.complete, 'the download finished: ' + JSON.stringify(report.dlc).slice(0, 300));
    check(report.dlc.storedLevels.length > 0, 'levels stored');
    check(fetched.some(r => /level\+\d+\.gpkg$/.test(r)), 'level archives fetched over HTTP');
    await context.close();
  },

  async aRenderedFrameMatchesTheNativeOffscreenFrame(browser, server) {
    const args = ['--offscreen', '--seed', '3', '--fixed-dt', '0.0333', '--autoplay', '1-1', '--seconds', '7'];
    serveNativeFrame(server, args, 6.5);

    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    await play(page, server, [...args, '--screenshot', '/shot.png@6.5'], 400);
    const difference = await frameDifference(page);
    check(!difference.size, 'frame size: ' + difference.size);
    console.log(`     mean difference ${difference.mean.toFixed(4)}, pixels far off ${difference.far.toFixed(4)}`);
    // Rasterisers differ at edges; the picture must not.
    check(difference.mean < 0.03 && difference.far < 0.03, 'frames differ: ' + JSON.stringify(difference));
    await context.close();
  },

  // The frames are counted, not timed: a level that goes on after the loss shows the native frame.
  async aLostContextComesBackAndTheLevelGoesOn(browser, server) {
    const args = ['--offscreen', '--seed', '3', '--fixed-dt', '0.0333', '--autoplay', '1-1', '--seconds', '12'];
    serveNativeFrame(server, args, 11.5);
    const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(String(e)));
    await page.goto(`${server.url}/index.html?args=${encodeURIComponent([...args, '--screenshot', '/shot.png@11.5'].join(' '))}`);
    await page.waitForFunction(() => Module.calledRun === true, null, { timeout: 60000 });
    await page.waitForTimeout(4000);  // into the level
    check(!(await page.evaluate(() => window.frostingEnded === true)), 'the run ended before the context was lost');
    await page.evaluate(() => new Promise(resolve => {
      const lose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
      Module.canvas.addEventListener('webglcontextrestored', resolve, { once: true });
      lose.loseContext();
      setTimeout(() => lose.restoreContext(), 500);
    }));
    await page.waitForFunction(() => window.frostingEnded === true, null, { timeout: 300000 });
    const difference = await frameDifference(page);
    check(!difference.size, 'frame size: ' + difference.size);
    console.log(`     after the loss: mean difference ${difference.mean.toFixed(4)}, pixels far off ${difference.far.toFixed(4)}`);
    check(difference.mean < 0.03 && difference.far < 0.03, 'frames differ: ' + JSON.stringify(difference));
    check(errors.length === 0, 'page errors: ' + errors.join('; '));
    await context.close();
  },

  async thePageIsInstallableAndPlaysLevelOneOffline(browser, server) {
    // A profile of its own: an incognito window never offers to install.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'frosting-profile-'));
    const context = await chromium.launchPersistentContext(profile, { executablePath: browserPath, args: browserArgs });
    const page = context.pages()[0] || await context.newPage();
    await play(page, server, ['--headless', '--seconds', '8'], 60);
    await waitForServiceWorker(page);
    const client = await context.newCDPSession(page);
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, 'not installable: ' + JSON.stringify(installabilityErrors));
    const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then(r => r.json()));
    check(manifest.display === 'standalone' && manifest.icons.some(i => i.sizes === '512x512'), 'manifest: ' + JSON.stringify(manifest));

    server.state.offline = true;
    try {
      await play(page, server, ['--headless', '--seed', '7', '--autoplay', '1-1', '--seconds', '600', '--report', '/data/offline.json'], 240);
    } finally {
      server.state.offline = false;
    }
    const report = JSON.parse(await readText(page, '/data/offline.json'));
    check(report.levels.length === 1 && report.levels[0].completed && report.levels[0].stars > 0,
          'level 1 offline: ' + JSON.stringify(report.levels));
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  },

  // A tab left open on the selection screen must not write its old progress over what another tab won.
  async twoTabsKeepTheStars(browser, server) {
    const context = await browser.newContext();
    const idle = await context.newPage();
    await idle.goto(`${server.url}/index.html`);
    await idle.waitForFunction(() => Module.calledRun === true, null, { timeout: 60000 });

    const player = await context.newPage();
    const args = ['--headless', '--seed', '7', '--autoplay', '1-1', '--seconds', '600'];
    await player.goto(`${server.url}/index.html?args=${encodeURIComponent(args.join(' '))}`);
    await player.waitForSelector('#play-here', { state: 'visible', timeout: 30000 });
    check(!(await player.evaluate(() => Module.calledRun === true)), 'a second tab started a game beside the first');
    await player.click('#play-here');
    await player.waitForFunction(() => window.frostingEnded === true, null, { timeout: 240000 });
    await player.waitForFunction(() => !window.frostingSaving(), null, { timeout: 20000 });
    check(await idle.isVisible('#play-here'), 'the first tab does not say the game went elsewhere');

    // The first tab tries to save its old copy (hidden, or a store write of its own).
    await idle.evaluate(() => { Module.persistData(); document.dispatchEvent(new Event('visibilitychange')); });
    await idle.waitForTimeout(1000);
    await player.close();
    const later = await context.newPage();
    await play(later, server, ['--headless', '--seconds', '8', '--report', '/data/later.json'], 60);
    const report = JSON.parse(await readText(later, '/data/later.json'));
    check(report.progress.totalStars > 0, 'stars after both tabs: ' + JSON.stringify(report.progress));
    await context.close();
  },

  // Area 1's pack refused: the download card says the connection failed, and the level starts once it comes.
  async aLevelWhoseAreaIsMissingWaitsOnTheDownloadCard(browser, server) {
    const context = await browser.newContext(phone);
    const earlier = server.requests.length;
    server.state.refuse = /^\/area-1\.[0-9a-f]+\.pack$/;
    let page;
    // Where the level shows the sponge of the bare cake, the card is plain cream.
    const sponge = async () => {
      const d = await screenPixels(page, { x: 170, y: 290, width: 20, height: 4 });
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] - d[i + 2] > 50 && d[i + 1] > 150) ++n;
      return n / (d.length / 4);
    };
    try {
      page = (await tapPlayOnAPhone(context, server)).page;
      await page.waitForTimeout(2000);
      // Refused, and asked for again while the card waits.
      const asked = server.requests.slice(earlier).filter(r => /^\/area-1\./.test(r)).length;
      check(asked >= 2, `area 1 asked for ${asked} times`);
      check(await sponge() < 0.1, 'the level started without its area');
    } finally {
      server.state.refuse = null;
    }
    await page.waitForFunction(() => frostingPacks['area-1'].state === 'present', null, { timeout: 20000 });
    // The level loads once its pack is in; under SwiftShader that takes a second or a few.
    let started = false;
    for (const until = Date.now() + 20000; !started && Date.now() < until;) {
      await page.waitForTimeout(500);
      started = await sponge() > 0.9;
    }
    check(started, 'the level did not start when its area came');
    await context.close();
  },

  // Before the game runs the page paints the splash itself; it must look like the game's own.
  async thePagesSplashIsTheGamesSplash(browser, server) {
    serveNativeFrame(server, ['--offscreen', '--size', '720x1280', '--seconds', '2'], 1.5);
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.route(/\.wasm$/, () => {});  // the game's code never comes: the page's picture stays
    await page.goto(`${server.url}/index.html`);
    await page.waitForTimeout(1500);  // the cake's pop is over
    await page.evaluate(() => { document.getElementById('loading').style.display = 'none'; });
    const compared = await frameDifference(page, await page.screenshot());
    check(!compared.size, 'splash size: ' + compared.size);
    console.log(`     mean difference ${compared.mean.toFixed(4)}, pixels far off ${compared.far.toFixed(4)}`);
    check(compared.mean < 0.02 && compared.far < 0.015, 'the page\'s splash differs from the game\'s: ' + JSON.stringify(compared));
    await context.close();
  },

  async aPhoneOnItsSideShowsTheGameAtFullHeight(browser, server) {
    const context = await browser.newContext({ ...phone, viewport: { width: 640, height: 360 } });
    const page = await context.newPage();
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => Module.calledRun === true, null, { timeout: 60000 });
    await page.waitForTimeout(500);
    const box = await page.evaluate(() => [Module.canvas.clientWidth, Module.canvas.clientHeight, Module.canvas.width,
                                          Module.canvas.getBoundingClientRect().left]);
    check(box[0] === 202 && box[1] === 360 && box[2] === 404 && box[3] === 219, 'the canvas in landscape: ' + box);
    await context.close();
  },

  async aPhoneTapsPlayAndPipesCream(browser, server) {
    const context = await browser.newContext(phone);
    const errors = [];
    context.on('weberror', e => errors.push(String(e.error().stack).split('\n').slice(0, 12).join('\n')));
    const { page, touch } = await tapPlayOnAPhone(context, server);
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check(size[0] === 720 && size[1] === 1280, 'the canvas fills the phone at twice its size: ' + size);
    await page.waitForTimeout(3000);
    // The fill takes the level's theme colour; the empty track and the star marks are grey.
    const filled = async () => {
      const d = await screenPixels(page, { x: 62, y: 74, width: 236, height: 1 });
      let coloured = 0;
      for (let i = 0; i < d.length; i += 4)
        if (Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 70) ++coloured;
      return coloured / (d.length / 4);
    };
    const before = await filled();
    // A slow stroke around the front of the cake, as a thumb would.
    await touch('touchStart', [{ x: 120, y: 330 }]);
    for (let i = 1; i <= 24; ++i) {
      await touch('touchMove', [{ x: 120 + i * 5, y: 330 + Math.sin(i / 4) * 12 }]);
      await page.waitForTimeout(60);
    }
    await touch('touchEnd', []);
    await page.waitForTimeout(500);
    const after = await filled();
    console.log(`     progress bar filled: ${before.toFixed(2)} before the stroke, ${after.toFixed(2)} after`);
    check(after > before + 0.02, `the progress bar did not fill: ${before} then ${after}`);

    // The page hidden, then shown again: its sound stops and comes back.
    const audioWhen = hidden => page.evaluate(async hidden => {
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      await new Promise(resolve => setTimeout(resolve, 300));
      return Module.SDL2.audioContext.state;
    }, hidden);
    const [hiddenAudio, shownAudio] = [await audioWhen(true), await audioWhen(false)];
    check(hiddenAudio === 'suspended' && shownAudio === 'running', `audio hidden ${hiddenAudio}, shown ${shownAudio}`);
    check(errors.length === 0, 'page errors: ' + errors.join('; '));
    await context.close();
  },
};

(async () => {
  const server = await serve(webDir);
  const browser = await chromium.launch({ executablePath: browserPath, args: browserArgs });
  let failed = 0, passed = 0;
  for (const [name, test] of Object.entries(tests)) {
    if (!name.toLowerCase().includes(filter.toLowerCase())) continue;
    const start = Date.now();
    try {
      await test(browser, server);
      ++passed;
      console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${name} (${((Date.now() - start) / 1000).toFixed(1)} s): ${e.message}`);
    }
  }
  await browser.close();
  server.close();
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch(e => {
  console.error(e);
  process.exit(1);
});
