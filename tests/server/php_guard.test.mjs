// Runs the PHP guard in Debian's php-cli built-in server on 127.0.0.1 and plays
// the visitor: no login, right and wrong logins, remembered logins, cookies and
// posted fields that are not plain strings.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { runAlertScript } from './alert_script.mjs';
import { pageRuns, startPhpServer } from './php_server.mjs';

const dir = process.env.PAGES_DIR;
fs.rmSync(dir, { recursive: true, force: true });
const info = JSON.parse(
  execFileSync(process.env.SERVER_PAGES, [process.env.LOGIN_TEMPLATE, dir, process.env.SHIPPED_TEMPLATE])
    .toString('latin1'));

let php;
let base;

before(async () => {
  php = await startPhpServer(dir);
  base = php.base;
});

after(() => {
  php.stop();
  assert.doesNotMatch(php.log(), /PHP (Warning|Notice|Deprecated|Fatal)/);
});

// One request; form is an object or a raw body, cookies an object of raw values.
async function request(page, { form, cookies } = {}) {
  const headers = {};
  if (cookies) headers.cookie = Object.entries(cookies).map(([k, v]) => `${k}=${v}`).join('; ');
  let body;
  if (form !== undefined) {
    body = typeof form === 'string' ? form : new URLSearchParams(form).toString();
    headers['content-type'] = 'application/x-www-form-urlencoded';
  }
  const res = await fetch(`${base}/${page}`, { method: body === undefined ? 'GET' : 'POST', headers, body, redirect: 'manual' });
  const text = Buffer.from(await res.arrayBuffer()).toString('latin1');
  const set = {};
  for (const header of res.headers.getSetCookie()) {
    const [pair, ...attributes] = header.split(';');
    const eq = pair.indexOf('=');
    set[pair.slice(0, eq).trim()] = {
      value: decodeURIComponent(pair.slice(eq + 1).replace(/\+/g, ' ')),
      attributes: Object.fromEntries(attributes.map((a) => {
        const [k, v = ''] = a.trim().split('=');
        return [k.toLowerCase(), v];
      })),
    };
  }
  assert.doesNotMatch(text, /(Warning|Notice|Deprecated|Fatal error|Parse error)\s*:/, `PHP diagnostics in ${page}`);
  return { status: res.status, text, set };
}

const { ranFile, clearRuns, assertLoginOnly } = pageRuns(dir);

function assertRan(res, name) {
  assert.equal(res.text.split(`PAGE-RAN:${name}`).length - 1, 1);
  assert.doesNotMatch(res.text, /LOGIN-BOX/);
  assert.ok(fs.existsSync(ranFile(name)));
  assert.ok(res.text.endsWith('<!--This Page is Password Protected-->'));
}

test('without a login only the login box is sent and the page does not run', async () => {
  clearRuns();
  for (const name of ['single_page', 'single_session', 'multi', 'twice']) {
    const res = await request(`${name}.php`);
    assertLoginOnly(res, name);
    assert.equal(res.text.split('LOGIN-BOX').length - 1, 1, `${name}: one login box`);
    assert.equal(runAlertScript(res.text), null);
    assert.deepEqual(Object.keys(res.set), []);
  }
  assert.match((await request('single_page.php')).text, /document\.htform\.qvpwd\.focus\(\)/);
  assert.match((await request('multi.php')).text, /document\.htform\.qvusr\.focus\(\)/);
});

test('Page type: the main and the extra password open the page, no cookie is stored', async () => {
  for (const password of ['Secret Pw', 'second']) {
    clearRuns();
    const res = await request('single_page.php', { form: { qvpwd: password } });
    assertRan(res, 'single_page');
    assert.equal(res.set.qvpwd, undefined);
  }
  // A Page type login lasts one request: a right login cookie, stored by
  // another page of the site, does not open it.
  clearRuns();
  const remembered = await request('single_page.php', { cookies: { qvpwd: 'Secret+Pw' } });
  assertLoginOnly(remembered, 'single_page');
  assert.equal(runAlertScript(remembered.text), null);
  assert.deepEqual(Object.keys(remembered.set), []);
});

test('wrong logins send the inert alert, then the error page after ErrorAttempts tries', async () => {
  clearRuns();
  for (const [password, tries] of [['secret pw', '0'], ['', '1'], ['nope', '2'], ['nope', '7']]) {
    const res = await request('single_page.php', { form: { qvpwd: password }, cookies: { errtries: tries } });
    assertLoginOnly(res, 'single_page');
    const calls = runAlertScript(res.text);
    assert.deepEqual(calls.alerts, [info.alert], `tries ${tries}`);
    assert.deepEqual(calls.opens, Number(tries) >= 2 ? [[info.errorPage, '_blank']] : [], `tries ${tries}`);
    assert.equal(res.set.errtries.value, String(Number(tries) + 1));
    assert.equal(res.set.errtries.attributes.path, '/');
    assert.equal(res.set.errtries.attributes.expires, undefined);
  }
  const first = await request('redirect0.php', { form: { qvpwd: 'x' } });
  assert.deepEqual(runAlertScript(first.text), { alerts: [], opens: [[info.errorPage, '_blank']] });
  assert.equal(first.set.errtries.value, '1');
});

test('Session type: the login is remembered in session cookies, lower-cased under PassCase', async () => {
  clearRuns();
  const res = await request('single_session.php', { form: { qvpwd: 'SECRET pw' } });
  assertRan(res, 'single_session');
  assert.equal(res.set.qvpwd.value, 'secret pw');
  assert.equal(res.set.qvpwd.attributes.path, '/');
  assert.equal(res.set.qvpwd.attributes.expires, undefined);
  assert.equal(res.set.qvpwd.attributes.httponly, undefined);

  clearRuns();
  const again = await request('single_session.php', { cookies: { qvpwd: 'secret+pw' } });
  assertRan(again, 'single_session');
  assert.equal(again.set.qvpwd.value, 'secret pw');

  clearRuns();
  const wrong = await request('single_session.php', { cookies: { qvpwd: 'Secret+Pw' } });
  assertLoginOnly(wrong, 'single_session');
  assert.equal(runAlertScript(wrong.text), null, 'a wrong cookie shows no alert');
});

test('Cookie type: the cookie lasts CookieDays days', async () => {
  clearRuns();
  const res = await request('single_cookie.php', { form: { qvpwd: 'Secret Pw' } });
  assertRan(res, 'single_cookie');
  assert.equal(res.set.qvpwd.value, 'Secret Pw');
  assert.equal(res.set.qvpwd.attributes['max-age'], String(3 * 86400));
  const days = (Date.parse(res.set.qvpwd.attributes.expires) - Date.now()) / 86400000;
  assert.ok(days > 2.99 && days < 3.01, `expires in ${days} days`);
});

test('multi-user pairs with UserCase set and PassCase not set', async () => {
  const rows = [
    [{ qvusr: 'alice', qvpwd: 'Pw1' }, true, 'alice'],
    [{ qvusr: 'ALICE', qvpwd: 'Pw1' }, true, 'alice'],
    [{ qvusr: 'bob', qvpwd: 'Pw2' }, true, 'bob'],
    [{ qvusr: 'alice', qvpwd: 'pw1' }, false],
    [{ qvusr: 'alice', qvpwd: 'Pw2' }, false],
    [{ qvusr: 'alice', qvpwd: '' }, false],
  ];
  for (const [form, right, user] of rows) {
    clearRuns();
    const res = await request('multi.php', { form });
    if (right) {
      assertRan(res, 'multi');
      assert.equal(res.set.qvusr.value, user);
      assert.equal(res.set.qvpwd.value, form.qvpwd);
    } else {
      assertLoginOnly(res, 'multi');
      assert.deepEqual(runAlertScript(res.text).alerts, [info.alert], JSON.stringify(form));
    }
  }
  clearRuns();
  const userOnly = await request('multi.php', { form: { qvusr: 'alice' } });
  assertLoginOnly(userOnly, 'multi');
  assert.equal(runAlertScript(userOnly.text), null, 'half a login is no login');

  assertRan(await request('multi.php', { cookies: { qvusr: 'bob', qvpwd: 'Pw2' } }), 'multi');
  clearRuns();
  assertLoginOnly(await request('multi.php', { cookies: { qvusr: 'bob', qvpwd: 'Pw1' } }), 'multi');
  assertLoginOnly(await request('multi_empty.php', { form: { qvusr: 'alice', qvpwd: 'Pw1' } }), 'multi_empty');
});

test('posted fields and cookies that are not strings are wrong logins without PHP errors', async () => {
  clearRuns();
  for (const [page, form] of [['single_page', 'qvpwd[]=Secret+Pw'], ['multi', 'qvusr[]=alice&qvpwd=Pw1'],
    ['multi', 'qvusr=alice&qvpwd[x]=Pw1']]) {
    const res = await request(`${page}.php`, { form, cookies: { 'errtries[0]': '5' } });
    assertLoginOnly(res, page);
    assert.deepEqual(runAlertScript(res.text).alerts, [info.alert]);
  }
  assertLoginOnly(await request('single_session.php', { cookies: { 'qvpwd[0]': 'secret+pw' } }), 'single_session');
  assertLoginOnly(await request('multi.php', { cookies: { 'qvusr[0]': 'bob', qvpwd: 'Pw2' } }), 'multi');
});

test('pages in the shapes of current PHP code stay valid and run behind the guard', async () => {
  assert.equal(info.shapes.length, 7);
  for (const name of info.shapes) {
    const file = path.join(dir, `${name}.php`);
    assert.match(execFileSync(process.env.PHP, ['-l', file]).toString(), /No syntax errors/, name);
    clearRuns();
    assertLoginOnly(await request(`${name}.php`), name);
    const res = await request(`${name}.php`, { form: { qvpwd: 'Secret Pw' } });
    assertRan(res, name);
    assert.equal(res.text.split('LOGIN-BOX').length - 1, 0, name);
  }
  const own = async (name) => (await request(`${name}.php`, { form: { qvpwd: 'Secret Pw' } })).text;
  assert.match(await own('shape_strict'), /PAGE-RAN:shape_strict 7/);
  assert.match(await own('shape_namespace'), /PAGE-RAN:shape_namespace in App\\Pages/);
  assert.match(await own('shape_heredoc'), /PAGE-RAN:shape_heredoc 36/);
  assert.match(await own('shape_html'), /PAGE-RAN:shape_html<p>HTML after the code<\/p>\n<script/);
  assert.ok((await own('shape_bom')).startsWith('\xef\xbb\xbfPAGE-RAN:shape_bom'));
});

test('a page protected twice checks the login once', async () => {
  clearRuns();
  const res = await request('twice.php', { form: { qvpwd: 'Secret Pw' } });
  assertRan(res, 'twice');
  assert.equal(fs.readFileSync(ranFile('twice'), 'latin1'), 'ran');
  assert.equal(fs.readFileSync(path.join(dir, 'twice.php'), 'latin1').split("define('QORV_IS_PROTECTED', true);").length - 1, 2);
});

// In a real browser: the adapted form posts back to the page, the option
// scripts run without errors, and a session cookie that an unlocked HTML page
// of the same site wrote (with the login script's own cookie statement) opens a
// PHP page locked with the same password.
test('in Chromium: form login, option scripts and a cookie from an HTML page', async () => {
  const { chromium } = await import('playwright-core');
  fs.writeFileSync(path.join(dir, 'unlocked.html'), `<html><body><script>
function urlencode(str){str=escape(str);str=str.replace('+','%2B');str=str.replace('%20','+');
str=str.replace('*','%2A');str=str.replace('/','%2F');str=str.replace('@','%40');return str}
var DDDDD='secret pw';document.cookie='qvpwd='+urlencode(DDDDD)+';path=/';
</script>unlocked</body></html>`);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const context = await browser.newContext();
    await context.route((url) => !url.href.startsWith(base), (route) => route.abort());
    const pageErrors = [];
    const tab = await context.newPage();
    tab.on('pageerror', (error) => pageErrors.push(error.message));
    tab.on('dialog', (dialog) => dialog.dismiss());

    clearRuns();
    await tab.goto(`${base}/single_session.php`);
    assert.equal(await tab.locator('text=LOGIN-BOX').count(), 1);
    assert.ok(!fs.existsSync(ranFile('single_session')));
    await tab.fill('input[name=qvpwd]', 'Secret PW');
    await Promise.all([tab.waitForNavigation(), tab.click('input[type=submit]')]);
    assert.match(await tab.content(), /PAGE-RAN:single_session/);
    assert.deepEqual(pageErrors, []);

    // A shipped template's form submits through htaction(), which the login
    // box of a server page defines.
    clearRuns();
    await tab.goto(`${base}/shipped.php`);
    assert.equal(await tab.evaluate(() => typeof htaction), 'function');
    await tab.fill('input[name=qvpwd]', 'Secret Pw');
    await Promise.all([tab.waitForNavigation(), tab.click('button[type=submit]')]);
    assert.match(await tab.content(), /PAGE-RAN:shipped/);
    assert.deepEqual(pageErrors, []);

    // A fresh browser session: the HTML page writes the cookie, the PHP page opens.
    const fresh = await browser.newContext();
    await fresh.route((url) => !url.href.startsWith(base), (route) => route.abort());
    const other = await fresh.newPage();
    clearRuns();
    await other.goto(`${base}/single_session.php`);
    assert.doesNotMatch(await other.content(), /PAGE-RAN/);
    await other.goto(`${base}/unlocked.html`);
    await other.goto(`${base}/single_session.php`);
    assert.match(await other.content(), /PAGE-RAN:single_session/);
  } finally {
    await browser.close();
  }
});
