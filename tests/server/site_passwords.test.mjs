// A site of an HTML and a PHP page locked together by selvane-cli with one
// password from a UTF-8 password file, served by PHP's built-in server and
// opened in Chromium: the password typed into either login box opens its page,
// and the login remembered on one kind of page opens the other.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchChromium, openPage, waitUnlocked, withContext } from '../browser/harness.mjs';
import { startPhpServer } from './php_server.mjs';

const cli = path.join(process.env.SELVANE_BIN_DIR, 'selvane-cli');
const root = process.env.PAGES_DIR;
const passwords = ['pässwörd', 'Zoë', 'пароль', '東京タワー'];

let php;
let base;
let browser;

// One folder a password, locked with the Session type so that logins are remembered.
function lockSite(index, password) {
  const dir = path.join(root, `site${index}`);
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'page.html'),
    '<html><head><title>Notes</title></head><body><p id="open">HTML-OPEN</p></body></html>\r\n');
  fs.writeFileSync(path.join(dir, 'page.php'), "<?php\necho 'PHP-OPEN';\n");
  fs.writeFileSync(path.join(root, `pw${index}.txt`), `${password}\n`, 'utf8');
  const run = spawnSync(cli, ['lock', '--options', path.join(root, 'session.ini'),
    '--password-file', path.join(root, `pw${index}.txt`), dir], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr + run.stdout);
  assert.match(run.stdout + run.stderr, /2 file\(s\) have been protected/);
  return `site${index}`;
}

before(async () => {
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(root, { recursive: true });
  fs.writeFileSync(path.join(root, 'session.ini'), '[SELVANE]\r\nProtectionType=1\r\n');
  passwords.forEach((password, i) => lockSite(i, password));

  php = await startPhpServer(root);
  base = php.base;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  php?.stop();
  assert.doesNotMatch(php?.log() ?? '', /PHP (Warning|Notice|Deprecated|Fatal)/);
});

async function typeInto(page, password) {
  await page.fill('input[name=qvpwd]', password);
  await page.click('button[type=submit]');
}

const html = (page) => page.evaluate(() => document.body.innerText);

test('one password typed in the form opens the HTML and the PHP page', async () => {
  for (const [i, password] of passwords.entries()) {
    await withContext(browser, async (context) => {
      const { page } = await openPage(context, `${base}/site${i}/page.html`);
      await typeInto(page, password);
      await waitUnlocked(page);
      assert.match(await html(page), /HTML-OPEN/, password);
    });
    await withContext(browser, async (context) => {
      const php = await context.newPage();
      await php.goto(`${base}/site${i}/page.php`);
      assert.doesNotMatch(await php.content(), /PHP-OPEN/);
      await Promise.all([php.waitForNavigation(), typeInto(php, password)]);
      assert.match(await php.content(), /PHP-OPEN/, password);
    });
  }
});

test('a login remembered on one kind of page opens the other', async () => {
  for (const [i, password] of passwords.entries()) {
    await withContext(browser, async (context) => {
      const { page } = await openPage(context, `${base}/site${i}/page.html`);
      await typeInto(page, password);
      await waitUnlocked(page);
      const php = await context.newPage();
      await php.goto(`${base}/site${i}/page.php`);
      assert.match(await php.content(), /PHP-OPEN/, `HTML to PHP: ${password}`);
    });
    await withContext(browser, async (context) => {
      const php = await context.newPage();
      await php.goto(`${base}/site${i}/page.php`);
      await Promise.all([php.waitForNavigation(), typeInto(php, password)]);
      assert.match(await php.content(), /PHP-OPEN/);
      const { page } = await openPage(context, `${base}/site${i}/page.html`);
      await waitUnlocked(page);
      assert.match(await html(page), /HTML-OPEN/, `PHP to HTML: ${password}`);
    });
  }
});

test('the mis-decoded form of a password opens neither page', async () => {
  const wrong = Buffer.from(passwords[0], 'utf8').toString('latin1');
  await withContext(browser, async (context) => {
    const { page } = await openPage(context, `${base}/site0/page.html`);
    await typeInto(page, wrong);
    await sleep(300);
    assert.doesNotMatch(await html(page), /HTML-OPEN/);
    const php = await context.newPage();
    await php.goto(`${base}/site0/page.php`);
    await Promise.all([php.waitForNavigation(), typeInto(php, wrong)]);
    assert.doesNotMatch(await php.content(), /PHP-OPEN/);
  });
});

test('a password file that is not UTF-8 is refused', () => {
  const dir = path.join(root, 'latin1');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'page.html'), '<html><body>x</body></html>');
  fs.writeFileSync(path.join(root, 'latin1.txt'), Buffer.from('p\xe4ss\n', 'latin1'));
  const run = spawnSync(cli, ['lock', '--password-file', path.join(root, 'latin1.txt'), dir], { encoding: 'utf8' });
  assert.notEqual(run.status, 0);
  assert.match(run.stderr, /is not UTF-8 text/);
  assert.equal(fs.readFileSync(path.join(dir, 'page.html'), 'latin1'), '<html><body>x</body></html>');
  assert.equal(execFileSync('ls', [dir]).toString().trim(), 'page.html');
});
