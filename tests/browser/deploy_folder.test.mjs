// A site locked into a deploy folder by selvane-cli: the sources stay as they
// were, the folder holds the whole site with its pages locked, and the pages
// open in headless Chromium with the password. A second run after one page
// changed rewrites that page only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loginFormShown, openPage, openSite, rendered, submitLogin, waitUnlocked, withContext } from './harness.mjs';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');
const PASSWORD = 'deploy \u00e9t\u00e9 7';

const sourceFiles = {
  'index.html': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Home</title>' +
    '<link rel="stylesheet" href="css/site.css"></head><body><p>Welcome home</p></body></html>',
  'about/team.htm': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Team</title></head>' +
    '<body><p>Caf\u00e9 team \u6771\u4eac</p></body></html>',
  'css/site.css': 'p { color: rgb(1, 2, 3); }',
  'img/logo.png': Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'),
  'docs/readme.txt': 'plain text, not a page',
};

let scratch;
let source;
let output;
let site;

// Every file below a folder with the hash of its bytes.
function tree(root) {
  const files = {};
  for (const entry of fs.readdirSync(root, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    files[path.relative(root, file)] = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
  }
  return files;
}

function lockIntoOutput() {
  return execFileSync(cli, ['lock', '--password-env', 'DEPLOY_PASSWORD', '--output', output, source], {
    env: { ...process.env, DEPLOY_PASSWORD: PASSWORD, XDG_CONFIG_HOME: path.join(scratch, 'config') },
    encoding: 'utf8',
  });
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-deploy-'));
  source = path.join(scratch, 'source');
  output = path.join(scratch, 'deploy');
  for (const [name, bytes] of Object.entries(sourceFiles)) {
    fs.mkdirSync(path.dirname(path.join(source, name)), { recursive: true });
    fs.writeFileSync(path.join(source, name), bytes);
  }
  site = await openSite(output, (file) => (file.endsWith('.css') ? 'text/css' : 'text/html'));
});

after(async () => {
  await site?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test('the sources stay as they were and the folder holds the whole site, pages locked', () => {
  const before = tree(source);
  lockIntoOutput();
  assert.deepEqual(tree(source), before, 'no source file changed, none was added');
  const deployed = tree(output);
  assert.deepEqual(Object.keys(deployed).sort(), Object.keys(before).sort(), 'every file, no .PreLock');
  for (const name of ['css/site.css', 'img/logo.png', 'docs/readme.txt']) {
    assert.equal(deployed[name], before[name], `${name} is copied as it is`);
  }
  for (const name of ['index.html', 'about/team.htm']) {
    assert.notEqual(deployed[name], before[name], `${name} is locked`);
    assert.ok(!fs.readFileSync(path.join(output, name), 'utf8').includes('Welcome home'));
  }
});

test('the deployed pages open in Chromium with the password, with their styles', async () => {
  await withContext(site.browser, async (context) => {
    for (const [name, text] of [['index.html', 'Welcome home'], ['about/team.htm', 'Caf\u00e9 team \u6771\u4eac']]) {
      const { page } = await openPage(context, `${site.origin}/${name}`);
      assert.ok(await loginFormShown(page), `${name} asks for the password`);
      await submitLogin(page, PASSWORD);
      await waitUnlocked(page);
      assert.equal((await rendered(page)).text, text);
      if (name === 'index.html') {
        await page.waitForFunction(() => getComputedStyle(document.querySelector('p')).color === 'rgb(1, 2, 3)');
      }
      await page.close();
    }
  });
});

test('a second run after one page changed rewrites that page only', () => {
  const first = tree(output);
  const stamps = Object.fromEntries(Object.keys(first).map((name) => [name, fs.statSync(path.join(output, name)).mtimeMs]));
  fs.writeFileSync(path.join(source, 'about/team.htm'), sourceFiles['about/team.htm'].replace('team', 'crew'));
  lockIntoOutput();
  const second = tree(output);
  for (const name of Object.keys(first)) {
    if (name === 'about/team.htm') {
      assert.notEqual(second[name], first[name], 'the changed page is locked again');
    } else {
      assert.equal(second[name], first[name], `${name} keeps its bytes`);
      assert.equal(fs.statSync(path.join(output, name)).mtimeMs, stamps[name], `${name} is not written again`);
    }
  }
});
