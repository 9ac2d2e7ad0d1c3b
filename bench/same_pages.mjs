#!/usr/bin/env node
// Locks one set of varied pages with two builds of the engine and compares what
// they wrote, byte for byte: the locked pages, their backups and their content
// files. A change meant only to make locking faster or leaner must leave every
// byte as it was.
//
//   node bench/same_pages.mjs BEFORE_BIN_DIR AFTER_BIN_DIR
//
// Each folder holds lock_pages, selvane-cli and the templates (style/). The
// pages cover UTF-8 with characters beyond the 8-bit code page, UTF-8 within
// it, byte-order marks, UTF-16, 8-bit pages read in a chosen code page, zero
// bytes, empty pages, the head copy, the stand-alone login, user lists, extra
// passwords, the page options and odd templates; the command line adds locking
// into an output folder (twice, so the second run finds its pages unchanged)
// and locking again from the backups.
//
// A stand-alone login names its content file with values drawn for each run;
// those names are set to one before the pages are compared.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [beforeDir, afterDir] = process.argv.slice(2).map((d) => path.resolve(d));
if (!beforeDir || !afterDir) {
  console.error('usage: same_pages.mjs BEFORE_BIN_DIR AFTER_BIN_DIR');
  process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-same-'));

const cjk = '東京の天気は晴れ、明日は雨が降るでしょう。港の倉庫には新しい荷物が届きました。';
const cyrillic = 'Съешь же ещё этих мягких французских булок да выпей чаю.';
const latin = 'Über die Straße fährt ein Fuhrwerk mit Äpfeln nach Hause.';
const emoji = 'Harbour 🚢 and anchor ⚓ in one line.';

function paragraphs(text, count) {
  let out = '';
  for (let i = 0; i < count; ++i) out += `<p>${i}: ${text}</p>\r\n`;
  return out;
}

const head = '<HEAD>\r\n<meta charset="utf-8">\r\n<title>Fixture ' + latin + '</title>\r\n' +
  '<style>p { color: #334; } /* ' + cjk + ' */</style>\r\n' +
  '<script type="text/javascript">var greeting = "' + cyrillic + '";</script>\r\n' +
  '<SCRIPT>document.title += "!";</SCRIPT><link rel="stylesheet" href="a.css">\r\n</HEAD>';

const utf8 = (s) => Buffer.from(s, 'utf8');
const latin1 = (s) => Buffer.from(s, 'latin1');

// name -> bytes of the page
const pages = {
  'mixed.html': utf8(`<!DOCTYPE html>\r\n<html>\r\n${head}\r\n<BODY class="x">\r\n` +
    paragraphs(`${latin} ${cjk} ${cyrillic} ${emoji}`, 3000) + '</BODY>\r\n</html>\r\n'),
  'latin-utf8.html': utf8(`<html><head><title>${latin}</title></head><body>` +
    paragraphs(latin, 500) + '</body></html>'),
  'ascii.html': utf8('<html><head><title>Plain</title></head><body onload="x()">' +
    paragraphs('Plain ASCII text, nothing else.', 300) + '</body></html>\n'),
  'eight-bit.html': latin1('<html><head><title>\xC4pfel</title></head><body>' +
    paragraphs('Caf\xE9 cr\xE8me \xFC\xF6\xE4 \xA9 \x80\x9F', 400) + '</body></html>'),
  'cyrillic-1251.html': Buffer.concat([utf8('<html><head></head><body><p>'),
    Buffer.from([0xC0, 0xC1, 0xC2, 0xE0, 0xE1, 0xFF, 0x20, 0xA8, 0xB8]), utf8('</p></body></html>')]),
  'bom.html': Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), utf8(`<html><head><title>${cjk}</title></head><body>` +
    paragraphs(cjk, 50) + '</body></html>')]),
  'double-bom.html': Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF]), utf8('<p>two marks</p>')]),
  'bom-latin.html': Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), utf8(`<p>${latin}</p>`)]),
  'only-bom.html': Buffer.from([0xEF, 0xBB, 0xBF]),
  'two-boms-only.html': Buffer.from([0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF]),
  'utf16le.html': Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(`<html><head><title>x</title></head><body><p>${cjk} ${latin}</p></body></html>`, 'utf16le')]),
  'utf16be.html': Buffer.concat([Buffer.from([0xFE, 0xFF]),
    Buffer.from(`<p>${cyrillic}</p>`, 'utf16le').swap16()]),
  'zero.html': Buffer.concat([utf8(`<p>${cjk}</p>`), Buffer.from([0]), utf8(`<p>${cyrillic} after the zero</p>`)]),
  'zero-first.html': Buffer.concat([Buffer.from([0]), utf8(`<p>${cjk}</p>`)]),
  'zero-then-cjk.html': Buffer.concat([utf8('<p>latin only</p>'), Buffer.from([0]), utf8(`<p>${cjk}</p>`)]),
  'empty.html': Buffer.alloc(0),
  'invalid-utf8.html': Buffer.concat([utf8(`<p>${cjk}</p>`), Buffer.from([0xE6, 0x9D]), utf8('<p>cut</p>')]),
  'overlong.html': Buffer.concat([utf8('<p>'), Buffer.from([0xC0, 0xAF, 0xE0, 0x80, 0xAF]), utf8('</p>')]),
  'surrogate.html': Buffer.concat([utf8('<p>'), Buffer.from([0xED, 0xA0, 0x80]), utf8(`${cjk}</p>`)]),
  'noncharacter.html': Buffer.concat([utf8('<p>'), Buffer.from([0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF]), utf8('</p>')]),
  'beyond-max.html': Buffer.concat([utf8('<p>'), Buffer.from([0xF4, 0x90, 0x80, 0x80]), utf8('</p>')]),
  'latin-1-edge.html': utf8('<p>\u00FF\u0100\u00C0</p>'),
  'yahoo.html': latin1('<html><head></head><body>This file is not intended to be viewed directly using a web ' +
    'browser.  To create a viewable file, use the <b>Preview in Browser</b> or <b>Publish to Yahoo! Web ' +
    'Hosting</b> commands from within Yahoo! SiteBuilder.<p>rest</p></body></html>'),
  'locked-looking.html': utf8('<p>text</p>\r\n<!-- mark -->'),
  'standalone.shtml': utf8(`<html>${head}<body>` + paragraphs(`${cjk} ${latin}`, 200) + '</body></html>'),
  'standalone-latin.html': latin1('<html><head><title>t</title></head><body><p>caf\xE9</p></body></html>'),
  'users.html': utf8(`<html><head><title>Users</title></head><body>` + paragraphs(`${cyrillic} ${emoji}`, 800) + '</body></html>'),
  'big.html': utf8('<html><head><title>Big</title></head><body>' + paragraphs(`${latin} ${cjk} ${cyrillic}`, 20000) + '</body></html>'),
};

// Templates beside the installed ones: no head, no body, placeholders and tags
// in odd places and letter cases.
const templates = {
  'bare.htm': '<form name="htform"><input type="password" name="qvpwd"></form>',
  'odd.htm': '<HTML><#DOCUMENTCLOSEFIREFOX><#REFRESHPAGE><Head><TITLE>odd</TITLE></HEAD>\r\n' +
    '<BODY bgcolor=white #SELVANE_ONLOAD><SELVANE_SCRIPT><form name="htform">' +
    '<input type="text" NAME="qvusr"><input type=password name=\'qvpwd\'></form>' +
    '<SELVANE_ENCRYPTOPTION></BODY></HTML>',
  'nobody.htm': '<html><head><title>x</title></head><form name="htform"><input name="qvpwd"></form></html>',
  'zero.htm': '<html><head></head><body><form name="htform"><input name="qvpwd"></form>\0after</body></html>',
};

const single = (name) => ['style', 'singleuser', name];
const multi = (name) => ['style', 'multiusers', name];
const own = (name) => ['own', name];
const users = [['anna', 'pass one'], ['Björn', 'Zweites Paßwort'], ['chen', '密码三号']];

// page, template, mode, type, settings, password
const jobs = [
  ['mixed.html', single('classic.htm'), 'single', 'page', { CopyHead: true }],
  ['mixed.html', single('classicblack.htm'), 'single', 'cookie', { CopyHead: true, Faster: true, Xp2Mark: true }],
  ['latin-utf8.html', single('classic.htm'), 'single', 'session', { CopyHead: true }],
  ['latin-utf8.html', single('textonly.htm'), 'single', 'page', { DoubleBytes: true }],
  ['ascii.html', single('classicyellow.htm'), 'single', 'page',
    { Onload: true, Refresh: true, StopLoading: true, DisableRememberPass: true, Xp2Mark: true }],
  ['ascii.html', own('odd.htm'), 'multi', 'page', { Onload: true, DisableRememberUser: true, DisableRememberPass: true,
    UserChain: users, UserCase: true, CopyHead: true }],
  ['eight-bit.html', single('classic.htm'), 'single', 'page', { DoubleBytes: true, CharsetIndex: 14, CopyHead: true }],
  ['eight-bit.html', single('classic.htm'), 'single', 'page', { CopyHead: true, Print: true, Offline: true }],
  ['cyrillic-1251.html', single('classic.htm'), 'single', 'page', { DoubleBytes: true, CharsetIndex: 13 }],
  ['cyrillic-1251.html', single('classic.htm'), 'single', 'page', { DoubleBytes: true, CharsetIndex: 21 }],
  ['bom.html', single('classic.htm'), 'single', 'page', { CopyHead: true }],
  ['double-bom.html', single('classic.htm'), 'single', 'page', {}],
  ['bom-latin.html', single('classic.htm'), 'single', 'page', { DoubleBytes: true }],
  ['only-bom.html', single('classic.htm'), 'single', 'page', {}],
  ['two-boms-only.html', single('classic.htm'), 'single', 'page', {}],
  ['utf16le.html', single('classic.htm'), 'single', 'page', { CopyHead: true }],
  ['utf16be.html', single('classic.htm'), 'single', 'page', { DoubleBytes: true }],
  ['zero.html', single('classic.htm'), 'single', 'page', {}],
  ['zero-first.html', single('classic.htm'), 'single', 'page', {}],
  ['zero-then-cjk.html', single('classic.htm'), 'single', 'page', { CopyHead: true }],
  ['empty.html', single('classic.htm'), 'single', 'page', {}],
  ['invalid-utf8.html', single('classic.htm'), 'single', 'page', { DoubleBytes: true, CharsetIndex: 31 }],
  ['overlong.html', single('classic.htm'), 'single', 'page', {}],
  ['surrogate.html', single('classic.htm'), 'single', 'page', {}],
  ['noncharacter.html', single('classic.htm'), 'single', 'page', {}],
  ['beyond-max.html', single('classic.htm'), 'single', 'page', {}],
  ['latin-1-edge.html', single('classic.htm'), 'single', 'page', { CopyHead: true }],
  ['yahoo.html', single('classic.htm'), 'single', 'page', { Yahoo: true }],
  ['locked-looking.html', single('classic.htm'), 'single', 'page', {}],
  ['standalone.shtml', single('classic.htm'), 'single', 'page', { CopyHead: true }],
  ['standalone-latin.html', single('classic.htm'), 'single', 'cookie', { StandaloneLogin: true, DoubleBytes: true }],
  ['users.html', multi('classic.htm'), 'multi', 'session', { UserChain: users, PassCase: true }],
  ['users.html', multi('textonly.htm'), 'multi', 'cookie', { UserChain: users, Alert: true,
    EdtAlert: 'Wrong "password" </script>', Redirect: true, EdtRedirect: 'https://example.org/no?a=1&b=2',
    ErrorAttempts: 3, RedirectTarget: '_top' }],
  ['big.html', single('classic.htm'), 'single', 'cookie', { MorePasswords: true,
    ExtraPasswords: ['second one', 'Dritte'], Refer: true, EdtRefer: 'example.org', EdtRedirectTo: 'https://x.example/' }],
  ['big.html', own('bare.htm'), 'single', 'page', { Faster: true, RightClick: true, TextSelection: true, Link: true }],
  ['mixed.html', own('nobody.htm'), 'single', 'page', { CopyHead: true }],
  ['latin-utf8.html', own('zero.htm'), 'single', 'page', {}],
  ['ascii.html', own('odd.htm'), 'single', 'session', { Onload: true, Refresh: true }],
];

function writeInputs(folder) {
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, bytes] of Object.entries(pages)) fs.writeFileSync(path.join(folder, name), bytes);
}

// Runs every job with one build's lock_pages; each job locks its own copy.
function lockWithEngine(binDir, folder) {
  fs.mkdirSync(path.join(folder, 'own'), { recursive: true });
  for (const [name, text] of Object.entries(templates)) fs.writeFileSync(path.join(folder, 'own', name), text, 'latin1');
  const list = jobs.map(([page, template, mode, type, settings], i) => {
    const dir = path.join(folder, `job${String(i).padStart(2, '0')}`);
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, page), pages[page]);
    const templatePath = template[0] === 'own' ? path.join(folder, ...template) : path.join(binDir, ...template);
    return { page: path.join(dir, page), password: 'Harbour 7 Ünïcode', mode, type, template: templatePath, settings };
  });
  fs.writeFileSync(path.join(folder, 'jobs.json'), JSON.stringify(list));
  const results = JSON.parse(execFileSync(path.join(binDir, 'lock_pages'), [path.join(folder, 'jobs.json')]).toString());
  fs.rmSync(path.join(folder, 'jobs.json'));
  return results.map((r) => ({ written: r.written, messages: r.messages.map((m) => m.replaceAll(folder, '<dir>')) }));
}

// The command line: into an output folder twice, then in place and again from
// the backups.
function lockWithCli(binDir, folder) {
  const cli = path.join(binDir, 'selvane-cli');
  const site = path.join(folder, 'site');
  writeInputs(site);
  const passwordFile = path.join(folder, 'password.txt');
  fs.writeFileSync(passwordFile, 'Cli password 9\n');
  const said = [];
  const run = (...args) => {
    const result = spawnSync(cli, ['lock', '--quiet', '--password-file', passwordFile, ...args], { encoding: 'utf8' });
    said.push(`${result.status}: ${result.stderr.replaceAll(folder, '<dir>')}`);
  };
  run('--output', path.join(folder, 'out'), site);
  // A file written again is a new file (new inode) under the old name.
  const stamp = (name) => {
    const status = fs.statSync(path.join(folder, 'out', name), { bigint: true });
    return `${status.ino}/${status.mtimeNs}`;
  };
  const stamps = Object.fromEntries(fs.readdirSync(path.join(folder, 'out')).map((n) => [n, stamp(n)]));
  run('--output', path.join(folder, 'out'), site);
  const rewritten = fs.readdirSync(path.join(folder, 'out')).filter((n) => stamp(n) !== stamps[n])
    .map(runFreeName);
  run(site);
  run('--if-locked', 'relock', site);
  fs.rmSync(passwordFile);
  return { rewritten, said };
}

// A stand-alone content file's name without the values drawn for its run.
function runFreeName(name) {
  return name.replace(/_[0-9A-Za-z]+(\.[a-z]+)$/, '_RUN$1');
}

// All files under a folder, with stand-alone content file names made equal.
function filesOf(folder) {
  const out = new Map();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else out.set(runFreeName(path.relative(folder, full)), fs.readFileSync(full));
    }
  };
  walk(folder);
  return out;
}

// The content of a stand-alone login's page is a redirect to its content file,
// whose name differs from run to run (in length too), so those pages are
// compared by the parts around the chunk array.
function standaloneComparable(bytes) {
  const text = bytes.toString('latin1');
  const from = text.indexOf('var NNNII=[');
  const to = text.indexOf('];\r\n', from);
  if (from < 0 || to < 0) return bytes;
  return Buffer.from(`${text.slice(0, from)}<array>${text.slice(to)}`, 'latin1');
}

let differences = 0;
function compare(label, before, after) {
  const names = new Set([...before.keys(), ...after.keys()]);
  for (const name of [...names].sort()) {
    const a = before.get(name);
    const b = after.get(name);
    const standalone = /shtml|standalone/.test(name);
    const same = a && b && (standalone ? standaloneComparable(a).equals(standaloneComparable(b)) : a.equals(b));
    if (!same) {
      ++differences;
      let at = -1;
      if (a && b) for (let i = 0; i < Math.min(a.length, b.length); ++i) if (a[i] !== b[i]) { at = i; break; }
      console.log(`DIFFERENT ${label} ${name}: ${a ? a.length : 'missing'} / ${b ? b.length : 'missing'} bytes` +
        (at >= 0 ? `, first difference at ${at}` : ''));
    }
  }
  return names.size;
}

try {
  const results = {};
  let files = 0;
  for (const [label, dir] of [['before', beforeDir], ['after', afterDir]]) {
    const folder = path.join(scratch, label);
    results[label] = { engine: lockWithEngine(dir, path.join(folder, 'engine')), cli: lockWithCli(dir, path.join(folder, 'cli')) };
  }
  files += compare('engine', filesOf(path.join(scratch, 'before', 'engine')), filesOf(path.join(scratch, 'after', 'engine')));
  files += compare('cli', filesOf(path.join(scratch, 'before', 'cli')), filesOf(path.join(scratch, 'after', 'cli')));
  if (JSON.stringify(results.before) !== JSON.stringify(results.after)) {
    ++differences;
    console.log('DIFFERENT results:', JSON.stringify(results.before), JSON.stringify(results.after));
  }
  const written = results.after.engine.filter((r) => r.written).length;
  console.log(`${jobs.length} engine jobs (${written} written) and 4 command-line runs; ${files} files compared; ` +
    `${differences} differences; pages rewritten by the second output run: ${results.after.cli.rewritten.length}`);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
process.exit(differences === 0 ? 0 : 1);
