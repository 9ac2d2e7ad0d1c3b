// What the installation tests share: running an installed selvane-cli over a
// copy of the sample site it ships, and reading a folder's files.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const PAGE_COMMENT = '<!--This Page is Password Protected-->';

export function run(program, args, options = {}) {
  const result = spawnSync(program, args, { encoding: 'utf8', ...options });
  if (result.error) throw result.error;
  return result;
}

// Every file below root, as relative path -> bytes.
export function readTree(root) {
  const files = new Map();
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.set(path.relative(root, full), fs.readFileSync(full));
    }
  };
  walk(root);
  return files;
}

// Copies the sample site out of an installed share folder, locks it with the
// installed command line, checks every page is locked with its original kept,
// un-locks it, and checks the site is back to the shipped bytes.
export function lockAndUnlockSampleSite(cli, shareFolder, scratch) {
  const site = path.join(scratch, 'site');
  fs.cpSync(path.join(shareFolder, 'sample-site'), site, { recursive: true });
  const shipped = readTree(site);
  const pages = [...shipped.keys()].filter((name) => name.endsWith('.html'));
  assert.ok(pages.length > 0, 'the sample site holds pages');

  const passwordFile = path.join(scratch, 'password.txt');
  fs.writeFileSync(passwordFile, 'Harbour-Lights-42\n');
  const env = { ...process.env, HOME: scratch, XDG_CONFIG_HOME: path.join(scratch, 'config') };
  const lock = run(cli, ['lock', '--password-file', passwordFile, site], { env });
  assert.equal(lock.status, 0, `lock failed: ${lock.stdout}${lock.stderr}`);
  for (const page of pages) {
    const locked = fs.readFileSync(path.join(site, page), 'latin1');
    assert.ok(locked.trimEnd().endsWith(PAGE_COMMENT), `${page} is locked`);
    const paragraphs = shipped.get(page).toString('latin1').match(/<p>([^<]{20,})<\/p>/g) ?? [];
    for (const paragraph of paragraphs) {
      assert.ok(!locked.includes(paragraph), `${page} shows none of its text before a login`);
    }
    assert.deepEqual(fs.readFileSync(path.join(site, `${page}.PreLock`)), shipped.get(page),
      `${page}.PreLock holds the original`);
  }

  const unlock = run(cli, ['unlock', site], { env });
  assert.equal(unlock.status, 0, `unlock failed: ${unlock.stdout}${unlock.stderr}`);
  assert.deepEqual(readTree(site), shipped, 'un-lock gives back the shipped site');
}
