// Passwords and user names whose case is ignored, typed into the login forms of
// compatible and strong HTML and PHP pages locked by selvane-cli, in Chromium
// against PHP's built-in server: every form a person would type opens every
// kind of page, the forms the browser folds differently open none, and
// `selvane-cli verify` agrees with the browser on each of them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchChromium, submitLogin, withContext } from '../browser/harness.mjs';
import { startPhpServer } from './php_server.mjs';

const cli = path.join(process.env.SELVANE_BIN_DIR, 'selvane-cli');
const root = process.env.PAGES_DIR;

// secret: what the page is locked with; forms: what opens when case is
// ignored; never: what looks alike but opens in no mode. Text is never
// normalised: the decomposed "é" is two characters everywhere.
const rows = [
  { secret: 'ΟΔΟΣ', forms: ['ΟΔΟΣ', 'οδος', 'Οδος'], never: ['οδοσ'] },
  { secret: 'JÜRGEN', forms: ['JÜRGEN', 'jürgen', 'Jürgen'], never: ['jurgen'] },
  { secret: 'İstanbul', forms: ['İstanbul', 'İSTANBUL', 'i\u0307stanbul'], never: ['istanbul'] },
  { secret: 'Straße', forms: ['Straße', 'STRAẞE', 'straße'], never: ['strasse'] },
  { secret: 'Cafe\u0301', forms: ['Cafe\u0301', 'CAFE\u0301', 'cafe\u0301'], never: ['Café'] },
  { secret: '🔑Schlüssel', forms: ['🔑Schlüssel', '🔑SCHLÜSSEL'], never: ['Schlüssel'] },
];
const userPassword = 'Pw-1';

let php;
let browser;
const sites = [];

// Runs the jobs a few at a time: each is a process of its own.
async function inPool(items, size, work) {
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(size, items.length) }, async () => {
    while (next < items.length) await work(items[next++]);
  }));
}

function run(args) {
  return new Promise((resolve) => {
    const child = spawn(cli, args);
    let text = '';
    child.stdout.on('data', (d) => { text += d; });
    child.stderr.on('data', (d) => { text += d; });
    child.on('close', (status) => resolve({ status, text }));
  });
}

// One folder locked with an HTML and a PHP page: single password or a user
// list, compatible or strong, case ignored or not.
async function lockSite(row, index, { users, strong, fold }) {
  const name = `r${index}-${users ? 'user' : 'pass'}-${strong ? 'strong' : 'compat'}-${fold ? 'fold' : 'case'}`;
  const dir = path.join(root, name);
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'page.html'), '<html><head><title>T</title></head><body><p>HTML-OPEN</p></body></html>\r\n');
  fs.writeFileSync(path.join(dir, 'page.php'), "<?php\necho 'PHP-OPEN';\n");
  const options = path.join(root, `${name}.ini`);
  fs.writeFileSync(options, `[SELVANE]\r\nPassCase=${fold && !users ? 1 : 0}\r\nUserCase=${fold && users ? 1 : 0}\r\n` +
    'StrongIterations=100000\r\n');
  const args = ['lock', '--options', options, ...(strong ? ['--strong'] : [])];
  if (users) {
    fs.writeFileSync(path.join(root, `${name}.csv`), `"${row.secret}","${userPassword}"\r\n`, 'utf8');
    args.push('--users', path.join(root, `${name}.csv`));
  } else {
    fs.writeFileSync(path.join(root, `${name}.txt`), `${row.secret}\n`, 'utf8');
    args.push('--password-file', path.join(root, `${name}.txt`));
  }
  const done = await run([...args, dir]);
  assert.equal(done.status, 0, done.text);
  // What is typed and whether it opens.
  const tries = fold ? [...row.forms.map((t) => [t, true]), ...row.never.map((t) => [t, false])]
    : [[row.secret, true], [row.forms[1], false]];
  sites.push({ name, users, tries });
}

before(async () => {
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(root, { recursive: true });
  // Case ignored: every row. Case kept: the first two rows show that a case
  // variant opens nothing.
  const jobs = [];
  rows.forEach((row, i) => {
    for (const users of [false, true]) {
      for (const strong of [false, true]) {
        for (const fold of i < 2 ? [false, true] : [true]) jobs.push([row, i, { users, strong, fold }]);
      }
    }
  });
  await inPool(jobs, 3, (job) => lockSite(...job));
  sites.sort((a, b) => a.name.localeCompare(b.name));
  // Several logins are checked at once, each a bcrypt run of the default cost;
  // the browser keeps a connection open to a worker for a while after each.
  process.env.PHP_CLI_SERVER_WORKERS = '16';
  php = await startPhpServer(root);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  php?.stop();
  assert.doesNotMatch(php?.log() ?? '', /PHP (Warning|Notice|Deprecated|Fatal)/);
});

// The credential of one try: the typed text is the user name on user-list sites.
const login = (site, typed) => (site.users ? [userPassword, typed] : [typed, undefined]);

// A right password ends at the page's text; a wrong one at an alert, or shows
// nothing within the time a right one takes.
async function opensHtml(site, typed) {
  let opened = false;
  await withContext(browser, async (context) => {
    const page = await context.newPage();
    await page.goto(`${php.base}/${site.name}/page.html`);
    const refused = new Promise((resolve) => {
      page.on('dialog', (dialog) => {
        dialog.accept().catch(() => {});
        resolve(false);
      });
    });
    await submitLogin(page, ...login(site, typed));
    const shown = page.waitForFunction(() => document.body && document.body.innerText.includes('HTML-OPEN'),
      null, { timeout: 8000 }).then(() => true, () => false);
    opened = await Promise.race([shown, refused]);
  });
  return opened;
}

async function opensPhp(site, typed) {
  let opened = false;
  await withContext(browser, async (context) => {
    const page = await context.newPage();
    await page.goto(`${php.base}/${site.name}/page.php`);
    await Promise.all([page.waitForNavigation({ timeout: 120000 }), submitLogin(page, ...login(site, typed))]);
    opened = (await page.content()).includes('PHP-OPEN');
  });
  return opened;
}

// verify's verdict on both pages: null when they disagree with each other.
async function verifies(site, typed, n) {
  const [password, user] = login(site, typed);
  const file = path.join(root, `typed-${site.name}-${n}.txt`);
  fs.writeFileSync(file, `${password}\n`, 'utf8');
  const checked = await run(['verify', '--password-file', file, ...(user === undefined ? [] : ['--user', user]),
    path.join(root, site.name, 'page.html'), path.join(root, site.name, 'page.php')]);
  const opens = (checked.text.match(/^opens: /gm) ?? []).length;
  if (opens === 2) return true;
  return opens === 0 ? false : null;
}

test('each typed form opens the HTML and PHP pages exactly when it should, and verify agrees', async () => {
  const failures = [];
  await inPool(sites, 4, async (site) => {
    for (const [n, [typed, expected]] of site.tries.entries()) {
      const [html, server, verdict] = await Promise.all([opensHtml(site, typed), opensPhp(site, typed),
        verifies(site, typed, n)]);
      if (html !== expected || server !== expected || verdict !== expected) {
        failures.push(`${site.name} "${typed}": expected ${expected}, html ${html}, php ${server}, verify ${verdict}`);
      }
    }
  });
  assert.deepEqual(failures, []);
});

test('ASP pages refuse a case-insensitive password beyond ASCII, naming the reason', () => {
  const dir = path.join(root, 'asp');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'page.asp'), '<% Response.Write "ASP-OPEN" %>\r\n');
  fs.writeFileSync(path.join(root, 'asp.ini'), '[SELVANE]\r\nPassCase=1\r\n');
  fs.writeFileSync(path.join(root, 'asp.txt'), 'JÜRGEN\n', 'utf8');
  const run = spawnSync(cli, ['lock', '--options', path.join(root, 'asp.ini'), '--password-file',
    path.join(root, 'asp.txt'), dir], { encoding: 'utf8' });
  assert.notEqual(run.status, 0);
  assert.match(run.stderr + run.stdout, /ASP pages cannot fold/);
  assert.equal(fs.readFileSync(path.join(dir, 'page.asp'), 'utf8'), '<% Response.Write "ASP-OPEN" %>\r\n');
});

test('a case-insensitive password with a character newer than the tables is refused', () => {
  const dir = path.join(root, 'newer');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'page.html'), '<html><body>x</body></html>');
  fs.writeFileSync(path.join(root, 'newer.ini'), '[SELVANE]\r\nPassCase=1\r\n');
  fs.writeFileSync(path.join(root, 'newer.txt'), 'ab\u0378\n', 'utf8');
  const run = spawnSync(cli, ['lock', '--options', path.join(root, 'newer.ini'), '--password-file',
    path.join(root, 'newer.txt'), dir], { encoding: 'utf8' });
  assert.notEqual(run.status, 0);
  assert.match(run.stderr, /U\+0378/);
  assert.equal(fs.readFileSync(path.join(dir, 'page.html'), 'utf8'), '<html><body>x</body></html>');
});
