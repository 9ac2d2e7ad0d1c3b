// Locked pages, opened in Chromium, must work as their originals do: every
// character of a UTF-8 page comes back, also inside scripts, styles, text areas,
// preformatted text and comments, and the page's DOMContentLoaded and load
// handlers run once, whether the password is typed or remembered.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openPage, openSite, submitLogin, waitUnlocked, withContext } from './harness.mjs';

const [lockPagesProgram, installFolder] = process.argv.slice(2);
const template = path.join(installFolder, 'style', 'singleuser', 'classic.htm');
const PASSWORD = 'opensesame';

const utf8Page = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tōkyō € →</title>
<style>#arrow::after { content: "→ 東京"; } /* ∑ ≠ ∅ */</style>
<script>var price = "5 € → 東京"; // comment with “quotes”
document.addEventListener('DOMContentLoaded', function () { document.getElementById('out').textContent = price; });
</script></head>
<body><p id="text" title="€ → 東京">Ünïcödé text: 5 € → 東京 😀 &amp; &#8364; literal</p>
<span id="arrow"></span><p id="out"></p>
<textarea id="area">東京 € — “x”</textarea><pre id="pre">→ ∑ ≤ ≥</pre>
<!-- comment: 東京 € -->
<script>document.write('<p id="written">' + 'écrit → 東京' + '</p>');</script>
</body></html>
`;

const eventsPage = `<!DOCTYPE html>
<html><head><title>Events</title>
<script>
function mark(what) { var m = document.getElementById('marks'); if (m) m.textContent += what + ';'; else (window.early = window.early || []).push(what); }
document.addEventListener('DOMContentLoaded', function () { mark('ready:' + document.readyState); });
window.addEventListener('load', function () { mark('load:' + document.readyState); });
</script></head>
<body><p id="marks"></p></body></html>
`;

const latin1Page = Buffer.from('<html><head><title>caf\xe9</title><script>var s = "d\xe9j\xe0 vu \xa3";</script></head>' +
  '<body><p id="text">na\xefve \xa9 &#8364;</p><script>document.write(\'<p id="out">\' + s + \'</p>\');</script></body></html>',
'latin1');

// A book-like page: its style sheets in order, one for print, an alternate
// theme, and three highlight themes of which its own script switches two off,
// found by their address as such scripts do.
const bookStyles = {
  'css/variables.css': ':root { --fg: rgb(20, 20, 20); }',
  'css/general.css': 'body { color: var(--fg); background: rgb(255, 255, 255); }',
  'highlight.css': 'code { color: rgb(0, 0, 0); background: rgb(246, 247, 246); }',
  'tomorrow-night.css': 'code { color: rgb(197, 200, 198); background: rgb(29, 31, 33); }',
  'ayu-highlight.css': 'code { color: rgb(230, 225, 207); background: rgb(25, 30, 42); }',
  'dark.css': 'body { background: rgb(0, 0, 0); }',
  'print.css': 'body { color: rgb(1, 2, 3); }',
};
const bookPage = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Book</title>
<link rel="stylesheet" href="css/variables.css">
<link rel="stylesheet" href="css/general.css">
<link rel="stylesheet" href="highlight.css">
<link rel="stylesheet" href="tomorrow-night.css">
<link rel="stylesheet" href="ayu-highlight.css">
<link rel="alternate stylesheet" title="Dark" href="dark.css">
<link rel="stylesheet" href="print.css" media="print">
</head>
<body><p>Call <code id="code">render()</code> first.</p>
<script>
document.querySelector('link[href="tomorrow-night.css"]').disabled = true;
document.querySelector('link[href="ayu-highlight.css"]').disabled = true;
</script>
</body></html>
`;

// name -> [bytes, type, settings]
const fixtures = {
  'book.html': [bookPage, 'session', {}],
  'book-onload.html': [bookPage, 'session', { Onload: true }],
  'utf8.html': [utf8Page, 'page', {}],
  'utf8-faster.html': [utf8Page, 'page', { Faster: true, StopLoading: true }],
  'utf8-double.html': [utf8Page, 'page', { DoubleBytes: true }],
  'utf8-session.html': [utf8Page, 'session', {}],
  'utf8-onload.html': [utf8Page, 'session', { Onload: true }],
  'latin1.html': [latin1Page, 'page', {}],
  'events.html': [eventsPage, 'page', {}],
  'events-stop.html': [eventsPage, 'page', { StopLoading: true }],
  'events-session.html': [eventsPage, 'session', {}],
  'events-onload.html': [eventsPage, 'session', { Onload: true }],
};

let root;
let site;

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-fidelity-'));
  for (const folder of ['site', 'orig']) {
    fs.mkdirSync(path.join(root, folder, 'css'), { recursive: true });
    for (const [name, text] of Object.entries(bookStyles)) fs.writeFileSync(path.join(root, folder, name), text);
  }
  const jobs = [];
  for (const [name, [content, type, settings]] of Object.entries(fixtures)) {
    for (const folder of ['site', 'orig']) fs.writeFileSync(path.join(root, folder, name), content);
    jobs.push({ page: path.join(root, 'site', name), password: PASSWORD, mode: 'single', type, template, settings });
  }
  fs.writeFileSync(path.join(root, 'jobs.json'), JSON.stringify(jobs));
  const results = JSON.parse(execFileSync(lockPagesProgram, [path.join(root, 'jobs.json')]).toString());
  for (const result of results) assert.equal(result.written, true, `${result.page}: ${result.messages.join(' | ')}`);
  site = await openSite(root, (file) => (file.endsWith('.css') ? 'text/css' : 'text/html'));
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

// What a visitor of the UTF-8 page sees and what its scripts made.
const utf8View = (page) => page.evaluate(() => {
  const comments = [];
  const walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
  while (walker.nextNode()) comments.push(walker.currentNode.data);
  const byId = (id) => document.getElementById(id);
  return {
    title: document.title,
    text: byId('text').textContent,
    attribute: byId('text').title,
    out: byId('out').textContent,
    content: getComputedStyle(byId('arrow'), '::after').content,
    area: byId('area').value,
    pre: byId('pre').textContent,
    written: byId('written').textContent,
    comments: comments.filter((c) => c.includes('comment:')),
    style: [...document.querySelectorAll('style')].map((e) => e.textContent).filter((t) => t.includes('#arrow')),
  };
});

async function view(context, url, read) {
  const { page } = await openPage(context, site.origin + url);
  const shown = await read(page);
  await page.close();
  return shown;
}

// What an original page shows once it has loaded, in a fresh context.
async function loadedOriginal(name, read) {
  let shown;
  await withContext(site.browser, async (context) => {
    shown = await view(context, `/orig/${name}`, async (page) => {
      await page.waitForFunction(() => document.readyState === 'complete');
      return read(page);
    });
  });
  return shown;
}

async function typed(context, name, read) {
  const { page } = await openPage(context, `${site.origin}/site/${name}`);
  await submitLogin(page, PASSWORD);
  await waitUnlocked(page);
  await page.waitForFunction(() => document.readyState === 'complete');
  return { page, shown: await read(page) };
}

test('a UTF-8 page shows every character as its original does', async () => {
  let original;
  await withContext(site.browser, async (context) => {
    original = await view(context, '/orig/utf8.html', utf8View);
  });
  assert.equal(original.out, '5 € → 東京');
  assert.equal(original.content, '"→ 東京"');
  for (const name of ['utf8.html', 'utf8-faster.html', 'utf8-double.html', 'utf8-session.html']) {
    await withContext(site.browser, async (context) => {
      const { shown } = await typed(context, name, utf8View);
      assert.deepEqual(shown, original, name);
    });
  }
});

test('a UTF-8 page opened from the remembered login shows every character', async () => {
  await withContext(site.browser, async (context) => {
    const original = await view(context, '/orig/utf8.html', utf8View);
    await typed(context, 'utf8-session.html', utf8View);
    for (const name of ['utf8-session.html', 'utf8-onload.html']) {
      const { page } = await openPage(context, `${site.origin}/site/${name}`);
      await waitUnlocked(page);
      await page.waitForFunction(() => document.readyState === 'complete');
      assert.deepEqual({ ...(await utf8View(page)), title: original.title }, original, name);
    }
  });
});

test('an ISO-8859-1 page is carried byte for byte as before', async () => {
  const locked = fs.readFileSync(path.join(root, 'site', 'latin1.html'), 'latin1');
  assert.ok(!locked.includes('decodeURIComponent(escape('), 'no UTF-8 decoding for 8-bit pages');
  assert.ok(fs.readFileSync(path.join(root, 'site', 'utf8.html'), 'latin1').includes('decodeURIComponent(escape('));
  await withContext(site.browser, async (context) => {
    const read = (page) => page.evaluate(() => [document.getElementById('text').textContent, document.getElementById('out').textContent]);
    const original = await view(context, '/orig/latin1.html', read);
    assert.deepEqual(original, ['naïve © €', 'déjà vu £']);
    const { shown } = await typed(context, 'latin1.html', read);
    assert.deepEqual(shown, original);
  });
});

const marks = (page) => page.evaluate(() => [document.getElementById('marks').textContent, window.early || []]);

test('DOMContentLoaded and load handlers run once after a typed password', async () => {
  const original = await loadedOriginal('events.html', marks);
  assert.deepEqual(original, ['ready:interactive;load:complete;', []]);
  for (const name of ['events.html', 'events-stop.html', 'events-session.html', 'events-onload.html']) {
    await withContext(site.browser, async (context) => {
      const { page } = await typed(context, name, marks);
      await page.waitForTimeout(200);
      assert.deepEqual(await marks(page), original, name);
    });
  }
});

test('DOMContentLoaded and load handlers run once after a remembered login', async () => {
  await withContext(site.browser, async (context) => {
    await typed(context, 'events-session.html', marks);
    for (const name of ['events-session.html']) {
      const { page } = await openPage(context, `${site.origin}/site/${name}`);
      await waitUnlocked(page);
      await page.waitForFunction(() => document.readyState === 'complete');
      await page.waitForTimeout(200);
      assert.deepEqual(await marks(page), ['ready:interactive;load:complete;', []], name);
    }
  });
});

// The style sheets a page has, in order, with what is switched off, and the
// colours its code ends up in.
const styleView = (page) => page.evaluate(() => {
  const code = getComputedStyle(document.getElementById('code'));
  const body = getComputedStyle(document.body);
  return {
    sheets: [...document.styleSheets].map((sheet) => [sheet.href && new URL(sheet.href).pathname.replace(/^.*\/(orig|site)\//, ''),
      sheet.media.mediaText, sheet.disabled]),
    links: document.querySelectorAll('link[rel~=stylesheet]').length,
    code: [code.color, code.backgroundColor],
    body: [body.color, body.backgroundColor],
  };
});

test('a page opened by a typed or a remembered login has the original style sheets, once each, in order', async () => {
  const original = await loadedOriginal('book.html', styleView);
  // Seven links; the two switched off have no style sheet.
  assert.equal(original.links, 7);
  assert.equal(original.sheets.length, 5);
  assert.deepEqual(original.code, ['rgb(0, 0, 0)', 'rgb(246, 247, 246)']);
  for (const name of ['book.html', 'book-onload.html']) {
    await withContext(site.browser, async (context) => {
      const { page } = await typed(context, name, styleView);
      assert.deepEqual(await styleView(page), original, `${name}, typed`);
      for (const again of ['book.html', 'book-onload.html']) {
        const { page: remembered } = await openPage(context, `${site.origin}/site/${again}`);
        await waitUnlocked(remembered);
        await remembered.waitForFunction(() => document.readyState === 'complete' && document.getElementById('code'));
        assert.deepEqual(await styleView(remembered), original, `${again}, remembered after ${name}`);
        await remembered.close();
      }
    });
  }
});
