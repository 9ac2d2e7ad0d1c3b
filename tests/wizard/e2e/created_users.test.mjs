// End to end through the wizard: the lock_with_created_users helper drives the
// window (a page added in step 1, users made by the auto-create dialog in step
// 2, Lock pressed in step 5); the locked page is then served on 127.0.0.1 and
// opened in headless Chromium by the users the dialog made.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  loginFormShown, openPage, openSite, rendered, submitLogin, waitUnlocked, withContext,
} from '../../browser/harness.mjs';

const [wizardProgram, installFolder] = process.argv.slice(2);

const SECRET = 'Members meet on the third Thursday at the boathouse';
const ORIGINAL = '<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Members only</title>\r\n</head>\r\n' +
  `<body>\r\n<h1>Members only</h1>\r\n<p id="secret">${SECRET}.</p>\r\n</body>\r\n</html>\r\n`;
const USER_COUNT = 5;

let root;
let pagePath;
let result;
let site;
let origin;
let browser;

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-wizard-users-'));
  for (const folder of ['site', 'orig', 'wizard']) fs.mkdirSync(path.join(root, folder));
  pagePath = path.join(root, 'site', 'members.html');
  fs.writeFileSync(pagePath, ORIGINAL);
  fs.writeFileSync(path.join(root, 'orig', 'members.html'), ORIGINAL);
  result = JSON.parse(execFileSync(wizardProgram,
    [installFolder, path.join(root, 'wizard'), pagePath, 'Member', String(USER_COUNT)]).toString());
  site = await openSite(root);
  ({ origin, browser } = site);
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

async function expectOpens(user, password) {
  await withContext(browser, async (context) => {
    const { page, dialogs } = await openPage(context, `${origin}/site/members.html`);
    assert.ok(await loginFormShown(page), 'the login form is shown first');
    await submitLogin(page, password, user);
    await waitUnlocked(page);
    const { page: originalPage } = await openPage(context, `${origin}/orig/members.html`);
    assert.deepEqual(await rendered(page), await rendered(originalPage), `${user} sees the page as it was`);
    assert.deepEqual(dialogs, []);
  });
}

test('the window made the users with its auto-create dialog and locked the page', () => {
  assert.equal(result.multiUser, true);
  assert.ok(result.dialogs.includes('TFormAutoCreate'), result.dialogs.join(', '));
  assert.deepEqual(result.users.map(([user]) => user), ['Member0', 'Member1', 'Member2', 'Member3', 'Member4']);
  for (const [user, password] of result.users) assert.match(password, /^[0-9A-Za-z]{6}$/, user);
  assert.equal(new Set(result.users.map(([, password]) => password)).size, USER_COUNT, 'every password differs');
  assert.match(result.messages.at(-1), /^1 file\(s\) have been protected\.\r\n\r\nNote: the \.PreLock files/,
    result.messages.join(' | '));
  assert.deepEqual(result.lockedRows, [pagePath]);
  assert.equal(result.template, path.join(root, 'wizard', 'install', 'style', 'multiusers', 'classic.htm'));

  const locked = fs.readFileSync(pagePath, 'latin1');
  assert.ok(!locked.includes(SECRET), 'the locked page holds no plain content');
  assert.ok(locked.endsWith('\r\n<!--This Page is Password Protected-->'));
  assert.equal(fs.readFileSync(`${pagePath}.PreLock`, 'latin1'), ORIGINAL);
});

test('users the dialog made open the page with their own passwords', async () => {
  const [first, , , , last] = result.users;
  await expectOpens(...first);
  await expectOpens(...last);
});

test('another user\'s password, an unknown user and a wrong letter case open nothing', async () => {
  const [[firstUser, firstPassword], [secondUser, secondPassword]] = result.users;
  const tries = [
    [firstUser, secondPassword],
    [secondUser, firstPassword],
    [`Member${USER_COUNT}`, firstPassword],
    [firstUser.toUpperCase(), firstPassword],
  ];
  await withContext(browser, async (context) => {
    const { page, dialogs } = await openPage(context, `${origin}/site/members.html`);
    for (const [user, password] of tries) await submitLogin(page, password, user);
    assert.ok(await loginFormShown(page), 'the login form still shows');
    const { text } = await rendered(page);
    assert.ok(!text.includes(SECRET), 'no content is readable');
    assert.equal(dialogs.length, tries.length, dialogs.join(' | '));
  });
});
