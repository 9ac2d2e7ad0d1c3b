// What the browser tests share: a static server for a folder on 127.0.0.1,
// Debian's Chromium driven headless, and the login form of a locked page.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

// Serves the files below root, nothing outside it; resolves to the server and
// its origin. contentType is one type for every file, or a function of the file.
async function serveFolder(root, contentType = 'text/html') {
  const server = http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = typeof contentType === 'function' ? contentType(file) : contentType;
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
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
export async function openSite(root, contentType) {
  const { server, origin } = await serveFolder(root, contentType);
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
