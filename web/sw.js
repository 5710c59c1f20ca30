// Frosting's service worker: the page, the game, the boot pack and area 1 are kept for offline starts; the area
// packs the page fetched are kept by the page itself in the same cache. A new version installs its files
// (taking the unchanged ones from the old cache), then drops the old cache.
'use strict';
const BUILD = /*BUILD*/null;
const CACHE = 'frosting-' + BUILD.version;
const PAGE = 'index.html';
const bootFiles = [PAGE, 'manifest.webmanifest', BUILD.js, BUILD.wasm, BUILD.packs.boot, BUILD.packs['area-1'], ...BUILD.icons.map(i => i.src)];
const builtFiles = new Set([...bootFiles, ...Object.values(BUILD.packs)].map(f => new URL(f, self.location).href));

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of bootFiles) {
      const url = new URL(file, self.location).href;
      const kept = file !== PAGE && await caches.match(url);
      const response = kept || await fetch(url, { cache: file === PAGE ? 'no-cache' : 'default' });
      // A refused file fails the install, which the next visit tries again; it is never kept.
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      await cache.put(url, response);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const name of await caches.keys()) {
      if (name === CACHE || !name.startsWith('frosting-')) continue;
      const old = await caches.open(name);
      for (const request of await old.keys())
        if (builtFiles.has(request.url) && !(await cache.match(request))) await cache.put(request, await old.match(request));
      await caches.delete(name);
    }
    // The page's request starts while the worker itself is still starting.
    if (self.registration.navigationPreload) await self.registration.navigationPreload.enable();
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page: asked of the server each time (a 304 when unchanged), the kept copy when offline.
  if (event.request.mode === 'navigate' || url.pathname.endsWith('/' + PAGE)) {
    event.respondWith((async () => {
      try {
        const response = (await event.preloadResponse) || await fetch(event.request);
        if (response.ok) (await caches.open(CACHE)).put(new URL(PAGE, self.location).href, response.clone());
        return response;
      } catch (error) {
        const kept = await caches.match(new URL(PAGE, self.location).href);
        if (kept) return kept;
        throw error;
      }
    })());
    return;
  }
  if (!builtFiles.has(url.href)) return;
  // Built files never change under their names.
  event.respondWith(caches.match(url.href).then(kept => kept && kept.ok ? kept : fetch(event.request)));
});
