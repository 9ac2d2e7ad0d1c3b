// A protected site (--strong --output) visited as a visitor lives in it, in
// Chromium: the site's worker stopped through the DevTools protocol (as
// Chromium does after 30 s without requests) gets its keys back from the open
// pages; Page, Session and Cookie mean what they say across pages and tabs;
// logout holds in every tab; downloads, the server's headers and charset,
// .xhtml, <object> files and #fragments come out as on the plain site; a
// protected file's address leads to the login and back; a browser that
// refuses service workers is told why.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { loginFormShown, openPage, openSite, png, submitLogin, withContext } from './harness.mjs';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');
const PASSWORD = 'visit pass 3';

// The smallest ZIP: an empty archive's end record.
const zip = Buffer.concat([Buffer.from('504b0506', 'hex'), Buffer.alloc(18)]);
const pdf = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n', 'latin1');
const utf8Text = 'Gr\u00fc\u00dfe aus \u6771\u4eac';
const filler = '<p>' + 'Text of the page. '.repeat(40) + '</p>';
const sourceFiles = {
  'index.html': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Home</title></head><body>' +
    '<a id="next" href="second.html">Second</a> <a id="zip" href="files/archive.zip" download>ZIP</a> ' +
    '<a id="pdf" href="docs/report.pdf" download="report-copy.pdf">PDF</a>' +
    '<object id="diagram" data="img/diagram.svg" type="image/svg+xml" width="120" height="40"></object>' +
    '<p id="last">Last paragraph</p>' + filler.repeat(8) +
    '<img id="lazy" loading="lazy" src="img/lazy.png" alt="lazy"></body></html>',
  'second.html': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Second</title></head><body>' +
    '<p id="last">Second page</p>' + filler.repeat(8) + '<h2 id="section">Section</h2>' + filler.repeat(8) +
    '</body></html>',
  'data/figures.json': '{"figures": [1, 2, 3]}',
  'img/lazy.png': png(5, 3, [200, 10, 10]),
  'img/new.png': png(7, 2, [10, 200, 10]),
  'img/diagram.svg': '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40">' +
    '<text id="label" x="4" y="20">diagram text</text></svg>',
  'files/archive.zip': zip,
  'docs/report.pdf': pdf,
  'text/notes.txt': utf8Text,
  'text/notes.log': utf8Text,
  'book/chapter.xhtml': '<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">' +
    '<head><title>Chapter</title></head><body><p id="chapter">XHTML chapter</p></body></html>',
};

// What the server says of each file, as a configured web server would.
const types = { '.html': 'text/html', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.zip': 'application/zip', '.pdf': 'application/pdf', '.txt': 'text/plain; charset=utf-8',
  '.log': 'text/plain; charset=utf-8', '.js': 'text/javascript' };
const CSP = "default-src 'self' blob: data:; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";
const pageHeaders = { 'X-Frame-Options': 'DENY', 'Content-Security-Policy': CSP, 'Referrer-Policy': 'no-referrer' };

let scratch;
let site;
const folders = {};

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-visit-'));
  const source = path.join(scratch, 'source');
  for (const [name, bytes] of Object.entries(sourceFiles)) {
    fs.mkdirSync(path.dirname(path.join(source, name)), { recursive: true });
    fs.writeFileSync(path.join(source, name), bytes);
  }
  for (const [type, index] of [['page', 0], ['session', 1], ['cookie', 2]]) {
    const options = path.join(scratch, `${type}.ini`);
    fs.writeFileSync(options, `[SELVANE]\r\nStrongIterations=100000\r\nProtectionType=${index}\r\nCookieDays=2\r\n`);
    const run = spawnSync(cli, ['lock', '--options', options, '--strong', '--password-env', 'PW',
      '--output', path.join(scratch, type), source],
    { env: { ...process.env, PW: PASSWORD, XDG_CONFIG_HOME: path.join(scratch, 'config') }, encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr + run.stdout);
  }
  site = await openSite(scratch, (file) => types[path.extname(file)] ?? 'application/octet-stream',
    (file) => (file.endsWith('.html') ? pageHeaders : {}));
  for (const type of ['page', 'session', 'cookie']) folders[type] = `${site.origin}/${type}`;
});

after(async () => {
  await site?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

async function logIn(context, address) {
  const { page, dialogs } = await openPage(context, address);
  await page.waitForFunction(() => !!document.forms.htform && document.forms.htform.offsetParent !== null);
  await submitLogin(page, PASSWORD);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller && !document.forms.htform &&
    !!document.getElementById('last'));
  assert.deepEqual(dialogs, []);
  return page;
}

// Stops every service worker of the browser through the DevTools protocol and
// waits until the site's worker has stopped.
async function stopWorkers(page) {
  const cdp = await page.context().newCDPSession(page);
  const stopped = new Promise((resolve) => {
    cdp.on('ServiceWorker.workerVersionUpdated', ({ versions }) => {
      if (versions.some((v) => v.runningStatus === 'stopped')) resolve();
    });
  });
  await cdp.send('ServiceWorker.enable');
  await cdp.send('ServiceWorker.stopAllWorkers');
  await stopped;
  await cdp.detach();
}

// What the open page gets after the worker stopped: its lazy image scrolled
// into view, its data, a new image.
async function pageStillWorks(page) {
  const seen = await page.evaluate(async () => {
    const lazy = document.getElementById('lazy');
    lazy.scrollIntoView();
    await new Promise((resolve) => {
      const check = () => (lazy.complete ? resolve() : setTimeout(check, 50));
      check();
    });
    const json = await (await fetch('data/figures.json')).text();
    const image = new Image();
    image.src = 'img/new.png';
    let decoded = 0;
    try {
      await image.decode();
      decoded = image.naturalWidth;
    } catch (e) { decoded = -1; }
    return { lazy: lazy.naturalWidth, json, decoded };
  });
  assert.deepEqual(seen, { lazy: 5, json: sourceFiles['data/figures.json'], decoded: 7 });
}

async function nextPageAsks(page) {
  await page.click('#next');
  await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Second page' ||
    (!!document.forms.htform && document.forms.htform.offsetParent !== null));
  return loginFormShown(page);
}

for (const [type, asksAgain] of [['page', true], ['session', false], ['cookie', false]]) {
  test(`${type}: the open page keeps working after the worker stopped; the next page ${asksAgain ? 'asks' : 'opens'}`,
    async () => {
      await withContext(site.browser, async (context) => {
        const page = await logIn(context, `${folders[type]}/index.html`);
        await stopWorkers(page);
        await pageStillWorks(page);
        assert.equal(await nextPageAsks(page), asksAgain);
        // A new tab: Page asks whatever the worker holds, the others open.
        const { page: tab } = await openPage(context, `${folders[type]}/second.html`);
        await tab.waitForFunction(() => !!document.getElementById('last') || !!document.forms.htform);
        assert.equal(await loginFormShown(tab), asksAgain);
      });
    });
}

test('session: a second tab follows the login after the worker stopped, and logout in one tab holds in both', async () => {
  await withContext(site.browser, async (context) => {
    const first = await logIn(context, `${folders.session}/index.html`);
    await stopWorkers(first);
    const { page: second } = await openPage(context, `${folders.session}/second.html`);
    await second.waitForFunction(() => document.getElementById('last')?.textContent === 'Second page');
    await second.goto(`${folders.session}/second.html?qvlogout`);
    await second.waitForFunction(() => !!document.forms.htform);
    assert.ok(await nextPageAsks(first), 'the first tab asks after the logout');
    await second.goto(`${folders.session}/index.html`);
    assert.ok(await loginFormShown(second));
    // A stopped worker asks the pages again: none hands a key back.
    await stopWorkers(second);
    await second.goto(`${folders.session}/second.html`);
    assert.ok(await loginFormShown(second));
    const json = await second.evaluate(async () => (await fetch('data/figures.json')).text());
    assert.ok(json.startsWith('selvane-file-2\n'));
  });
});

test('cookie: a new tab after the worker stopped opens with the key the browser keeps',
  async () => {
    await withContext(site.browser, async (context) => {
      const first = await logIn(context, `${folders.cookie}/index.html`);
      await first.close();
      const { page } = await openPage(context, `${folders.cookie}/second.html`);
      await stopWorkers(page);
      await page.goto(`${folders.cookie}/index.html`);
      await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Last paragraph');
      assert.equal(await loginFormShown(page), false);
    });
  });

test('downloads save the originals under their names', async () => {
  await withContext(site.browser, async (context) => {
    const page = await logIn(context, `${folders.session}/index.html`);
    for (const [link, name, bytes] of [['#zip', 'archive.zip', zip], ['#pdf', 'report-copy.pdf', pdf]]) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(link)]);
      assert.equal(download.suggestedFilename(), name);
      assert.deepEqual(fs.readFileSync(await download.path()), bytes, name);
    }
  });
});

test("the server's headers and charset reach the page; .xhtml renders; <object> shows its file", async () => {
  await withContext(site.browser, async (context) => {
    const page = await logIn(context, `${folders.session}/index.html`);
    const response = await page.goto(`${folders.session}/index.html`);
    assert.ok(response.fromServiceWorker());
    assert.equal(response.headers()['x-frame-options'], 'DENY');
    assert.equal(response.headers()['referrer-policy'], 'no-referrer');
    await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Last paragraph');
    // The policy holds: an image from elsewhere is refused.
    const refused = await page.evaluate(() => new Promise((resolve) => {
      document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective));
      const image = new Image();
      image.src = 'http://localhost:9/x.png';
      setTimeout(() => resolve('none'), 3000);
    }));
    assert.equal(refused, 'img-src');
    // The diagram of the <object>, opened through the worker.
    await page.waitForFunction(() => {
      const doc = document.getElementById('diagram').contentDocument;
      return !!doc && doc.getElementById('label')?.textContent === 'diagram text';
    });

    for (const name of ['text/notes.txt', 'text/notes.log']) {
      const answer = await page.goto(`${folders.session}/${name}`);
      assert.equal(answer.headers()['content-type'], 'text/plain; charset=utf-8', name);
      assert.equal(await page.evaluate(() => document.body.innerText.trim()), utf8Text, name);
    }
    await page.goto(`${folders.session}/book/chapter.xhtml`);
    assert.equal(await page.evaluate(() => document.contentType), 'application/xhtml+xml');
    assert.equal(await page.evaluate(() => document.getElementById('chapter')?.textContent), 'XHTML chapter');
  });
});

test("a section's address opened first lands at the section after the login", async () => {
  await withContext(site.browser, async (context) => {
    const { page } = await openPage(context, `${folders.session}/second.html#section`);
    await submitLogin(page, PASSWORD);
    await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Second page');
    await page.waitForFunction(() => window.scrollY > 0 &&
      Math.abs(document.getElementById('section').getBoundingClientRect().top) < 2);
    assert.ok(page.url().endsWith('second.html#section'));
  });
});

test("after logout a protected file's address leads to the login, and the login to the file", async () => {
  await withContext(site.browser, async (context) => {
    const page = await logIn(context, `${folders.session}/index.html`);
    await page.goto(`${folders.session}/index.html?qvlogout`);
    await page.waitForFunction(() => !!document.forms.htform);
    await page.goto(`${folders.session}/docs/report.pdf`);
    await page.waitForFunction(() => !!document.forms.htform && document.forms.htform.offsetParent !== null);
    assert.ok(page.url().startsWith(`${folders.session}/index.html`));
    assert.ok(!page.url().includes('qvnext'), 'the address bar shows the login page');
    const opened = page.waitForResponse((r) => r.url() === `${folders.session}/docs/report.pdf` && r.fromServiceWorker());
    await submitLogin(page, PASSWORD);
    const response = await opened;
    assert.equal(response.headers()['content-type'], 'application/pdf');
    await page.waitForURL(`${folders.session}/docs/report.pdf`);
    const bytes = await page.evaluate(async () => Array.from(new Uint8Array(await (await fetch(location.href)).arrayBuffer())));
    assert.deepEqual(Buffer.from(bytes), pdf);
  });
});

test('a browser that refuses service workers is told on the login page why the files stay closed', async () => {
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  fs.mkdirSync(path.join(profile, 'Default'));
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = await context.newPage();
    await page.goto(`${folders.session}/index.html`);
    await page.waitForFunction(() => !!document.getElementById('qvworkernote'));
    assert.match(await page.evaluate(() => document.getElementById('qvworkernote').textContent),
      /need service workers, which this browser refuses/);
  } finally {
    await context.close();
  }
});
