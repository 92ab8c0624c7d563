'use strict';

// Makes the stand-in game covers: one 600 x 400 PNG per game of data/games.json, a vertical
// gradient in a colour taken from the game's name. Run again after adding a game:
//   node tools/make-covers.js
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const WIDTH = 600;
const HEIGHT = 400;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function hueOf(name) {
  let h = 0;
  for (const ch of name) h = (h * 31 + ch.codePointAt(0)) % 360;
  return h;
}

function rgb(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = (n) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

function png(name) {
  const hue = hueOf(name);
  const rows = [];
  for (let y = 0; y < HEIGHT; y += 1) {
    const [r, g, b] = rgb(hue, 0.65, 0.55 - 0.35 * (y / HEIGHT));
    const row = Buffer.alloc(1 + WIDTH * 3);
    for (let x = 0; x < WIDTH; x += 1) row.set([r, g, b], 1 + x * 3);
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(WIDTH, 0);
  header.writeUInt32BE(HEIGHT, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

const slug = (name) => name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

const root = path.join(__dirname, '..', 'data');
const games = JSON.parse(fs.readFileSync(path.join(root, 'games.json'), 'utf8'));
fs.mkdirSync(path.join(root, 'covers'), { recursive: true });
for (const game of games) fs.writeFileSync(path.join(root, 'covers', `${slug(game.name)}.png`), png(game.name));
console.log(`make-covers: ${games.length} covers in data/covers`);

module.exports = { slug };
