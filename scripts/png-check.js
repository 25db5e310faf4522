// Tells whether a PNG shows something: exits 1 when the picture is blank,
// that is when a single colour covers (almost) all of it.
// Usage: node scripts/png-check.js FILE.png
"use strict";
const fs = require("fs");
const zlib = require("zlib");

function decode(file) {
  const data = fs.readFileSync(file);
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG file");
  let offset = 8;
  let header = null;
  const parts = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString("latin1", offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colour: body[9],
        interlace: body[12],
      };
    } else if (type === "IDAT") {
      parts.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  if (!header) throw new Error("no IHDR chunk");
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[header.colour];
  if (header.depth !== 8 || !channels || header.interlace !== 0) {
    throw new Error("unsupported PNG layout (need 8-bit, non-interlaced, no palette)");
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = header.width * channels;
  const pixels = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[x - channels] : 0;
      const b = prev[x];
      const c = x >= channels ? prev[x - channels] : 0;
      let v;
      switch (filter) {
        case 0: v = 0; break;
        case 1: v = a; break;
        case 2: v = b; break;
        case 3: v = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c;
          const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error("bad filter type " + filter);
      }
      out[x] = (line[x] + v) & 0xff;
    }
  }
  return { ...header, channels, pixels };
}

const file = process.argv[2];
try {
  const image = decode(file);
  const counts = new Map();
  const total = image.width * image.height;
  for (let i = 0; i < image.pixels.length; i += image.channels) {
    const key = image.pixels.subarray(i, i + image.channels).toString("hex");
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const top = Math.max(...counts.values());
  const share = top / total;
  console.log(`${file}: ${image.width}x${image.height}, ${counts.size} colours, ` +
              `commonest covers ${(share * 100).toFixed(1)}%`);
  if (counts.size < 16 || share > 0.97) {
    console.error(`${file}: the page rendered blank`);
    process.exit(1);
  }
} catch (error) {
  console.error(`${file}: ${error.message}`);
  process.exit(1);
}
