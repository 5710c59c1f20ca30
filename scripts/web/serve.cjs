// A static server for the browser build on 127.0.0.1: `node scripts/web/serve.cjs build/web [port]`.
// The tests use it too: it remembers the paths asked for and can serve a few extra files.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain' };

function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const requests = [];
  const extra = {};
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    requests.push(name);
    if (extra[name]) {
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(extra[name]);
      return;
    }
    // Only files under the folder, never a way out of it.
    const file = path.resolve(root, '.' + (name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root + path.sep) || request.method !== 'GET') {
      response.writeHead(404).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                                'Content-Length': stat.size, 'Cache-Control': 'no-cache' });
      fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}`;
    resolve({ url, requests, extra, close: () => server.close() });
  }));
}

module.exports = { serve };

if (require.main === module) {
  const dir = process.argv[2] || 'build/web';
  serve(dir, Number(process.argv[3] || 8080)).then(s => console.log(`Frosting at ${s.url}/ (Ctrl+C stops)`));
}
