// A static server for the browser build on 127.0.0.1: `node scripts/web/serve.cjs build/web [port]`.
// It serves what the build precompressed (`x.br`, `x.gz` beside `x`) with Content-Encoding when the browser
// takes it, lets content-hashed names be cached for a year and makes everything else revalidate by ETag.
// The tests use it too: it remembers the paths asked for, can serve a few extra files, can go offline
// (state.offline) and can refuse some paths (state.refuse, a regular expression). With state.isolated the
// page is cross-origin isolated, which gives its clock microseconds (for benchmarks).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.pack': 'application/octet-stream', '.png': 'image/png',
                '.txt': 'text/plain', '.json': 'application/json', '.webmanifest': 'application/manifest+json' };

// frosting.3f2a9c01b4d5.wasm: the name changes with the content, so it never needs asking again.
const hashed = /\.[0-9a-f]{12}\.[a-z]+$/;

function encodings(request) {
  const accepted = String(request.headers['accept-encoding'] || '').split(',').map(e => e.trim().split(';')[0]);
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => accepted.includes(name));
}

function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const requests = [];
  const extra = {};
  const state = { offline: false };
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (state.offline) {
      request.socket.destroy();
      return;
    }
    requests.push(name);
    if (state.refuse && state.refuse.test(name)) {
      response.writeHead(503).end();
      return;
    }
    if (extra[name]) {
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(extra[name]);
      return;
    }
    // Only files under the folder, never a way out of it.
    const file = path.resolve(root, '.' + (name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root + path.sep) || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(404).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Vary': 'Accept-Encoding' };
      if (state.isolated) Object.assign(headers, { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' });
      if (hashed.test(file)) {
        headers['Cache-Control'] = 'public, max-age=31536000, immutable';
      } else {
        const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
        Object.assign(headers, { 'Cache-Control': 'no-cache', 'ETag': etag, 'Last-Modified': stat.mtime.toUTCString() });
        if (request.headers['if-none-match'] === etag) {
          response.writeHead(304, headers).end();
          return;
        }
      }
      let body = file, size = stat.size;
      for (const [encoding, suffix] of encodings(request)) {
        try {
          size = fs.statSync(file + suffix).size;
        } catch {
          continue;
        }
        body = file + suffix;
        headers['Content-Encoding'] = encoding;
        break;
      }
      headers['Content-Length'] = size;
      response.writeHead(200, headers);
      if (request.method === 'HEAD') response.end();
      else fs.createReadStream(body).pipe(response);
    });
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}`;
    resolve({ url, requests, extra, state, close: () => server.close() });
  }));
}

module.exports = { serve };

if (require.main === module) {
  const dir = process.argv[2] || 'build/web';
  serve(dir, Number(process.argv[3] || 8080)).then(s => console.log(`Frosting at ${s.url}/ (Ctrl+C stops)`));
}
