// Runs the strong PHP guard in Debian's php-cli built-in server on 127.0.0.1
// and plays the visitor: right and wrong logins, sessions, signed login
// cookies, logout, throttled wrong tries; and checks that hashes made at
// lock time verify with PHP's own password_verify.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { runAlertScript } from './alert_script.mjs';
import { pageRuns, startPhpServer, Visitor } from './php_server.mjs';

const dir = process.env.PAGES_DIR;
fs.rmSync(dir, { recursive: true, force: true });
const info = JSON.parse(
  execFileSync(process.env.STRONG_PAGES, [process.env.LOGIN_TEMPLATE, dir]).toString('latin1'));
const utf8 = (text) => Buffer.from(text, 'utf8').toString('latin1');  // as the pages hold it

let server;
before(async () => { server = await startPhpServer(dir); });
after(() => {
  server.stop();
  assert.doesNotMatch(server.log(), /PHP (Warning|Notice|Deprecated|Fatal)/);
});

const visitor = () => new Visitor(server.base);
const { ranFile, clearRuns, assertLoginOnly } = pageRuns(dir);
const source = (name) => fs.readFileSync(path.join(dir, `${name}.php`), 'latin1');
const setting = (name, key) => source(name).match(new RegExp(`'${key}' => '([^']*)'`))[1];

function assertRan(res, name) {
  assert.equal(res.text.split(`PAGE-RAN:${name}`).length - 1, 1);
  assert.doesNotMatch(res.text, /LOGIN-BOX/);
  assert.equal(fs.readFileSync(ranFile(name), 'latin1'), 'ran');
  fs.rmSync(ranFile(name));
}

const singlePages = ['single_page', 'single_session', 'single_cookie', 'redirect', 'argon_single'];
const multiPages = ['multi_session', 'multi_cookie', 'multi_empty', 'argon_multi'];

test('every page passes php -l', () => {
  for (const name of [...singlePages, ...multiPages, 'single_session_other', 'single_cookie_other']) {
    execFileSync(process.env.PHP, ['-l', path.join(dir, `${name}.php`)]);
  }
});

test('without a login only the login box is sent, the page does not run and no cookie is set', async () => {
  clearRuns();
  for (const name of [...singlePages, ...multiPages]) {
    const res = await visitor().request(`${name}.php`);
    assertLoginOnly(res, name);
    assert.equal(res.text.split('LOGIN-BOX').length - 1, 1);
    assert.equal(runAlertScript(res.text), null);
    assert.deepEqual(Object.keys(res.set), []);
  }
});

test('the password, each extra password and each user open the page', async () => {
  const rows = [
    ['single_page', { qvpwd: 'Secret Pw' }],
    ['single_page', { qvpwd: 'second' }],
    ['single_page', { qvpwd: utf8('drittés') }],
    ['single_session', { qvpwd: 'SECRET pw' }],  // PassCase
    ['argon_single', { qvpwd: 'Secret Pw' }],
    ['argon_single', { qvpwd: 'second' }],
    ['multi_session', { qvusr: 'alice', qvpwd: 'Pw1' }],
    ['multi_session', { qvusr: 'ALICE', qvpwd: 'Pw1' }],  // UserCase
    ['multi_session', { qvusr: 'bob', qvpwd: 'Pw2' }],
    ['multi_session', { qvusr: utf8('jörg'), qvpwd: utf8('Grüße €') }],
    ['multi_cookie', { qvusr: 'Bob', qvpwd: 'Pw2' }],
    ['multi_cookie', { qvusr: utf8('Jörg'), qvpwd: utf8('Grüße €') }],
    ['argon_multi', { qvusr: 'alice', qvpwd: 'Pw1' }],
    ['argon_multi', { qvusr: utf8('Jörg'), qvpwd: utf8('Grüße €') }],
  ];
  clearRuns();
  for (const [name, form] of rows) {
    const body = Object.entries(form).map(([k, v]) => `${k}=${escape(v)}`).join('&');  // bytes as they are
    assertRan(await visitor().request(`${name}.php`, { form: body }), name);
  }
});

test('wrong, empty, array-valued and overlong logins get the login box with the alert', async () => {
  const long = 'Secret Pw' + 'x'.repeat(100);
  const rows = [
    ['single_page', 'qvpwd=secret+pw'],
    ['single_page', 'qvpwd='],
    ['single_page', 'qvpwd[]=Secret+Pw'],
    ['single_page', `qvpwd=${long}`],
    ['single_page', `qvpwd=${'y'.repeat(100000)}`],
    ['single_page', 'qvpwd=Secret+Pw%00'],
    ['argon_single', 'qvpwd=Secret+Pwx'],
    ['multi_session', 'qvusr=alice&qvpwd=pw1'],  // PassCase is off
    ['multi_session', 'qvusr=alice&qvpwd=Pw2'],
    ['multi_session', 'qvusr=nobody&qvpwd=Pw1'],
    ['multi_session', 'qvusr=alice&qvpwd='],
    ['multi_session', 'qvusr[]=alice&qvpwd=Pw1'],
    ['multi_session', 'qvusr=alice&qvpwd[x]=Pw1'],
    ['multi_session', `qvusr=${'a'.repeat(5000)}&qvpwd=Pw1`],
    ['multi_cookie', 'qvusr=bob&qvpwd=Pw2'],  // UserCase is off
    ['multi_empty', 'qvusr=alice&qvpwd=Pw1'],
    ['argon_multi', 'qvusr=alice&qvpwd=Pw2'],
  ];
  clearRuns();
  for (const [name, form] of rows) {
    const res = await visitor().request(`${name}.php`, { form });
    assertLoginOnly(res, name);
    assert.deepEqual(runAlertScript(res.text), { alerts: [info.alert], opens: [] }, `${name} ${form.slice(0, 40)}`);
  }
  // Half a login is no login: no alert.
  const half = await visitor().request('multi_session.php', { form: { qvusr: 'alice' } });
  assertLoginOnly(half, 'multi_session');
  assert.equal(runAlertScript(half.text), null);
});

test('the guard holds no password, no user name and no MD5 digest', () => {
  const md5 = (text) => crypto.createHash('md5').update(Buffer.from(text, 'latin1')).digest('hex');
  const secrets = ['Secret Pw', 'secret pw', 'second', utf8('drittés'), 'alice', 'Bob', 'bob', utf8('Jörg'),
    utf8('jörg'), utf8('Grüße €')];
  for (const name of [...singlePages, ...multiPages]) {
    const text = source(name);
    for (const secret of secrets) {
      assert.ok(!text.includes(secret), `${name} holds ${secret}`);
      assert.ok(!text.includes(md5(secret)), `${name} holds the MD5 of ${secret}`);
    }
    for (const secret of ['Pw1', 'Pw2']) assert.doesNotMatch(text, new RegExp(`[^A-Za-z0-9./$]${secret}[^A-Za-z0-9./]`));
    assert.doesNotMatch(text, /(?<![0-9a-f])[0-9a-f]{32}(?![0-9a-f])/, `${name} holds something like an MD5 digest`);
    assert.doesNotMatch(text, /md5\s*\(/);
  }
});

test("hashes made at lock time verify with PHP's password_verify, and wrong passwords fail", () => {
  const check = `<?php
$rows = json_decode(stream_get_contents(STDIN), true);
$out = array();
foreach ($rows as $row) {
  $password = base64_decode($row[0]);
  $out[] = array(password_verify($password, $row[1]), password_verify($password . 'x', $row[1]),
    password_verify(strtoupper($password), $row[1]), password_verify(substr($password, 0, -1), $row[1]),
    password_get_info($row[1])['algoName']);
}
echo json_encode($out);`;
  const rows = info.hashes.map(({ password, hash }) => [Buffer.from(password, 'latin1').toString('base64'), hash]);
  const results = JSON.parse(execFileSync(process.env.PHP, ['-r', check.replace('<?php', '')],
    { input: JSON.stringify(rows) }).toString());
  assert.equal(results.length, info.hashes.length);
  const algorithms = new Set();
  info.hashes.forEach(({ password, hash }, i) => {
    const [right, longer, upper, shorter, algorithm] = results[i];
    const label = `${JSON.stringify(password)} ${hash.slice(0, 30)}`;
    assert.equal(right, true, label);
    assert.equal(longer, hash.startsWith('$2y$') && password.length >= 72, label);  // bcrypt reads 72 bytes
    assert.equal(upper, password.replace(/[a-z]/g, (c) => c.toUpperCase()) === password, label);  // strtoupper: ASCII
    assert.equal(shorter, false, label);
    algorithms.add(algorithm);
  });
  assert.deepEqual([...algorithms].sort(), ['argon2id', 'bcrypt']);
  assert.ok(info.hashes.some(({ hash }) => hash.startsWith('$2y$12$')), 'the default cost is among them');
  assert.ok(info.hashes.some(({ hash }) => hash.startsWith('$argon2id$v=19$m=65536,t=4,p=1$')));
});

test('Session: a login is kept in the session, shared by the pages of one job, and ended by logout', async () => {
  clearRuns();
  const v = visitor();
  // A wrong try starts no session; a session id the visitor brings is replaced at login.
  const wrong = await v.request('single_session.php', { form: { qvpwd: 'nope' } });
  assertLoginOnly(wrong, 'single_session');
  assert.deepEqual(wrong.set, {}, 'no session before a login');
  const before = 'abcdefghijklmnopqrstuvwxyz';
  v.jar.set('PHPSESSID', before);
  const login = await v.request('single_session.php', { form: { qvpwd: 'Secret Pw' } });
  assertRan(login, 'single_session');
  const cookie = login.set.PHPSESSID;
  assert.notEqual(cookie.raw, before, 'the session id changes at login');
  assert.equal(cookie.attributes.httponly, '');
  assert.equal(cookie.attributes.samesite, 'Lax');
  assert.equal(cookie.attributes.secure, undefined);
  assert.equal(cookie.attributes.expires, undefined);
  assert.ok(!Object.values(login.set).some(({ value }) => /secret/i.test(value)));

  assertRan(await v.request('single_session.php'), 'single_session');
  assertRan(await v.request('single_session_other.php'), 'single_session_other');
  assertLoginOnly(await v.request('multi_session.php'), 'multi_session');  // another job
  assertLoginOnly(await v.request('single_cookie.php'), 'single_cookie');

  const kept = v.jar.get('PHPSESSID');
  assertLoginOnly(await v.request('single_session.php?qvlogout'), 'single_session');
  assertLoginOnly(await v.request('single_session.php'), 'single_session');
  assertLoginOnly(await v.request('single_session.php', { cookies: { PHPSESSID: kept } }), 'single_session');
  assertLoginOnly(await v.request('single_session_other.php'), 'single_session_other');

  // Session cookies that PHP would complain about are simply no session.
  for (const bad of ['../../etc', 'a'.repeat(300), '%00']) {
    assertLoginOnly(await v.request('single_session.php', { cookies: { PHPSESSID: bad } }), 'single_session');
  }
  // Over https the session cookie is Secure.
  const secure = visitor();
  const res = await secure.request('https/multi_session.php', { form: { qvusr: 'Alice', qvpwd: 'Pw1' } });
  assertRan(res, 'multi_session');
  assert.equal(res.set.PHPSESSID.attributes.secure, '');
  assertRan(await secure.request('https/multi_session.php'), 'multi_session');
});

test('Cookie: a signed cookie opens the pages of the job until it expires; tampered ones are refused', async () => {
  clearRuns();
  const v = visitor();
  const login = await v.request('multi_cookie.php', { form: { qvusr: 'alice', qvpwd: 'Pw1' } });
  assertRan(login, 'multi_cookie');
  const [name, cookie] = Object.entries(login.set).find(([n]) => n.startsWith('qvlogin_'));
  assert.equal(login.set.PHPSESSID, undefined, 'no session for a Cookie login');
  assert.equal(cookie.attributes.httponly, '');
  assert.equal(cookie.attributes.samesite, 'Lax');
  const days = (Date.parse(cookie.attributes.expires) - Date.now()) / 86400000;
  assert.ok(days > 0.99 && days < 1.01, `expires in ${days} days`);
  assert.doesNotMatch(cookie.value, /Pw1/);
  assertRan(await v.request('multi_cookie.php'), 'multi_cookie');

  const [expiry, issued, user, mac] = cookie.value.split('.');
  assert.equal(Buffer.from(user, 'hex').toString(), 'alice');
  assert.ok(Math.abs(Number(issued) - Date.now()) < 60000, 'issued now, in milliseconds');
  const secret = setting('multi_cookie', 'secret');
  const site = setting('multi_cookie', 'site');
  const sign = (e, u, i = issued) => crypto.createHmac('sha256', secret).update(`${site}|${e}|${i}|${u}`).digest('hex');
  assert.equal(sign(expiry, user), mac, 'the cookie is signed as documented');
  const now = Math.floor(Date.now() / 1000);
  const hex = (text) => Buffer.from(text).toString('hex');
  const flip = (text) => text.slice(0, -1) + (text.endsWith('0') ? '1' : '0');
  const signed = (e, u) => `${e}.${issued}.${u}.${sign(e, u)}`;
  const refused = [
    `${Number(expiry) + 1}.${issued}.${user}.${mac}`,
    `${expiry}.${Number(issued) + 1}.${user}.${mac}`,
    `${expiry}.${issued}.${hex('Bob')}.${mac}`,
    `${expiry}.${issued}.${user}.${flip(mac)}`,
    `${expiry}.${user}.${sign(expiry, user)}`,
    signed(now - 10, user),  // expired, signed right
    signed(now + 100, hex('mallory')),  // no such user
    signed(now + 100, hex('ALICE')),  // UserCase is off
    signed(now + 100, 'zz'),
  ];
  for (const value of refused) {
    assertLoginOnly(await v.request('multi_cookie.php', { cookies: { [name]: value } }), 'multi_cookie');
  }
  assertRan(await v.request('multi_cookie.php', { cookies: { [name]: signed(now + 100, hex('Bob')) } }), 'multi_cookie');

  // The other page of a Cookie job and logout.
  const single = visitor();
  assertRan(await single.request('single_cookie.php', { form: { qvpwd: 'Secret Pw' } }), 'single_cookie');
  assertRan(await single.request('single_cookie_other.php'), 'single_cookie_other');
  const copied = Object.fromEntries(single.jar);
  const out = await single.request('single_cookie_other.php?qvlogout');
  assertLoginOnly(out, 'single_cookie_other');
  assert.ok(Object.keys(out.set).some((n) => n.startsWith('qvlogin_')), 'logout clears the cookie');
  assertLoginOnly(await single.request('single_cookie.php'), 'single_cookie');
  // A copy of the cookie taken before the logout opens nothing after it, while
  // another visitor's login stays good.
  const other = visitor();
  assertRan(await other.request('single_cookie.php', { form: { qvpwd: 'Secret Pw' } }), 'single_cookie');
  assertLoginOnly(await visitor().request('single_cookie.php', { cookies: copied }), 'single_cookie');
  assertLoginOnly(await visitor().request('single_cookie_other.php', { cookies: copied }), 'single_cookie_other');
  assertRan(await other.request('single_cookie_other.php'), 'single_cookie_other');
});

test('Page: nothing is remembered', async () => {
  clearRuns();
  const v = visitor();
  const res = await v.request('single_page.php', { form: { qvpwd: 'Secret Pw' } });
  assertRan(res, 'single_page');
  assert.deepEqual(Object.keys(res.set), []);
  assertLoginOnly(await v.request('single_page.php'), 'single_page');
});

// ErrorAttempts is 2 and bcrypt's cost 12 on this page: a checked login costs
// a bcrypt run, a throttled one is answered at once. The third wrong try
// starts the wait.
test('wrong tries from one address are throttled before any hash, and a right login works after the wait', async (t) => {
  clearRuns();
  const v = visitor();
  const answers = [];
  for (let i = 0; i < 10; i++) {
    const res = await v.request('throttled.php', { form: { qvpwd: 'wrong' } });
    assertLoginOnly(res, 'throttled');
    answers.push(res);
  }
  t.diagnostic(`status and seconds: ${answers.map((r) => `${r.status} ${r.seconds.toFixed(3)}`).join(', ')}`);
  assert.deepEqual(answers.map((r) => r.status), [200, 200, 200, ...Array(7).fill(429)]);
  const hashTime = Math.min(...answers.slice(0, 3).map((r) => r.seconds));
  for (const res of answers.slice(3)) {
    assert.ok(res.seconds < hashTime / 3, `a throttled answer took ${res.seconds} s, a checked one ${hashTime} s`);
    assert.match(res.headers['retry-after'], /^[1-9][0-9]*$/);
    assert.deepEqual(res.set, {}, 'no cookie, no session');
  }
  // Even the right password waits, then opens the page; another address never waited.
  assert.equal((await v.request('throttled.php', { form: { qvpwd: 'Secret Pw' } })).status, 429);
  assertRan(await visitor().request('throttled.php', { form: { qvpwd: 'Secret Pw' } }), 'throttled');
  await sleep(Number(answers.at(-1).headers['retry-after']) * 1000 + 100);
  assertRan(await v.request('throttled.php', { form: { qvpwd: 'Secret Pw' } }), 'throttled');
  // The right login cleared the count: the next wrong try is checked again.
  assert.equal((await v.request('throttled.php', { form: { qvpwd: 'wrong' } })).status, 200);
  // Nothing of it lies in the web root.
  assert.deepEqual(fs.readdirSync(dir).filter((f) => f.startsWith('qvs-')), []);
});

test('every answer of a guarded page, login page included, is sent with no-store and no referrer', async () => {
  clearRuns();
  const v = visitor();
  const answers = [
    await v.request('single_cookie.php'),
    await v.request('single_cookie.php', { form: { qvpwd: 'wrong' } }),
    await v.request('single_cookie.php', { form: { qvpwd: 'Secret Pw' } }),
    await v.request('single_cookie.php'),
    await v.request('multi_session.php', { form: { qvusr: 'alice', qvpwd: 'Pw1' } }),
    await v.request('multi_session.php'),
    await v.request('multi_session.php?qvlogout'),
  ];
  clearRuns();
  // A session's own cache headers say no-store as well.
  for (const res of answers) assert.match(res.headers['cache-control'], /^no-store(,|$)/);
  for (const res of [answers[0], answers[1], answers[6]]) assert.equal(res.headers['referrer-policy'], 'no-referrer');
});

test('with Redirect set the error page opens after ErrorAttempts wrong tries, and the wait stays', async () => {
  clearRuns();
  const v = visitor();
  const opens = [];
  const alerts = [];
  const statuses = [];
  for (let i = 0; i < 3; i++) {
    const res = await v.request('redirect.php', { form: { qvpwd: 'wrong' } });
    assertLoginOnly(res, 'redirect');
    const calls = runAlertScript(res.text);
    alerts.push(calls.alerts);
    opens.push(calls.opens);
    statuses.push(res.status);
  }
  // The third try comes during the wait: not checked, so no alert, but the
  // error page all the same; Redirect does not switch throttling off.
  assert.deepEqual(statuses, [200, 200, 429]);
  assert.deepEqual(alerts, [[info.alert], [info.alert], []]);
  assert.deepEqual(opens, [[], [[info.errorPage, '_blank']], [[info.errorPage, '_blank']]]);
});

// A server of its own for the tests of the guard's store: the folder named by
// SELVANE_GUARD_STORE, and enough workers to answer requests at once.
async function storeServer(t, store, workers = 1) {
  const own = await startPhpServer(dir, { env: { SELVANE_GUARD_STORE: store, PHP_CLI_SERVER_WORKERS: String(workers) } });
  t.after(() => own.stop());
  return own;
}
const tempFolder = (t) => {
  const made = fs.mkdtempSync(path.join(os.tmpdir(), 'guard-store-'));
  t.after(() => fs.rmSync(made, { recursive: true, force: true }));
  return made;
};

test('a guard that cannot write its store checks no password: 503, and the log names the folder', async (t) => {
  const blocked = tempFolder(t);
  fs.writeFileSync(path.join(blocked, 'file'), 'not a folder');
  // Not even root can make files below a file.
  const store = path.join(blocked, 'file', 'store');
  const own = await storeServer(t, store);
  clearRuns();
  for (const [name, form] of [['throttled', { qvpwd: 'wrong' }], ['throttled', { qvpwd: 'Secret Pw' }],
    ['multi_session', { qvusr: 'alice', qvpwd: 'Pw1' }]]) {
    const res = await new Visitor(own.base).request(`${name}.php`, { form });
    assert.equal(res.status, 503, `${name} ${JSON.stringify(form)}`);
    assertLoginOnly(res, name);
    assert.deepEqual(res.set, {}, 'no cookie, no session');
  }
  assert.match(own.log(), new RegExp(`cannot write the folder ${store.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}, where it counts wrong logins`));
  // Pages without a login posted are answered as ever: the login box.
  assertLoginOnly(await new Visitor(own.base).request('throttled.php'), 'throttled');
});

// ErrorAttempts is 2 on this page: whatever arrives at once, at most three
// logins of one address are checked before the wait. Each wait lasts at least
// 1, 2, 4, ... seconds, so a burst that takes longer than a wait may have one
// more checked per wait that ran out while it lasted.
test('wrong logins sent at once from one address are counted before any is checked', async (t) => {
  const own = await storeServer(t, tempFolder(t), 16);
  const address = new Visitor(own.base).address;
  clearRuns();
  const started = Date.now();
  const answers = await Promise.all(Array.from({ length: 50 },
    () => new Visitor(own.base, address).request('throttled.php', { form: { qvpwd: 'wrong' } })));
  const waitsRunOut = Math.floor(Math.log2((Date.now() - started) / 1000 + 1));
  const statuses = answers.map((r) => r.status);
  t.diagnostic(`checked: ${statuses.filter((s) => s === 200).length}, throttled: ${statuses.filter((s) => s === 429).length}`);
  assert.ok(statuses.every((s) => s === 200 || s === 429), statuses.join(' '));
  const checked = statuses.filter((s) => s === 200).length;
  assert.ok(checked >= 1 && checked <= 3 + waitsRunOut, `${checked} logins were checked, ${waitsRunOut} wait(s) ran out`);
  for (const res of answers) assertLoginOnly(res, 'throttled');
  assert.doesNotMatch(own.log(), /PHP (Warning|Notice|Deprecated|Fatal)/);
});

// Entries carry the time after which they serve nothing; the guard removes
// those of its site as it runs, at most once a minute, and keeps the others.
test('the store forgets addresses after the window and logouts of expired logins', async (t) => {
  const store = tempFolder(t);
  const own = await storeServer(t, store);
  const site = setting('single_cookie', 'site');
  const prefix = `qvs-${site.slice(0, 12)}-`;
  const triesOf = (v) => `${prefix}tries-${crypto.createHash('sha256').update(`${site}|${v.address}`).digest('hex').slice(0, 40)}`;
  const entries = () => fs.readdirSync(store).filter((f) => f !== `${prefix}sweep`).sort();
  const ageSweep = () => {
    const old = new Date(Date.now() - 120000);
    fs.utimesSync(path.join(store, `${prefix}sweep`), old, old);
  };
  clearRuns();
  const gone = new Visitor(own.base);
  assertLoginOnly(await gone.request('single_cookie.php', { form: { qvpwd: 'wrong' } }), 'single_cookie');
  const leaving = new Visitor(own.base);
  assertRan(await leaving.request('single_cookie.php', { form: { qvpwd: 'Secret Pw' } }), 'single_cookie');
  assertLoginOnly(await leaving.request('single_cookie.php?qvlogout'), 'single_cookie');
  const logout = entries().filter((f) => f.startsWith(`${prefix}logout-`));
  assert.equal(logout.length, 1, entries().join(' '));
  // The right login left no count behind.
  assert.deepEqual(entries(), [logout[0], triesOf(gone)].sort());

  // A sweep within the window keeps both.
  ageSweep();
  const staying = new Visitor(own.base);
  assertLoginOnly(await staying.request('single_cookie.php', { form: { qvpwd: 'wrong' } }), 'single_cookie');
  assert.deepEqual(entries(), [logout[0], triesOf(gone), triesOf(staying)].sort());

  // Past their time (as an hour later, and once the cookie has expired), the
  // next sweep removes them; the count of a visitor still within it stays.
  const past = Math.floor(Date.now() / 1000) - 10;
  for (const name of [triesOf(gone), logout[0]]) {
    const file = path.join(store, name);
    fs.writeFileSync(file, fs.readFileSync(file, 'latin1').replace(/[0-9]+$/, String(past)));
  }
  ageSweep();
  const next = new Visitor(own.base);
  assertLoginOnly(await next.request('single_cookie.php', { form: { qvpwd: 'wrong' } }), 'single_cookie');
  assert.deepEqual(entries(), [triesOf(staying), triesOf(next)].sort());
  assert.doesNotMatch(own.log(), /PHP (Warning|Notice|Deprecated|Fatal)/);
});
