// Builds the Debian package of this build, unpacks it into a scratch folder and
// runs what it holds; lintian must find no error in it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { lockAndUnlockSampleSite, run } from './installed_site.mjs';

const [buildFolder] = process.argv.slice(2);

let scratch;
let packageFile;
let unpacked;

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-package-'));
  const cpack = run('cpack', ['-G', 'DEB', '-B', path.join(scratch, 'out'),
    '--config', path.join(buildFolder, 'CPackConfig.cmake')]);
  assert.equal(cpack.status, 0, cpack.stdout + cpack.stderr);
  packageFile = fs.readdirSync(path.join(scratch, 'out')).filter((name) => name.endsWith('.deb'))
    .map((name) => path.join(scratch, 'out', name))[0];
  assert.ok(packageFile, 'cpack wrote a .deb');
  unpacked = path.join(scratch, 'root');
  const extract = run('dpkg-deb', ['-x', packageFile, unpacked]);
  assert.equal(extract.status, 0, extract.stderr);
});

after(() => fs.rmSync(scratch, { recursive: true, force: true }));

test('the package names itself, its version, section, priority and dependencies', () => {
  const field = (name) => run('dpkg-deb', ['-f', packageFile, name]).stdout.trim();
  const version = run(path.join(buildFolder, 'bin/selvane-cli'), ['--version']).stdout.trim();
  assert.equal(`selvane-cli ${field('Version')}`, version, 'the package carries the program\'s version');
  assert.equal(field('Package'), 'selvane');
  assert.equal(field('Section'), 'web');
  assert.equal(field('Priority'), 'optional');
  assert.match(field('Depends'), /libqt6core6/, 'dependencies are worked out from the binaries');
  for (const library of ['libssl3', 'libcrypt1', 'libargon2-1']) {
    assert.match(field('Depends'), new RegExp(`\\b${library}\\b`), `${library}, opened when a job needs it, is named too`);
  }
  assert.match(field('Description'), /password-protect web pages/);
  // The long description keeps its own punctuation.
  assert.match(field('Description'), /visitor's browser; PHP and ASP/);
  assert.match(field('Description'), /login page; the command line/);
});

test('the unpacked selvane-cli runs, finds its files and locks the sample site', () => {
  const cli = path.join(unpacked, 'usr/bin/selvane-cli');
  const version = run(cli, ['--version']);
  assert.equal(version.status, 0, version.stderr);
  assert.match(version.stdout, /^selvane-cli \d+\.\d+/);
  lockAndUnlockSampleSite(cli, path.join(unpacked, 'usr/share/selvane'),
    fs.mkdtempSync(path.join(scratch, 'cli-')));
});

test('lintian reports no error', (t) => {
  if (run('sh', ['-c', 'command -v lintian']).status !== 0) {
    t.skip('lintian is not installed (scripts/lib/setup.sh installs it)');
    return;
  }
  const lintian = run('lintian', ['--no-tag-display-limit', packageFile]);
  t.diagnostic(lintian.stdout.trim() || 'lintian printed nothing');
  const errors = lintian.stdout.split('\n').filter((line) => line.startsWith('E:'));
  assert.deepEqual(errors, [], 'lintian errors');
});
