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

test('the wizard names an unknown option without a display', { skip: !withWizard && 'built without the wizard' }, () => {
  const env = { ...process.env, HOME: scratch, XDG_CONFIG_HOME: path.join(scratch, 'wizard-config') };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  const result = run(path.join(prefix, 'bin/selvane'), ['--bogus'], { env });
  assert.equal(result.signal, null, result.stderr);
  assert.equal(result.status, 1, result.stderr);
  assert.match(result.stderr, /Unknown option 'bogus'/);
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

// The options of each command as the installed --help lists them, read here
// apart from the generator so that a command or option it drops is noticed.
function commandsOfHelp(help) {
  const commands = new Map();
  const general = [];
  let current = null;
  for (const line of help.split('\n')) {
    const list = /^Options of ([a-z]+):$/.exec(line);
    if (list) {
      current = [];
      commands.set(list[1], current);
      continue;
    }
    const option = /^  (?:(-[a-z]), )?(--[a-z][a-z-]*)/.exec(line);
    if (option) (current ?? general).push(...option.slice(1).filter(Boolean));
    else if (line !== '' && !line.startsWith('      ')) current = null;
  }
  return { commands, general };
}

test('the installed bash completion parses and completes every command and option', () => {
  const completion = path.join(prefix, 'share/bash-completion/completions/selvane-cli');
  const syntax = run('bash', ['-n', completion]);
  assert.equal(syntax.status, 0, `bash -n: ${syntax.stderr}`);

  const help = run(path.join(prefix, 'bin/selvane-cli'), ['--help']);
  assert.equal(help.status, 0);
  const { commands, general } = commandsOfHelp(help.stdout);
  assert.deepEqual([...commands.keys()], ['lock', 'unlock', 'verify', 'recover']);

  // A folder to complete names in: a sub-folder, a user list, a project, a text.
  const folder = fs.mkdtempSync(path.join(scratch, 'complete-'));
  fs.mkdirSync(path.join(folder, 'site'));
  for (const name of ['users.csv', 'site.prj', 'notes.txt']) fs.writeFileSync(path.join(folder, name), '');

  // Runs the completion function in a bash that sourced only the installed file,
  // as bash does for "selvane-cli WORDS<Tab>" with the cursor on the last word.
  const complete = (...words) => {
    const script = 'source "$1" || exit 3; shift; complete -p selvane-cli | grep -q -- "-F _selvane_cli" || exit 4; '
      + 'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _selvane_cli; printf "%s\\n" "${COMPREPLY[@]}"';
    const result = run('bash', ['--norc', '--noprofile', '-c', script, 'bash', completion, 'selvane-cli', ...words],
      { cwd: folder, env: { ...process.env, SELVANE_COMPLETION_PROBE: '1' } });
    assert.equal(result.status, 0, `completing ${words.join(' ')}: ${result.stderr}`);
    assert.equal(result.stderr, '', `completing ${words.join(' ')}`);
    return result.stdout.split('\n').filter(Boolean).sort();
  };

  assert.deepEqual(complete(''), [...commands.keys(), ...general].sort());
  for (const [command, options] of commands) {
    assert.deepEqual(complete(command.slice(0, -1)), [command], `${command} from its start`);
    assert.deepEqual(complete(command, '--'), [...options].sort(), `options of ${command}`);
    for (const option of options) {
      assert.ok(complete(command, option.slice(0, -1)).includes(option), `${command} ${option} from its start`);
      // After the option's value, the next word is again an option or a page.
      assert.deepEqual(complete(command, option, 'value', '--').sort(), [...options].sort(),
        `${command} ${option} VALUE --`);
    }
  }

  // What each kind of value offers.
  const values = [
    [['lock', '--output', ''], ['site']],
    [['lock', '--users', ''], ['site', 'users.csv']],
    [['lock', '--project', ''], ['site', 'site.prj']],
    [['lock', '--options', ''], ['site']],
    [['unlock', '--project', 's'], ['site', 'site.prj']],
    [['lock', '--if-locked', ''], ['ask', 'relock', 'skip', 'stop']],
    [['lock', '--if-locked', 're'], ['relock']],
    [['lock', '--template', 'n'], ['notes.txt']],
    [['verify', '--password-file', ''], ['notes.txt', 'site', 'site.prj', 'users.csv']],
    [['recover', '--password-env', 'SELVANE_COMPLETION_P'], ['SELVANE_COMPLETION_PROBE']],
    [['recover', '--user', ''], []],
    [['unlock', 'si'], ['site', 'site.prj']],
  ];
  for (const [words, expected] of values) assert.deepEqual(complete(...words), expected, words.join(' '));
});
