// The page's icon, drawn as pixels: a two-layer cake with pink cream and a cherry on the game's pink.
// Everything stays inside the middle 80 %, so the icon also works where the system crops it to a circle.
'use strict';
const zlib = require('zlib');

function crc32(bytes) {
  let c, crc = 0xffffffff;
  for (const b of bytes) {
    c = (crc ^ b) & 0xff;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

function png(size, pixel) {
  const rows = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; ++y)
    for (let x = 0; x < size; ++x) {
      const [r, g, b] = pixel((x + 0.5) / size, (y + 0.5) / size);
      rows.set([r, g, b], y * (size * 3 + 1) + 1 + x * 3);
    }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8-bit RGB
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// u, v in 0..1 from the top left.
function cake(u, v) {
  const inRoundedBox = (x0, y0, x1, y1, r) => {
    const dx = Math.max(x0 + r - u, 0, u - (x1 - r)), dy = Math.max(y0 + r - v, 0, v - (y1 - r));
    return dx * dx + dy * dy <= r * r;
  };
  if ((u - 0.5) ** 2 + (v - 0.27) ** 2 < 0.055 ** 2) return [214, 40, 74];        // cherry
  const drip = 0.02 * Math.cos(u * 40) + 0.015;
  if (inRoundedBox(0.28, 0.31, 0.72, 0.47 + drip, 0.05)) return [255, 246, 250];  // top cream
  if (inRoundedBox(0.28, 0.33, 0.72, 0.54, 0.04)) return [240, 200, 140];         // top sponge
  if (inRoundedBox(0.2, 0.52, 0.8, 0.66 + drip, 0.05)) return [232, 122, 154];    // lower cream
  if (inRoundedBox(0.2, 0.54, 0.8, 0.76, 0.04)) return [240, 200, 140];           // lower sponge
  if (inRoundedBox(0.14, 0.75, 0.86, 0.8, 0.02)) return [255, 255, 255];          // plate
  return [246, 216, 226];
}

const icon = size => png(size, cake);

module.exports = { icon };
