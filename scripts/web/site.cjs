// Lays out the page in build/web from the linked game and the resources:
//   node scripts/web/site.cjs APP_DIR RESOURCES FONTS SOUNDS OUT [SPLASH_FONTS]
// - the resources go into packs: `boot` (what the splash and the level selection show: the interface,
//   the level tables, the sounds and the fonts), `area-1` (area 1 and the meshes all areas share, fetched
//   while the splash shows) and one pack per further area, fetched when needed;
// - the game, the packs and the icons get content-hashed names (cached for a year), index.html, sw.js and
//   the manifest keep theirs (revalidated) and carry the build's list of files;
// - every file that compresses is stored beside itself as .br and .gz for the server to send;
// - the page paints the splash with the two faces cut down to its own words (SPLASH_FONTS: title.woff2,
//   subtitle.woff2), carried inside it, so that the picture needs nothing else to show.
// A pack is a little-endian uint32 with the length of a JSON list [[path, bytes], ...], the list, then the
// files' bytes one after the other.
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');
const { icon } = require('./icon.cjs');

const [appDir, resources, fonts, sounds, out, splashFonts] = process.argv.slice(2);
const web = path.resolve(__dirname, '../../web');

function walk(dir, prefix = '') {
  const files = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const rel = prefix + entry.name;
    if (entry.isDirectory()) files.push(...walk(path.join(dir, entry.name), rel + '/'));
    else files.push(rel);
  }
  return files;
}

function hashedName(base, ext, bytes) {
  return `${base}.${crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12)}${ext}`;
}

function write(name, bytes) {
  fs.writeFileSync(path.join(out, name), bytes);
  return name;
}

// Where a resource goes in the page (web/index.html knows the same rule).
function packOf(file) {
  const m = /^Area (\d+)\//.exec(file);
  if (m) return `area-${m[1]}`;
  return file.startsWith('Shared/') ? 'area-1' : 'boot';
}

function makePack(entries) {
  const list = Buffer.from(JSON.stringify(entries.map(([name, bytes]) => [name, bytes.length])));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(list.length);
  return Buffer.concat([head, list, ...entries.map(([, bytes]) => bytes)]);
}

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

const packs = {};
for (const file of walk(resources)) {
  let name = '/resources/' + file;
  let source = path.join(resources, file);
  // Sounds travel as Ogg Vorbis; the page turns them back into the WAV files the game reads.
  const ogg = /^Sounds\/(.*)\.wav$/.exec(file);
  if (ogg && fs.existsSync(path.join(sounds, ogg[1] + '.ogg'))) {
    name = `/resources/Sounds/${ogg[1]}.ogg`;
    source = path.join(sounds, ogg[1] + '.ogg');
  }
  (packs[packOf(file)] ||= []).push([name, fs.readFileSync(source)]);
}
for (const face of fs.readdirSync(fonts).sort()) packs.boot.push(['/fonts/' + face, fs.readFileSync(path.join(fonts, face))]);

const build = { packs: {}, sizes: {} };
for (const [pack, entries] of Object.entries(packs)) {
  const bytes = makePack(entries);
  build.packs[pack] = write(hashedName(pack, '.pack', bytes), bytes);
  build.sizes[pack] = bytes.length;
}
for (const ext of ['.js', '.wasm']) {
  const bytes = fs.readFileSync(path.join(appDir, 'frosting' + ext));
  build[ext.slice(1)] = write(hashedName('frosting', ext, bytes), bytes);
}
build.icons = [192, 512].map(size => {
  const bytes = icon(size);
  return { src: write(hashedName(`icon-${size}`, '.png', bytes), bytes), sizes: `${size}x${size}`, type: 'image/png',
           purpose: 'any maskable' };
});
build.version = crypto.createHash('sha256').update(JSON.stringify(build)).digest('hex').slice(0, 12);

const manifest = {
  name: 'Frosting', short_name: 'Frosting', description: 'Pipe, smooth and stack cakes.',
  start_url: './', scope: './', display: 'standalone', orientation: 'portrait',
  background_color: '#f6d8e2', theme_color: '#f6d8e2', icons: build.icons,
};
write('manifest.webmanifest', JSON.stringify(manifest, null, 1));
const withBuild = text => text.replace('/*BUILD*/null', JSON.stringify(build));
const faces = !splashFonts ? '' : ['title', 'subtitle'].map(face => {
  const bytes = fs.readFileSync(path.join(splashFonts, face + '.woff2')).toString('base64');
  const family = 'Frosting ' + face[0].toUpperCase() + face.slice(1);
  return `@font-face { font-family: "${family}"; font-display: block; src: url(data:font/woff2;base64,${bytes}) format("woff2"); }`;
}).join('\n  ');
write('index.html', withBuild(fs.readFileSync(path.join(web, 'index.html'), 'utf8')).replace('/*SPLASH-FONTS*/', faces));
write('sw.js', withBuild(fs.readFileSync(path.join(web, 'sw.js'), 'utf8')));

// Precompressed copies for every file that gets smaller (PNGs do not).
for (const name of fs.readdirSync(out)) {
  if (name.endsWith('.png')) continue;
  const bytes = fs.readFileSync(path.join(out, name));
  const br = zlib.brotliCompressSync(bytes, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } });
  fs.writeFileSync(path.join(out, name + '.br'), br);
  fs.writeFileSync(path.join(out, name + '.gz'), zlib.gzipSync(bytes, { level: 9 }));
  console.log(`${name.padEnd(34)} ${(bytes.length / 1e6).toFixed(2).padStart(6)} MB, brotli ${(br.length / 1e6).toFixed(2)} MB`);
}
