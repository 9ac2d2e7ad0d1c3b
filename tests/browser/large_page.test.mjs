// A locked page far larger than a script call's argument list can carry (about
// 20 MB of content, some 80,000 chunks) still opens in Chromium with its
// password and shows its content to the last paragraph.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loginFormShown, openPage, openSite, withContext } from './harness.mjs';

const [lockPagesProgram, installFolder] = process.argv.slice(2);
const PASSWORD = 'large harbour';
const LAST = 'Last paragraph: the lighthouse keeper signs off.';
const CONTENT_BYTES = 20 * 1024 * 1024;

let root;
let site;
let lockResult;

function largePage() {
  const parts = ['<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Large page</title>\r\n</head>\r\n<body>\r\n'];
  let size = parts[0].length;
  for (let i = 0; size < CONTENT_BYTES; ++i) {
    const p = `<p>Paragraph ${i}: tide tables, cargo lists and crew rosters of the northern harbour.</p>\r\n`;
    parts.push(p);
    size += p.length;
  }
  parts.push(`<p id="last">${LAST}</p>\r\n</body>\r\n</html>\r\n`);
  return parts.join('');
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-large-'));
  const page = path.join(root, 'large.html');
  fs.writeFileSync(page, largePage(), 'latin1');
  const jobs = [{
    page, password: PASSWORD, mode: 'single', type: 'page',
    template: path.join(installFolder, 'style', 'singleuser', 'classic.htm'), settings: {},
  }];
  fs.writeFileSync(path.join(root, 'jobs.json'), JSON.stringify(jobs));
  [lockResult] = JSON.parse(execFileSync(lockPagesProgram, [path.join(root, 'jobs.json')]).toString());
  site = await openSite(root);
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

test('a 20 MB page opens with its password and shows its last paragraph', async () => {
  assert.equal(lockResult.written, true, lockResult.messages.join(' | '));
  const locked = fs.readFileSync(path.join(root, 'large.html'), 'latin1');
  const chunks = locked.slice(locked.indexOf('var NNNII=['), locked.indexOf('];\r\n')).split("',").length;
  assert.ok(chunks > 80000, `${chunks} chunks`);
  assert.ok(!locked.includes(LAST));

  await withContext(site.browser, async (context) => {
    const { page } = await openPage(context, `${site.origin}/large.html`);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    assert.ok(await loginFormShown(page));
    await page.fill('input[name=qvpwd]', PASSWORD);
    // The whole decryption runs inside this call; its result says it got through.
    assert.equal(await page.evaluate(() => htaction()), true);
    const last = await page.evaluate(() => {
      const p = document.getElementById('last');
      return { text: p && p.textContent, paragraphs: document.getElementsByTagName('p').length };
    });
    assert.equal(last.text, LAST);
    assert.ok(last.paragraphs > 200000, `${last.paragraphs} paragraphs`);
    assert.deepEqual(errors, []);
  });
});
