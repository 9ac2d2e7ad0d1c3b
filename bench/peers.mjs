#!/usr/bin/env node
// Side-by-side figures of selvane-cli and two open tools that encrypt HTML pages
// for in-browser decryption, StatiCrypt and PageCrypt, measured in one run:
//
//   node bench/peers.mjs --selvane after=build/release/bin/selvane-cli \
//                        [--selvane before=/path/to/older/selvane-cli] [--runs 3]
//                        [--only lock,folder,unlock,browser,site] [--unlock-sizes 1000,10000]
//
// A build may be named twice with lock options after "::", for example
// --selvane strong=build/release/bin/selvane-cli::--strong for strong pages.
//
// The peers are installed from npm into a scratch folder (never into this
// repository). Every figure is the median of --runs runs, each on fresh copies of
// the inputs; times and peak memory come from /usr/bin/time. Chromium opening
// times run the real login of each page in headless Chromium from a server on
// 127.0.0.1. Prints a Markdown table. On a shared machine the figures are noisy:
// compare what was measured in the same run.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const PEERS = { staticrypt: '3.5.4', pagecrypt: '7.1.0' };
const PASSWORD = 'bench harbour 42';
const LAST = 'The last paragraph of the page.';

function parseArguments(argv) {
  const options = { selvane: [], runs: 3, only: null, unlockSizes: [1000, 10000] };
  for (let i = 0; i < argv.length; ++i) {
    const value = argv[i + 1];
    switch (argv[i]) {
      case '--selvane': {
        // NAME=PROGRAM, optionally followed by "::" and lock options of that
        // build, such as "strong=build/release/bin/selvane-cli::--strong".
        const at = value.indexOf('=');
        const [program, extra = ''] = (at < 0 ? value : value.slice(at + 1)).split('::');
        options.selvane.push({ name: at < 0 ? 'selvane-cli' : value.slice(0, at), program,
          lockOptions: extra.split(' ').filter(Boolean) });
        ++i;
        break;
      }
      case '--runs': options.runs = Number(value); ++i; break;
      case '--only': options.only = new Set(value.split(',')); ++i; break;
      case '--unlock-sizes': options.unlockSizes = value.split(',').map(Number); ++i; break;
      default: throw new Error(`unknown argument ${argv[i]}`);
    }
  }
  if (options.selvane.length === 0) throw new Error('name at least one selvane-cli with --selvane');
  for (const s of options.selvane) s.program = path.resolve(s.program);
  return options;
}

const options = parseArguments(process.argv.slice(2));
const wanted = (part) => !options.only || options.only.has(part);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-bench-'));
const log = (line) => process.stderr.write(`${line}\n`);

// --- inputs -----------------------------------------------------------------

const texts = [
  'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.',
  'Über die Straße fährt ein Fuhrwerk mit Äpfeln, Birnen und Körben voller Nüsse nach Hause.',
  '東京の天気は晴れ、明日は雨が降るでしょう。港の倉庫には新しい荷物が届きました。',
  'Съешь же ещё этих мягких французских булок да выпей чаю, сказал капитан команде.',
];

// A UTF-8 page of about `bytes` bytes whose text mixes Latin, CJK and Cyrillic.
function mixedPage(bytes) {
  const parts = ['<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>Bench page</title>\n</head>\n<body>\n'];
  let size = Buffer.byteLength(parts[0]);
  for (let i = 0; size < bytes; ++i) {
    const p = `<p>${i}: ${texts[i % texts.length]}</p>\n`;
    parts.push(p);
    size += Buffer.byteLength(p);
  }
  parts.push(`<p id="last">${LAST}</p>\n</body>\n</html>\n`);
  return parts.join('');
}

function writeSite(folder, pages, bytes) {
  fs.mkdirSync(folder, { recursive: true });
  const content = mixedPage(bytes);
  for (let i = 0; i < pages; ++i) fs.writeFileSync(path.join(folder, `page${i}.html`), content);
}

// --- tools ------------------------------------------------------------------

function installPeers() {
  const folder = path.join(scratch, 'peers');
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, 'package.json'), '{"private":true}');
  execFileSync('npm', ['install', '--no-audit', '--no-fund', '--silent',
    ...Object.entries(PEERS).map(([name, version]) => `${name}@${version}`)], { cwd: folder, stdio: 'inherit' });
  return {
    staticrypt: path.join(folder, 'node_modules', '.bin', 'staticrypt'),
    pagecrypt: path.join(folder, 'node_modules', '.bin', 'pagecrypt'),
  };
}

// Runs a command under /usr/bin/time; returns wall seconds and peak memory (MB).
function timed(command, args, cwd) {
  const report = path.join(scratch, 'time.txt');
  const run = spawnSync('/usr/bin/time', ['-f', '%e %M', '-o', report, command, ...args],
    { cwd, stdio: ['ignore', 'ignore', 'pipe'], maxBuffer: 64 * 1024 * 1024 });
  if (run.status !== 0) throw new Error(`${command} ${args.join(' ')} failed: ${run.stderr}`);
  const [seconds, kilobytes] = fs.readFileSync(report, 'utf8').trim().split('\n').pop().split(' ').map(Number);
  return { seconds, mb: kilobytes / 1024 };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Runs prepare() then measure() --runs times; medians of the figures.
function medianOf(prepare, measure) {
  const figures = [];
  for (let run = 0; run < options.runs; ++run) {
    const input = prepare(run);
    figures.push(measure(input));
  }
  return { seconds: median(figures.map((f) => f.seconds)), mb: median(figures.map((f) => f.mb)) };
}

const passwordFile = path.join(scratch, 'password.txt');
fs.writeFileSync(passwordFile, `${PASSWORD}\n`);

const selvaneLock = (s, target) =>
  timed(s.program, ['lock', ...s.lockOptions, '--password-file', passwordFile, target]);
const staticryptLock = (bin, target, out, recursive) =>
  timed(bin, [target, ...(recursive ? ['-r'] : []), '-p', PASSWORD, '--short', '-d', out, '--config', 'false'],
    path.dirname(target));
const pagecryptLock = (bin, target, out) => timed(bin, [target, out, PASSWORD]);

// --- measurements -------------------------------------------------------------

const results = [];
const row = (work, tool, figure, note = '') => {
  results.push({ work, tool, figure, note });
  log(`${work} | ${tool} | ${figure}`);
};
const fmt = ({ seconds, mb }) => `${seconds.toFixed(2)} s, ${Math.round(mb)} MB peak`;

const peers = installPeers();
const bigPage = mixedPage(10 * 1024 * 1024);
const smallSite = path.join(scratch, 'site200');
writeSite(smallSite, 200, 20 * 1024);

function freshCopy(name, run, source) {
  const folder = path.join(scratch, 'runs', `${name}-${run}`);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  if (typeof source === 'string' && fs.existsSync(source) && fs.statSync(source).isDirectory()) {
    fs.cpSync(source, folder, { recursive: true });
    return folder;
  }
  const file = path.join(folder, 'page.html');
  fs.writeFileSync(file, source);
  return file;
}

if (wanted('lock')) {
  for (const s of options.selvane) {
    row('lock one 10 MB UTF-8 page', s.name,
      fmt(medianOf((run) => freshCopy(`lock-${s.name}`, run, bigPage), (file) => selvaneLock(s, file))));
  }
  row('lock one 10 MB UTF-8 page', `StatiCrypt ${PEERS.staticrypt}`,
    fmt(medianOf((run) => freshCopy('lock-staticrypt', run, bigPage),
      (file) => staticryptLock(peers.staticrypt, file, path.join(path.dirname(file), 'out')))));
  row('lock one 10 MB UTF-8 page', `PageCrypt ${PEERS.pagecrypt}`,
    fmt(medianOf((run) => freshCopy('lock-pagecrypt', run, bigPage),
      (file) => pagecryptLock(peers.pagecrypt, file, path.join(path.dirname(file), 'out.html')))));
}

if (wanted('folder')) {
  for (const s of options.selvane) {
    row('lock a folder of 200 pages of 20 KB', s.name,
      fmt(medianOf((run) => freshCopy(`folder-${s.name}`, run, smallSite), (folder) => selvaneLock(s, folder))));
  }
  row('lock a folder of 200 pages of 20 KB', `StatiCrypt ${PEERS.staticrypt}`,
    fmt(medianOf((run) => freshCopy('folder-staticrypt', run, smallSite),
      (folder) => staticryptLock(peers.staticrypt, folder, `${folder}-out`, true))));
}

if (wanted('unlock')) {
  for (const pages of options.unlockSizes) {
    const site = path.join(scratch, `unlock${pages}`);
    writeSite(site, pages, 20 * 1024);
    for (const s of options.selvane) {
      row(`un-lock ${pages} pages of 20 KB in one folder`, s.name, fmt(medianOf((run) => {
        const folder = freshCopy(`unlock${pages}-${s.name}`, run, site);
        selvaneLock(s, folder);
        return folder;
      }, (folder) => timed(s.program, ['unlock', folder]))));
    }
    fs.rmSync(site, { recursive: true, force: true });
  }
}

// --- Chromium -----------------------------------------------------------------

function serve(root) {
  const server = http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    // As a web server types them: the site's service worker must come as a script.
    const type = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.json': 'application/json' }[
      path.extname(file).toLowerCase()] ?? 'text/html';
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// How to log in on each kind of page; null for a page that needs no login.
const logins = {
  plain: null,
  selvane: { field: 'input[name=qvpwd]', submit: 'button[type=submit], input[type=submit]' },
  staticrypt: { field: '#staticrypt-password', submit: '.staticrypt-decrypt-button' },
  pagecrypt: { field: '#pwd', submit: 'input[type=submit]' },
};

// Resolves once the page's last paragraph is laid out.
const lastParagraphShown = (page) => page.waitForFunction(() => {
  const last = document.getElementById('last');
  return last && last.getBoundingClientRect().height > 0;
}, null, { polling: 50 });

function launchBrowser() {
  const require = createRequire(path.join(process.cwd(), 'package.json'));
  return require('playwright-core').chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
}

// Seconds from the start of navigation until the last paragraph is in the
// document: load, the password typed and sent, decryption and rendering.
async function openTime(browser, address, login) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(300000);
    const start = Date.now();
    await page.goto(address, { waitUntil: 'load' });
    if (login) {
      await page.fill(login.field, PASSWORD);
      await page.click(login.submit, { noWaitAfter: true });
    }
    await lastParagraphShown(page);
    return (Date.now() - start) / 1000;
  } finally {
    await context.close();
  }
}

if (wanted('browser')) {
  const root = path.join(scratch, 'web');
  fs.mkdirSync(root);
  const pages = [];
  for (const [label, bytes] of [['1 MB', 1024 * 1024], ['10 MB', 10 * 1024 * 1024]]) {
    const source = mixedPage(bytes);
    const tag = label.replace(' ', '');
    fs.writeFileSync(path.join(root, `plain-${tag}.html`), source);
    pages.push({ label, tool: 'plain page', file: `plain-${tag}.html`, login: logins.plain });
    for (const s of options.selvane) {
      const file = path.join(root, `${s.name}-${tag}.html`);
      fs.writeFileSync(file, source);
      selvaneLock(s, file);
      pages.push({ label, tool: s.name, file: path.basename(file), login: logins.selvane });
    }
    const input = path.join(scratch, `source-${tag}.html`);
    fs.writeFileSync(input, source);
    const staticOut = path.join(scratch, `static-${tag}`);
    staticryptLock(peers.staticrypt, input, staticOut);
    fs.copyFileSync(path.join(staticOut, path.basename(input)), path.join(root, `staticrypt-${tag}.html`));
    pages.push({ label, tool: `StatiCrypt ${PEERS.staticrypt}`, file: `staticrypt-${tag}.html`, login: logins.staticrypt });
    pagecryptLock(peers.pagecrypt, input, path.join(root, `pagecrypt-${tag}.html`));
    pages.push({ label, tool: `PageCrypt ${PEERS.pagecrypt}`, file: `pagecrypt-${tag}.html`, login: logins.pagecrypt });
  }
  const server = await serve(root);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  try {
    for (const p of pages) {
      const times = [];
      let failure = '';
      for (let run = 0; run < options.runs; ++run) {
        try {
          times.push(await openTime(browser, `${origin}/${p.file}`, p.login));
        } catch (error) {
          failure = String(error.message).split('\n')[0];
          break;
        }
      }
      row(`open the locked ${p.label} page in Chromium`, p.tool,
        failure ? `never (${failure})` : `${median(times).toFixed(2)} s`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

// A site of two 1 MB pages locked with --strong --output: the first page with
// the password typed (the site's worker is registered and serves the page) and
// then a second page of the site in the same browser, against the plain site.
// The peers lock pages one by one and ask on every page: they have no figure
// for the second page.
async function siteTimes(browser, origin, folder, login) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(300000);
    let start = Date.now();
    await page.goto(`${origin}/${folder}/first.html`, { waitUntil: 'load' });
    if (login) {
      await page.fill(login.field, PASSWORD);
      await page.click(login.submit, { noWaitAfter: true });
    }
    await lastParagraphShown(page);
    const first = (Date.now() - start) / 1000;
    start = Date.now();
    await page.goto(`${origin}/${folder}/second.html`, { waitUntil: 'load' });
    await lastParagraphShown(page);
    return { first, second: (Date.now() - start) / 1000 };
  } finally {
    await context.close();
  }
}

if (wanted('site')) {
  const root = path.join(scratch, 'siteweb');
  const source = path.join(scratch, 'site-source');
  fs.mkdirSync(source, { recursive: true });
  const content = mixedPage(1024 * 1024);
  for (const name of ['first.html', 'second.html']) fs.writeFileSync(path.join(source, name), content);
  fs.cpSync(source, path.join(root, 'plain'), { recursive: true });
  const sites = [{ tool: 'plain site', folder: 'plain', login: null }];
  for (const s of options.selvane) {
    const strong = s.lockOptions.includes('--strong') ? [] : ['--strong'];
    timed(s.program, ['lock', ...s.lockOptions, ...strong, '--password-file', passwordFile, '--output',
      path.join(root, s.name), source]);
    sites.push({ tool: `${s.name} (strong, into a folder)`, folder: s.name, login: logins.selvane });
  }
  const server = await serve(root);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchBrowser();
  try {
    for (const site of sites) {
      const firsts = [];
      const seconds = [];
      for (let run = 0; run < options.runs; ++run) {
        const { first, second } = await siteTimes(browser, origin, site.folder, site.login);
        firsts.push(first);
        seconds.push(second);
      }
      row('open the first 1 MB page of a site in Chromium', site.tool, `${median(firsts).toFixed(2)} s`);
      row('then open a second 1 MB page of the site', site.tool, `${median(seconds).toFixed(2)} s`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

// --- report -------------------------------------------------------------------

const works = [...new Set(results.map((r) => r.work))];
const tools = [...new Set(results.map((r) => r.tool))];
console.log(`| work | ${tools.join(' | ')} |`);
console.log(`|---|${tools.map(() => '---').join('|')}|`);
for (const work of works) {
  const cells = tools.map((tool) => results.find((r) => r.work === work && r.tool === tool)?.figure ?? '');
  console.log(`| ${work} | ${cells.join(' | ')} |`);
}
console.log(`\n${os.cpus().length} processors, load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} at the end; ` +
  `medians of ${options.runs} runs.`);
fs.rmSync(scratch, { recursive: true, force: true });
