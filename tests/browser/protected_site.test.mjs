// A whole site locked with --strong --output: every file that is not a page is
// encrypted in the deploy folder, and after one login the site's service worker
// serves pages and files to Chromium as they are (images, style sheets with a
// background and a web font, a script's fetch of JSON data, a PDF, a second
// page). Files fetched from the server directly show nothing of the originals.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loginFormShown, openPage, openSite, png, submitLogin, withContext } from './harness.mjs';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');
const PASSWORD = 'site pass 1';
const EXTRA = 'second pass 2';

const fontFile = ['/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
  '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf'].find((f) => fs.existsSync(f));

const appScript = 'fetch("data/report.json").then(r => r.json()).then(d => { document.getElementById("data").textContent = d.secret; });\n';
// The page checks its script's integrity against the original's hash.
const appIntegrity = `sha256-${crypto.createHash('sha256').update(appScript).digest('base64')}`;
const pdf = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n', 'latin1');
const sourceFiles = {
  'index.html': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Home</title>' +
    `<link rel="stylesheet" href="css/site.css"><script src="js/app.js" integrity="${appIntegrity}" defer></script>` +
    '</head><body>' +
    '<img id="photo" src="img/photo.png" alt="photo"><p class="f" id="font">Font text</p>' +
    '<p id="data">waiting</p><a id="pdf" href="docs/report.pdf">Report</a> ' +
    '<a id="next" href="about/second.html">Second</a><p id="last">Last paragraph</p></body></html>',
  'about/second.html': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Second</title></head>' +
    '<body><p id="last">Second page text</p><img id="logo" src="../img/logo.png" alt="logo"></body></html>',
  'css/site.css': 'body { background-image: url("../img/bg.png"); }\n' +
    '@font-face { font-family: "SiteFont"; src: url("../fonts/site.ttf"); }\n.f { font-family: "SiteFont"; }\n',
  'js/app.js': appScript,
  'data/report.json': '{"secret": "json-secret-42"}',
  'img/photo.png': png(3, 2, [200, 10, 10]),
  'img/bg.png': png(2, 2, [10, 200, 10]),
  'img/logo.png': png(4, 4, [10, 10, 200]),
  'fonts/site.ttf': fontFile ? fs.readFileSync(fontFile) : Buffer.alloc(0),
  'docs/report.pdf': pdf,
  'robots.txt': 'User-agent: *\nDisallow: /\n',
  '.htaccess': 'Options -Indexes\n',
};

const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.json': 'application/json',
  '.png': 'image/png', '.ttf': 'font/ttf', '.pdf': 'application/pdf', '.txt': 'text/plain' };

let scratch;
let output;
let usersOutput;
let site;
let base;

function lock(args, extraEnv = {}) {
  return spawnSync(cli, ['lock', ...args], {
    env: { ...process.env, SITE_PASSWORD: PASSWORD, XDG_CONFIG_HOME: path.join(scratch, 'config'), ...extraEnv },
    encoding: 'utf8',
  });
}

before(async () => {
  assert.ok(fontFile, 'a TrueType font of the system for the web font');
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-site-'));
  const source = path.join(scratch, 'source');
  output = path.join(scratch, 'deploy');
  for (const [name, bytes] of Object.entries(sourceFiles)) {
    fs.mkdirSync(path.dirname(path.join(source, name)), { recursive: true });
    fs.writeFileSync(path.join(source, name), bytes);
  }
  const options = path.join(scratch, 'options.ini');
  fs.writeFileSync(options, `[SELVANE]\r\nStrongIterations=100000\r\nMorePasswords=1\r\nMorePasswords_0=${EXTRA}\r\n` +
    'MorePasswordsDes_0=second\r\nProtectionType=1\r\n');
  const run = lock(['--options', options, '--strong', '--password-env', 'SITE_PASSWORD', '--output', output,
    '--public', 'robots.txt', source]);
  assert.equal(run.status, 0, run.stderr + run.stdout);
  // The same site for a user list.
  const users = path.join(scratch, 'users.csv');
  fs.writeFileSync(users, 'user,password\r\nann,ann pw 1\r\nben,ben pw 2\r\n');
  usersOutput = path.join(scratch, 'deploy-users');
  const usersRun = lock(['--options', options, '--strong', '--users', users, '--output', usersOutput, source]);
  assert.equal(usersRun.status, 0, usersRun.stderr + usersRun.stdout);
  site = await openSite(scratch, (file) => types[path.extname(file)] ?? 'application/octet-stream');
  base = `${site.origin}/deploy`;
});

after(async () => {
  await site?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test('the deploy folder holds no file of the site in clear but the public ones', () => {
  for (const [name, bytes] of Object.entries(sourceFiles)) {
    const written = fs.readFileSync(path.join(output, name));
    if (name === 'robots.txt' || name === '.htaccess') {
      assert.deepEqual(written, Buffer.from(bytes), name);
      continue;
    }
    assert.ok(!written.equals(Buffer.from(bytes)), name);
    if (name.endsWith('.html')) continue;
    assert.ok(written.subarray(0, 15).toString('latin1') === 'selvane-file-2\n', name);
    assert.ok(!written.includes(Buffer.from(bytes).subarray(0, 16)), `${name} shows its first bytes`);
  }
  assert.ok(fs.existsSync(path.join(output, 'selvane-site-worker.js')));
});

test('before a login the server hands out nothing of the originals', async () => {
  await withContext(site.browser, async (context) => {
    const { page } = await openPage(context, `${base}/index.html`);
    assert.ok(await loginFormShown(page));
    const fetched = await page.evaluate(async (names) => {
      const out = {};
      for (const name of names) {
        const bytes = new Uint8Array(await (await fetch(name)).arrayBuffer());
        out[name] = Array.from(bytes.subarray(0, 8));
      }
      out.json = await (await fetch('data/report.json')).text();
      return out;
    }, ['img/photo.png', 'docs/report.pdf']);
    assert.notDeepEqual(fetched['img/photo.png'], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.ok(!Buffer.from(fetched['docs/report.pdf']).toString('latin1').startsWith('%PDF'));
    assert.ok(!fetched.json.includes('json-secret-42'));
  });
});

// Logs in on the index page and waits until the worker serves the original.
async function logIn(context, password, user, folder = base) {
  const { page, dialogs } = await openPage(context, `${folder}/index.html`);
  await submitLogin(page, password, user);
  await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Last paragraph');
  assert.deepEqual(dialogs, []);
  return page;
}

test('one login opens every file and page of the site, served as they are', async () => {
  await withContext(site.browser, async (context) => {
    const page = await logIn(context, PASSWORD);
    // Served by the worker: the page was parsed from its own bytes.
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
    await page.waitForFunction(() => document.getElementById('data').textContent === 'json-secret-42');
    await page.waitForFunction(() => document.getElementById('photo').complete);
    assert.equal(await page.evaluate(() => document.getElementById('photo').naturalWidth), 3);
    const background = await page.evaluate(async () => {
      const url = getComputedStyle(document.body).backgroundImage.replace(/^url\("?|"?\)$/g, '');
      const image = new Image();
      image.src = url;
      await image.decode();
      return image.naturalWidth;
    });
    assert.equal(background, 2);
    assert.ok(await page.evaluate(async () => {
      await document.fonts.load('16px SiteFont');
      return document.fonts.check('16px SiteFont') &&
        [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'SiteFont' && f.status === 'loaded');
    }));
    const pdfHash = await page.evaluate(async () => {
      const bytes = await (await fetch(document.getElementById('pdf').href)).arrayBuffer();
      return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
    });
    assert.deepEqual(Buffer.from(pdfHash), crypto.createHash('sha256').update(pdf).digest());
    const robots = await page.evaluate(async () => (await fetch('robots.txt')).text());
    assert.equal(robots, sourceFiles['robots.txt']);

    // The second page opens without asking, and its image from another folder.
    await page.click('#next');
    await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Second page text');
    assert.equal(await loginFormShown(page), false);
    await page.waitForFunction(() => document.getElementById('logo').complete);
    assert.equal(await page.evaluate(() => document.getElementById('logo').naturalWidth), 4);
    await page.goBack();
    await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Last paragraph');
  });
});

test('a new browser context asks again, and so does the site after logout', async () => {
  await withContext(site.browser, async (context) => {
    const first = await logIn(context, EXTRA);
    await first.goto(`${base}/about/second.html?qvlogout`);
    await first.waitForFunction(() => !!document.forms.htform);
    assert.ok(await loginFormShown(first));
    await first.goto(`${base}/about/second.html`);
    assert.ok(await loginFormShown(first));
    const json = await first.evaluate(async () => (await fetch('../data/report.json')).text());
    assert.ok(!json.includes('json-secret-42'));
  });
  await withContext(site.browser, async (context) => {
    const { page } = await openPage(context, `${base}/about/second.html`);
    assert.ok(await loginFormShown(page));
  });
});

test('users of a user list open the same files, in the browser and for verify', async () => {
  await withContext(site.browser, async (context) => {
    const page = await logIn(context, 'ben pw 2', 'ben', `${site.origin}/deploy-users`);
    await page.waitForFunction(() => document.getElementById('data').textContent === 'json-secret-42');
    assert.equal(await page.evaluate(() => document.getElementById('photo').naturalWidth), 3);
  });
  for (const [user, password] of [['ann', 'ann pw 1'], ['ben', 'ben pw 2']]) {
    const verify = spawnSync(cli, ['verify', '--password-env', 'PW', '--user', user, usersOutput],
      { env: { ...process.env, PW: password }, encoding: 'utf8' });
    assert.equal(verify.status, 0, verify.stderr + verify.stdout);
    assert.match(verify.stdout, /opens: .*report\.json/);
    assert.match(verify.stdout, /opens: .*photo\.png/);
  }
  const wrong = spawnSync(cli, ['verify', '--password-env', 'PW', '--user', 'ann', usersOutput],
    { env: { ...process.env, PW: 'ben pw 2' }, encoding: 'utf8' });
  assert.equal(wrong.status, 1);
});
