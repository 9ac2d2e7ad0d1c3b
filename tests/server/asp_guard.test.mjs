// Runs the ASP guard's VBScript in Wine's cscript inside our ASP stand-in:
// its MD5 against the protector's, right and wrong logins in both modes, the
// error page count, remembered cookies, and ".aspx" getting the same guard.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { requestPage, vbsString } from './asp_standin.mjs';
import { runAlertScript } from './alert_script.mjs';

const dir = process.env.PAGES_DIR;
fs.rmSync(dir, { recursive: true, force: true });
const info = JSON.parse(
  execFileSync(process.env.SERVER_PAGES, [process.env.LOGIN_TEMPLATE, dir]).toString('latin1'));
const work = path.join(dir, 'scripts');
fs.mkdirSync(work, { recursive: true });

after(() => {
  // Ends the Wine server of this test's own prefix.
  spawnSync(path.join(path.dirname(process.env.WINE64), 'wineserver'), ['-k'], { stdio: 'ignore', timeout: 30000 });
});

const page = (name) => path.join(dir, name);
const request = (name, req) => requestPage(page(name), req, work);

function assertLoginOnly(res) {
  assert.match(res.text, /LOGIN-BOX/);
  assert.match(res.text, /<form name="htform" method="post" >/);
  assert.doesNotMatch(res.text, /PAGE-RAN|content of/);
}

function assertRan(res, name) {
  assert.equal(res.text.split(`PAGE-RAN:${name}`).length - 1, 1);
  assert.doesNotMatch(res.text, /LOGIN-BOX/);
  assert.match(res.text, /<!--This Page is Password Protected-->/);
}

test('the guard MD5 gives the digests the protector writes', async () => {
  const guarded = fs.readFileSync(page('single_page.asp'), 'latin1');
  const md5Block = guarded.slice(0, guarded.indexOf('%>') + 2);
  const calls = info.md5.map(({ text }) => `Response.Write MD5(${vbsString(text)}) & "|"`).join('\r\n');
  fs.writeFileSync(path.join(work, 'md5.asp'), `${md5Block}\r\n<%\r\n${calls}\r\n%>`, 'latin1');
  const res = await requestPage(path.join(work, 'md5.asp'), {}, work);
  const digests = res.text.trim().split('|').filter(Boolean);
  assert.deepEqual(digests, info.md5.map(({ digest }) => digest));
  assert.equal(info.md5[1].digest, '900150983cd24fb0d6963f7d28e17f72');
});

test('without a login only the login box is sent', async () => {
  for (const name of ['single_page.asp', 'multi.asp']) {
    const res = await request(name, {});
    assertLoginOnly(res);
    assert.equal(runAlertScript(res.text), null);
    assert.deepEqual(res.cookies, {});
  }
});

test('single password, Page type: right and extra password run the page, no cookie', async () => {
  for (const password of ['Secret Pw', 'second']) {
    const res = await request('single_page.asp', { form: { qvpwd: password } });
    assertRan(res, 'single_page');
    assert.deepEqual(res.cookies, {});
  }
});

test('wrong logins: inert alert, error page at the MAX_ATTEMP-th try, empty password is wrong', async () => {
  for (const [password, tries, opens] of [['secret pw', '', false], ['', '1', true], ['nope', '5', true]]) {
    const res = await request('single_page.asp', { form: { qvpwd: password }, cookies: { errtries: tries } });
    assertLoginOnly(res);
    const calls = runAlertScript(res.text);
    assert.deepEqual(calls.alerts, [info.alert]);
    assert.deepEqual(calls.opens, opens ? [[info.errorPage, '_blank']] : [], `tries ${tries}`);
    assert.equal(res.cookies.errtries.value, String(Number(tries) + 1));
    assert.equal(res.cookies.errtries.expires, 'session');
  }
});

test('Session and Cookie types remember the login', async () => {
  const session = await request('single_session.asp', { form: { qvpwd: 'SECRET pw' } });
  assertRan(session, 'single_session');
  assert.deepEqual(session.cookies, { qvpwd: { value: 'secret pw', expires: 'session' } });
  assertRan(await request('single_session.asp', { cookies: { qvpwd: 'secret pw' } }), 'single_session');
  assertLoginOnly(await request('single_session.asp', { cookies: { qvpwd: 'Secret Pw' } }));

  const cookie = await request('single_cookie.asp', { form: { qvpwd: 'Secret Pw' } });
  assertRan(cookie, 'single_cookie');
  assert.deepEqual(cookie.cookies, { qvpwd: { value: 'Secret Pw', expires: '3' } });
});

test('multi-user pairs with UserCase set and PassCase not set', async () => {
  const right = await request('multi.asp', { form: { qvusr: 'ALICE', qvpwd: 'Pw1' } });
  assertRan(right, 'multi');
  assert.deepEqual(right.cookies, { qvusr: { value: 'alice', expires: 'session' }, qvpwd: { value: 'Pw1', expires: 'session' } });
  for (const form of [{ qvusr: 'alice', qvpwd: 'pw1' }, { qvusr: 'alice', qvpwd: '' }]) {
    const wrong = await request('multi.asp', { form });
    assertLoginOnly(wrong);
    assert.deepEqual(runAlertScript(wrong.text).alerts, [info.alert]);
  }
  assertRan(await request('multi.asp', { cookies: { qvusr: 'bob', qvpwd: 'Pw2' } }), 'multi');
  assertLoginOnly(await request('multi_empty.asp', { form: { qvusr: 'alice', qvpwd: 'Pw1' } }));
});

test('an ".aspx" page gets the same guard text', () => {
  for (const name of ['single_page', 'multi', 'single_cookie']) {
    assert.equal(fs.readFileSync(page(`${name}.aspx`), 'latin1'), fs.readFileSync(page(`${name}.asp`), 'latin1'));
  }
});
