// What a login page shows and sends before the password: pages locked by
// selvane-cli, opened in headless Chromium from a static server on 127.0.0.1.
// A strong login page carries none of the original's head but its character
// set, viewport and icons; the page then opens with its head scripts run once.
// A password given in the address reaches no server in a Referer and is gone
// from the address afterwards, in both modes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openPage, openSite, rendered, submitLogin, waitUnlocked, withContext } from './harness.mjs';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');
const PASSWORD = 'Head and shoulders 12';

// Everything a documentation page's head may hold; none of it but the charset,
// viewport and icon may be on the login page.
const headPage = '<!DOCTYPE html>\r\n<html><head><meta charset="utf-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1">' +
  '<meta name="description" content="Quarterly figures of the north office">' +
  '<meta property="og:title" content="Merger plans">' +
  '<script type="application/ld+json">{"@type":"Article","headline":"Merger plans"}</script>' +
  '<script type="application/json" id="qvstrong">{"format":"selvane-strong-1","keys":[]}</script>' +
  '<script>const apiKey = "k-77-secret"; window.headRuns = (window.headRuns || 0) + 1;</script>' +
  '<style>.note{color:rgb(1, 2, 3)}</style><link rel="stylesheet" href="site.css">' +
  '<link rel="icon" href="favicon.ico"><title>Board minutes</title></head>' +
  '<body><p class="note" id="body">The body of the minutes</p></body></html>\r\n';
const linkedPage = '<!DOCTYPE html>\r\n<html><head><meta charset="utf-8"><title>Linked</title>' +
  '<link rel="stylesheet" href="site.css"><script src="app.js"></script></head>' +
  '<body><img src="pic.png"><p id="body">Linked page body</p></body></html>\r\n';

let root;
let site;

function lock(folder, lines, strong) {
  const dir = path.join(root, folder);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'head.html'), headPage);
  fs.writeFileSync(path.join(dir, 'linked.html'), linkedPage);
  fs.writeFileSync(path.join(dir, 'site.css'), 'p { margin: 0; }');
  fs.writeFileSync(path.join(dir, 'app.js'), 'window.appLoaded = true;');
  fs.writeFileSync(path.join(dir, 'pic.png'), Buffer.from('89504e470d0a1a0a', 'hex'));
  fs.writeFileSync(path.join(dir, 'favicon.ico'), Buffer.from('00000100', 'hex'));
  const options = path.join(root, `${folder}.ini`);
  fs.writeFileSync(options, ['[SELVANE]', ...lines, 'StrongIterations=100000', 'CopyHead=1', 'CopyTitle=1',
    'RightClick=0', 'TextSelection=0', 'Link=0', ''].join('\r\n'));
  fs.writeFileSync(path.join(root, 'pw.txt'), `${PASSWORD}\n`);
  execFileSync(cli, ['lock', '--options', options, '--password-file', path.join(root, 'pw.txt'),
    ...(strong ? ['--strong'] : []), dir], { stdio: 'pipe' });
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-head-'));
  lock('strong', ['ProtectionType=0'], true);
  lock('strongcookie', ['ProtectionType=2'], true);
  lock('compat', ['ProtectionType=0'], false);
  lock('compatsession', ['ProtectionType=1'], false);
  site = await openSite(root);
});

after(async () => {
  await site?.close();
  fs.rmSync(root, { recursive: true, force: true });
});

test('a strong login page holds nothing of the original head but its charset, viewport and icon', async () => {
  const locked = fs.readFileSync(path.join(root, 'strong', 'head.html'), 'utf8');
  for (const clear of ['Quarterly figures', 'Merger plans', 'ld+json', 'k-77-secret', 'headRuns', 'rgb(1, 2, 3)',
    'site.css', '"keys":[]']) {
    assert.ok(!locked.includes(clear), `"${clear}" is on the login page`);
  }
  assert.equal(locked.split('id="qvstrong"').length, 2, 'one data element');
  await withContext(site.browser, async (context) => {
    const { page } = await openPage(context, `${site.origin}/strong/head.html`);
    const head = await page.evaluate(() => ({
      robots: document.querySelector('meta[name=robots]')?.content,
      referrer: document.querySelector('meta[name=referrer]')?.content,
      viewport: document.querySelector('meta[name=viewport]')?.content,
      icon: document.querySelector('link[rel=icon]')?.getAttribute('href'),
      title: document.title,
      scripts: [...document.querySelectorAll('head script')].filter((s) => !s.textContent.includes('qvAddress') &&
        !s.textContent.includes('qvConfig') && s.id !== 'qvstrong').length,
      headRuns: window.headRuns,
    }));
    assert.deepEqual(head, { robots: 'noindex', referrer: 'no-referrer', viewport: 'width=device-width, initial-scale=1',
      icon: 'favicon.ico', title: 'Board minutes', scripts: 0, headRuns: undefined });
  });
});

test('the strong page opens with its head scripts run once and no script error', async () => {
  for (const folder of ['strong', 'strongcookie']) {
    await withContext(site.browser, async (context) => {
      const { page } = await openPage(context, `${site.origin}/${folder}/head.html`);
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await submitLogin(page, PASSWORD);
      await waitUnlocked(page);
      await page.waitForFunction(() => document.getElementById('body'));
      assert.equal((await rendered(page)).text, 'The body of the minutes');
      assert.equal(await page.evaluate(() => window.headRuns), 1, folder);
      assert.deepEqual(errors, [], folder);
    });
  }
});

test('a password in the address reaches no server in a Referer and leaves the address', async () => {
  for (const folder of ['strong', 'strongcookie', 'compat', 'compatsession']) {
    for (const address of [`/${folder}/linked.html?qvpwd=${encodeURIComponent(PASSWORD)}&keep=1`,
      `/${folder}/linked.html#qvpwd=${encodeURIComponent(PASSWORD)}`]) {
      if (folder.startsWith('compat') && address.includes('#')) continue;  // the compatible script reads the query only
      await withContext(site.browser, async (context) => {
        const referrers = [];
        context.on('request', (request) => referrers.push(`${request.url()} <- ${request.headers().referer ?? ''}`));
        const { page } = await openPage(context, `${site.origin}${address}`);
        await waitUnlocked(page);
        await page.waitForFunction(() => document.getElementById('body') && window.appLoaded);
        await page.waitForLoadState('networkidle');
        assert.equal((await rendered(page)).text, 'Linked page body', address);
        const leaked = referrers.filter((line) => /qvpwd|Head/i.test(line.split(' <- ')[1]));
        assert.deepEqual(leaked, [], address);
        assert.ok(referrers.some((line) => line.includes('pic.png')), 'the page loaded its picture');
        assert.doesNotMatch(page.url(), /qvpwd|Head/i, address);
        assert.doesNotMatch(await page.evaluate(() => JSON.stringify(history.state) + location.href), /qvpwd/i);
      });
    }
  }
});

test('an expired remembered key is removed the first time a page of the site sees it', async () => {
  await withContext(site.browser, async (context) => {
    const { page } = await openPage(context, `${site.origin}/strongcookie/linked.html`);
    const day = 86400000;
    await page.evaluate((d) => localStorage.setItem('qvstrong', JSON.stringify([
      { id: 'b2xk', kek: 'a2V5', expires: Date.now() - d }, { id: 'bGl2ZQ==', kek: 'a2V5', expires: Date.now() + d },
    ])), day);
    await page.reload();
    await page.waitForFunction(() => document.forms.htform && document.forms.htform.offsetParent !== null);
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('qvstrong')).map((x) => x.id));
    assert.deepEqual(kept, ['bGl2ZQ==']);

    // A login keeps its own key and drops expired ones as well.
    await page.evaluate((d) => localStorage.setItem('qvstrong', JSON.stringify([
      { id: 'b2xk', kek: 'a2V5', expires: Date.now() - d }])), day);
    await page.goto(`${site.origin}/strongcookie/linked.html?qvpwd=${encodeURIComponent(PASSWORD)}`);
    await page.waitForFunction(() => document.getElementById('body'));
    const after = await page.evaluate(() => JSON.parse(localStorage.getItem('qvstrong')));
    assert.equal(after.length, 1);
    assert.ok(after[0].expires > Date.now() && after[0].id !== 'b2xk');
  });
});

// The site's keys outlast a run: with no settings file they are kept in the
// user's settings folder under the site's folder, with one in that file.
test("a login remembered on the first run's page opens the page of a second run", async () => {
  const config = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-config-'));
  fs.mkdirSync(path.join(config, 'Selvane'));
  fs.writeFileSync(path.join(config, 'Selvane', 'default.ini'),
    '[SELVANE]\r\nProtectionType=2\r\nStrongIterations=100000\r\n');
  const env = { ...process.env, XDG_CONFIG_HOME: config };
  const dir = path.join(root, 'rerun');
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'page.html'), linkedPage);
  fs.writeFileSync(path.join(dir, 'page.php'), "<?php echo 'PHP'; ?>\n");
  const lockRun = (extra = []) => execFileSync(cli, ['lock', '--strong', '--if-locked', 'relock', '--password-file',
    path.join(root, 'pw.txt'), ...extra, dir], { stdio: 'pipe', env });
  const keysOf = () => {
    const html = fs.readFileSync(path.join(dir, 'page.html'), 'utf8');
    const php = fs.readFileSync(path.join(dir, 'page.php'), 'utf8');
    return [html.match(/"salt":"([^"]+)"/)[1], php.match(/'site' => '([^']+)'/)[1], php.match(/'secret' => '([^']+)'/)[1]];
  };
  try {
    lockRun();
    const first = keysOf();
    await withContext(site.browser, async (context) => {
      const { page } = await openPage(context, `${site.origin}/rerun/page.html`);
      await submitLogin(page, PASSWORD);
      await page.waitForFunction(() => document.getElementById('body'));
      const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('qvstrong') || '[]'));
      assert.equal(kept.length, 1, 'the login is remembered');
      lockRun();
      assert.deepEqual(keysOf(), first, 'the second run keeps the site keys');
      assert.match(fs.readFileSync(path.join(config, 'Selvane', 'sites.ini'), 'latin1'), /StrongSalt=/);
      const again = (await openPage(context, `${site.origin}/rerun/page.html`)).page;
      assert.deepEqual(await again.evaluate(() => JSON.parse(localStorage.getItem('qvstrong') || '[]').map((k) => k.id)),
        kept.map((k) => k.id), 'the second run\'s page sees the remembered key');
      await again.waitForFunction(() => document.getElementById('body'));
      assert.equal((await rendered(again)).text, 'Linked page body');
    });

    // With an options file the keys go into it, and its comments stay.
    const options = path.join(root, 'rerun.ini');
    const text = '; options of the rerun site\r\n[SELVANE]\r\n; remember for a week\r\nProtectionType=2\r\nCookieDays=7\r\n' +
      'StrongIterations=100000\r\n';
    fs.writeFileSync(options, text);
    lockRun(['--options', options]);
    const kept = fs.readFileSync(options, 'latin1');
    assert.ok(kept.startsWith(text), kept);
    assert.match(kept.slice(text.length), /^StrongSalt=[0-9a-f]{32}\r\nPhpSiteId=[0-9a-f]{48}\r\nPhpSecret=[0-9a-f]{64}\r\n$/);
    const fromFile = keysOf();
    assert.notDeepEqual(fromFile, first);
    lockRun(['--options', options]);
    assert.deepEqual(keysOf(), fromFile);
    assert.equal(fs.readFileSync(options, 'latin1'), kept);
  } finally {
    fs.rmSync(config, { recursive: true, force: true });
  }
});
