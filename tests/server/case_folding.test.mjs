// Passwords and user names whose case is ignored, typed into the login forms of
// compatible and strong HTML and PHP pages locked by selvane-cli, in Chromium
// against PHP's built-in server: every form a person would type opens every
// kind of page, the forms the browser folds differently open none, and
// `selvane-cli verify` agrees with the browser on each of them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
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

// One folder locked with an HTML and a PHP page: single password or a user
// list, compatible or strong, case ignored or not.
function lockSite(row, index, { users, strong, fold }) {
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
  const run = spawnSync(cli, [...args, dir], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr + run.stdout);
  // What is typed and whether it opens.
  const tries = fold ? [...row.forms.map((t) => [t, true]), ...row.never.map((t) => [t, false])]
    : [[row.secret, true], [row.forms[1], false]];
  sites.push({ name, users, tries });
}

before(async () => {
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(root, { recursive: true });
  rows.forEach((row, i) => {
    for (const users of [false, true]) {
      for (const strong of [false, true]) {
        for (const fold of [false, true]) lockSite(row, i, { users, strong, fold });
      }
    }
  });
  // Several logins are checked at once, each a bcrypt run of the default cost.
  process.env.PHP_CLI_SERVER_WORKERS = '4';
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

async function opensHtml(site, typed) {
  let opened = false;
  await withContext(browser, async (context) => {
    const page = await context.newPage();
    await page.goto(`${php.base}/${site.name}/page.html`);
    await submitLogin(page, ...login(site, typed));
    opened = await page.waitForFunction(() => document.body && document.body.innerText.includes('HTML-OPEN'),
      null, { timeout: 5000 }).then(() => true, () => false);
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
function verifies(site, typed) {
  const [password, user] = login(site, typed);
  const file = path.join(root, `typed-${site.name}.txt`);
  fs.writeFileSync(file, `${password}\n`, 'utf8');
  const run = spawnSync(cli, ['verify', '--password-file', file, ...(user === undefined ? [] : ['--user', user]),
    path.join(root, site.name, 'page.html'), path.join(root, site.name, 'page.php')], { encoding: 'utf8' });
  const opens = (run.stdout.match(/^opens: /gm) ?? []).length;
  if (opens === 2) return true;
  return opens === 0 ? false : null;
}

test('each typed form opens the HTML and PHP pages exactly when it should, and verify agrees', async () => {
  const failures = [];
  for (const site of sites) {
    await Promise.all(site.tries.map(async ([typed, expected]) => {
      const [html, server] = [await opensHtml(site, typed), await opensPhp(site, typed)];
      const verdict = verifies(site, typed);
      if (html !== expected || server !== expected || verdict !== expected) {
        failures.push(`${site.name} "${typed}": expected ${expected}, html ${html}, php ${server}, verify ${verdict}`);
      }
    }));
  }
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
