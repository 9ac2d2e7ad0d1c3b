// Installs the build into a scratch prefix, moves the prefix elsewhere, and runs
// the programs there: they must find their shared files from their own location
// and write nothing into the prefix.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { lockAndUnlockSampleSite, readTree, run } from './installed_site.mjs';

const [buildFolder, wizardFlag] = process.argv.slice(2);
const withWizard = wizardFlag === 'wizard';

let scratch;
let prefix;
let installedTree;

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-install-'));
  const first = path.join(scratch, 'first-prefix');
  const install = run('cmake', ['--install', buildFolder, '--prefix', first]);
  assert.equal(install.status, 0, install.stdout + install.stderr);
  prefix = path.join(scratch, 'moved', 'elsewhere');
  fs.mkdirSync(path.dirname(prefix), { recursive: true });
  fs.renameSync(first, prefix);
  installedTree = readTree(prefix);
});

after(() => {
  // The prefix must be as the installer left it: no settings written into it.
  assert.deepEqual([...readTree(prefix).keys()].sort(), [...installedTree.keys()].sort());
  fs.rmSync(scratch, { recursive: true, force: true });
});

test('the usual layout: programs in bin, shared files in share/selvane, desktop files', () => {
  const expected = [
    'bin/selvane-cli',
    'share/selvane/style/singleuser',
    'share/selvane/style/multiusers',
    'share/selvane/help/index.html',
    'share/selvane/sample-site/index.html',
    'share/applications/org.selvane.Selvane.desktop',
    'share/icons/hicolor/scalable/apps/org.selvane.Selvane.svg',
    'share/metainfo/org.selvane.Selvane.metainfo.xml',
    'share/doc/selvane/copyright',
    'share/man/man1/selvane-cli.1.gz',
    'share/bash-completion/completions/selvane-cli',
  ];
  if (withWizard) expected.push('bin/selvane', 'share/man/man1/selvane.1.gz');
  for (const file of expected) assert.ok(fs.existsSync(path.join(prefix, file)), `${file} is installed`);
  assert.ok(![...installedTree.keys()].some((name) => name.endsWith('.ini')),
    'no settings file is installed; they belong to the user');
});

test('the moved selvane-cli finds its templates and locks and un-locks the sample site', () => {
  const version = run(path.join(prefix, 'bin/selvane-cli'), ['--version']);
  assert.equal(version.status, 0);
  assert.match(version.stdout, /^selvane-cli \d+\.\d+/);
  lockAndUnlockSampleSite(path.join(prefix, 'bin/selvane-cli'), path.join(prefix, 'share/selvane'),
    fs.mkdtempSync(path.join(scratch, 'cli-')));
});

test('the moved wizard renders its screenshots offscreen', { skip: !withWizard && 'built without the wizard' }, () => {
  const pictures = path.join(scratch, 'pictures');
  const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', HOME: scratch,
    XDG_CONFIG_HOME: path.join(scratch, 'wizard-config') };
  const result = run(path.join(prefix, 'bin/selvane'), ['--screenshots', pictures], { env });
  assert.equal(result.status, 0, result.stdout + result.stderr);
  const written = result.stdout.split('\n').filter(Boolean);
  assert.ok(written.length >= 5, `several pictures written: ${result.stdout}`);
  for (const file of written) {
    const bytes = fs.readFileSync(file);
    assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47], `${file} is a PNG`);
  }
  // The template step found the installed templates: a missing template folder
  // is reported on standard error.
  assert.doesNotMatch(result.stderr, /not found|cannot/i);
});

test('desktop entry and AppStream metadata validate', (t) => {
  const desktop = path.join(prefix, 'share/applications/org.selvane.Selvane.desktop');
  const metainfo = path.join(prefix, 'share/metainfo/org.selvane.Selvane.metainfo.xml');
  const validators = [
    ['desktop-file-validate', [desktop]],
    ['appstreamcli', ['validate', '--no-net', '--explain', metainfo]],
  ];
  for (const [program, args] of validators) {
    const result = run('sh', ['-c', `command -v ${program}`]);
    if (result.status !== 0) {
      t.diagnostic(`${program} is not installed; scripts/lib/setup.sh installs it`);
      assert.fail(`${program} is missing`);
    }
    const check = run(program, args);
    assert.equal(check.status, 0, `${program}: ${check.stdout}${check.stderr}`);
  }
});
