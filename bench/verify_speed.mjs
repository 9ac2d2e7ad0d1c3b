#!/usr/bin/env node
// Times `verify` of a deploy folder against the `lock` that made it, in one
// run of one build: a strong site of 400 files (pages and other files, which
// verify opens as protected site files) locked with --strong --output, then
// verified, and the same for one large page.
//
//   node bench/verify_speed.mjs build/release/bin/selvane-cli [--files 400] [--page-mb 200] [--runs 3]
//
// Each figure is the median of --runs runs; times and peak memory come from
// /usr/bin/time. It prints a Markdown table with the ratio of verify to lock.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const args = process.argv.slice(2);
const cli = args[0] && path.resolve(args[0]);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
if (!cli || !fs.existsSync(cli)) {
  console.error('usage: verify_speed.mjs SELVANE_CLI [--files 400] [--page-mb 200] [--runs 3]');
  process.exit(2);
}
const files = option('--files', 400);
const pageMb = option('--page-mb', 200);
const runs = option('--runs', 3);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-verify-speed-'));
const passwordFile = path.join(scratch, 'password.txt');
fs.writeFileSync(passwordFile, 'bench password\n');
// The default key derivation, as users get it.
const options = path.join(scratch, 'options.ini');
fs.writeFileSync(options, '[SELVANE]\r\n');

function writeSite(dir, count) {
  fs.mkdirSync(path.join(dir, 'img'), { recursive: true });
  for (let i = 0; i < count; i++) {
    if (i % 4 === 0) {
      fs.writeFileSync(path.join(dir, `page${i}.html`),
        `<html><head><title>Page ${i}</title></head><body>${'<p>Some text of the page.</p>'.repeat(200)}</body></html>`);
    } else {
      fs.writeFileSync(path.join(dir, 'img', `file${i}.bin`), Buffer.alloc(20000, i % 251));
    }
  }
}

function writeBigPage(dir, megabytes) {
  fs.mkdirSync(dir, { recursive: true });
  const fd = fs.openSync(path.join(dir, 'big.html'), 'w');
  fs.writeSync(fd, '<html><head><title>Big</title></head><body>');
  const block = Buffer.from('<p>A paragraph of a very large page, with some words in it.</p>\n'.repeat(16384));
  for (let written = 0; written < megabytes * 1024 * 1024; written += block.length) fs.writeSync(fd, block);
  fs.writeSync(fd, '</body></html>');
  fs.closeSync(fd);
}

// Seconds and peak memory (MB) of one command; throws when it fails.
function timed(argv) {
  const res = spawnSync('/usr/bin/time', ['-f', '%e %M', cli, ...argv], { encoding: 'utf8', maxBuffer: 1 << 28 });
  if (res.status !== 0) throw new Error(`${argv.join(' ')} exited ${res.status}: ${res.stderr.slice(-2000)}`);
  const [seconds, kb] = res.stderr.trim().split('\n').at(-1).split(' ').map(Number);
  return { seconds, mb: kb / 1024 };
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

function measure(name, makeSource) {
  const lock = [];
  const verify = [];
  for (let run = 0; run < runs; run++) {
    const source = path.join(scratch, `${name}-src-${run}`);
    const deploy = path.join(scratch, `${name}-out-${run}`);
    makeSource(source);
    lock.push(timed(['lock', '--strong', '--options', options, '--password-file', passwordFile,
      '--output', deploy, '--quiet', source]));
    verify.push(timed(['verify', '--password-file', passwordFile, '--quiet', deploy]));
    fs.rmSync(source, { recursive: true, force: true });
    fs.rmSync(deploy, { recursive: true, force: true });
  }
  const row = (list) => ({ seconds: median(list.map((r) => r.seconds)), mb: median(list.map((r) => r.mb)) });
  return { name, lock: row(lock), verify: row(verify) };
}

const rows = [
  measure(`${files} files`, (dir) => writeSite(dir, files)),
  measure(`one ${pageMb} MB page`, (dir) => writeBigPage(dir, pageMb)),
];
console.log('| input | lock s | lock MB | verify s | verify MB | verify / lock |');
console.log('|---|---|---|---|---|---|');
for (const { name, lock, verify } of rows) {
  console.log(`| ${name} | ${lock.seconds.toFixed(2)} | ${lock.mb.toFixed(0)} | ${verify.seconds.toFixed(2)} | ` +
    `${verify.mb.toFixed(0)} | ${(verify.seconds / lock.seconds).toFixed(2)} |`);
}
fs.rmSync(scratch, { recursive: true, force: true });
