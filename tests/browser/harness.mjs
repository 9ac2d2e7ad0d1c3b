// What the browser tests share: a static server for a folder on 127.0.0.1,
// Debian's Chromium driven headless, and the login form of a locked page.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

// Serves the files below root, nothing outside it; resolves to the server and
// its origin. contentType is one type for every file, or a function of the
// file; headersFor(file) gives more headers of a file's answer.
async function serveFolder(root, contentType = 'text/html', headersFor = () => ({})) {
  const server = http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = typeof contentType === 'function' ? contentType(file) : contentType;
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store', ...headersFor(file) });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A folder served and Chromium started, for a test file's before(); close() is
// for its after().
export async function openSite(root, contentType, headersFor) {
  const { server, origin } = await serveFolder(root, contentType, headersFor);
  const browser = await launchChromium().catch((error) => {
    server.close();
    throw error;
  });
  return {
    origin,
    browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// Runs fn in a fresh context (no cookies, no session storage) and closes it.
export async function withContext(browser, fn) {
  const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
  try {
    await fn(context);
  } finally {
    await context.close();
  }
}

// Opens an address in a new tab; every alert is accepted and its text kept.
export async function openPage(context, address) {
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.accept();
  });
  await page.goto(address);
  return { page, dialogs };
}

export const loginFormShown = (page) => page.evaluate(() => {
  const form = document.forms.htform;
  return !!form && form.offsetParent !== null;
});

export async function submitLogin(page, password, user) {
  if (user !== undefined) await page.fill('input[name=qvusr]', user);
  await page.fill('input[name=qvpwd]', password);
  await page.click('button[type=submit]');
}

// Waits until neither the login form nor the hint of a locked page shows.
export async function waitUnlocked(page) {
  await page.waitForFunction(() => {
    const form = document.forms.htform;
    const hint = document.getElementById('hthint');
    return !!document.body && (!form || form.offsetParent === null) && (!hint || hint.offsetParent === null);
  });
}

export const rendered = (page) => page.evaluate(
  () => ({ title: document.title, text: document.body ? document.body.innerText.trim() : '' }));

// A real PNG of w x h pixels, so the browser decodes it.
export function png(w, h, rgb) {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = [];
  for (let y = 0; y < h; y++) rows.push(Buffer.from([0, ...Array(w).fill(rgb).flat()]));
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

