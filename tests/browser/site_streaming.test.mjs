// A protected site locked for alice and bob, then again into the same folder
// for alice and carol: bob opens nothing the second lock wrote, not even with
// the key his browser kept, and carol opens everything. Large files come from
// the server in ranges: the worker asks for the segments that cover a range,
// and the server, which honours Range and counts the bytes it sends, sends
// little more than that.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, openPage, submitLogin, withContext } from './harness.mjs';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');
const BIG = 64 * 1024 * 1024;

// Bytes no two places of which are alike, so a range from the wrong offset shows.
function patterned(size) {
  const out = Buffer.alloc(size);
  for (let at = 0, n = 0; at < size; at += 32, n++) crypto.createHash('sha256').update(String(n)).digest().copy(out, at);
  return out;
}

const big = patterned(BIG);
const json = JSON.stringify({ secret: 'json-secret-42' });
const sourceFiles = {
  'index.html': '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Home</title></head>' +
    '<body><p id="last">Home page</p></body></html>',
  'data/report.json': json,
  'media/big.bin': big,
};

let scratch;
let source;
let output;
let server;
let origin;
let browser;
const sent = new Map();  // path -> bytes sent

function lockFor(csv) {
  const users = path.join(scratch, 'users.csv');
  fs.writeFileSync(users, csv);
  const options = path.join(scratch, 'options.ini');
  fs.writeFileSync(options, '[SELVANE]\r\nStrongIterations=100000\r\nProtectionType=1\r\n');
  const run = spawnSync(cli, ['lock', '--options', options, '--strong', '--users', users, '--output', output, source],
    { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr + run.stdout);
  return run.stdout;
}

// A static server of the scratch folder that honours single byte ranges.
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json' };
  return http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const size = fs.statSync(file).size;
    const headers = { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-store', 'Accept-Ranges': 'bytes' };
    const range = /^bytes=(\d+)-(\d*)$/.exec(request.headers.range ?? '');
    let first = 0;
    let last = size - 1;
    if (range) {
      first = Number(range[1]);
      last = range[2] === '' ? size - 1 : Math.min(Number(range[2]), size - 1);
      headers['Content-Range'] = `bytes ${first}-${last}/${size}`;
    }
    headers['Content-Length'] = String(last - first + 1);
    response.writeHead(range ? 206 : 200, headers);
    const stream = fs.createReadStream(file, { start: first, end: last });
    stream.on('data', (chunk) => sent.set(name, (sent.get(name) ?? 0) + chunk.length));
    stream.pipe(response);
    response.on('close', () => stream.destroy());
  });
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-streaming-'));
  source = path.join(scratch, 'source');
  output = path.join(scratch, 'deploy');
  for (const [name, bytes] of Object.entries(sourceFiles)) {
    fs.mkdirSync(path.dirname(path.join(source, name)), { recursive: true });
    fs.writeFileSync(path.join(source, name), bytes);
  }
  lockFor('alice,apple\r\nbob,berry\r\n');
  server = serve(scratch);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

async function logIn(context, user, password) {
  const { page } = await openPage(context, `${origin}/deploy/index.html`);
  await submitLogin(page, password, user);
  await page.waitForFunction(() => document.getElementById('last')?.textContent === 'Home page');
  return page;
}

const fetchText = (page, name) => page.evaluate(async (address) => {
  const response = await fetch(address);
  return { status: response.status, text: await response.text() };
}, name);

test('a range of a large file comes from the segments that cover it', async () => {
  await withContext(browser, async (context) => {
    const page = await logIn(context, 'alice', 'apple');
    const ranges = [[33554400, 33554499], [0, 99], [BIG - 100, BIG - 1], [65500, 65600]];
    for (const [first, last] of ranges) {
      sent.delete('/deploy/media/big.bin');
      const got = await page.evaluate(async ([a, b]) => {
        const response = await fetch('media/big.bin', { headers: { Range: `bytes=${a}-${b}` } });
        return { status: response.status, range: response.headers.get('Content-Range'),
          bytes: Array.from(new Uint8Array(await response.arrayBuffer())) };
      }, [first, last]);
      assert.equal(got.status, 206, `${first}-${last}`);
      assert.equal(got.range, `bytes ${first}-${last}/${BIG}`);
      assert.deepEqual(Buffer.from(got.bytes), big.subarray(first, last + 1), `${first}-${last}`);
      const bytesSent = sent.get('/deploy/media/big.bin');
      assert.ok(bytesSent <= 1024 * 1024, `${first}-${last}: the server sent ${bytesSent} bytes`);
    }
    // The whole file streams through, byte for byte.
    const digest = await page.evaluate(async () => {
      const bytes = await (await fetch('media/big.bin')).arrayBuffer();
      return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
    });
    assert.deepEqual(Buffer.from(digest), crypto.createHash('sha256').update(big).digest());
  });
});

test('a file renamed, swapped or cut short is refused by the worker, never handed on', async () => {
  const deploy = (name) => path.join(output, name);
  fs.copyFileSync(deploy('data/report.json'), deploy('data/renamed.json'));
  const bigBytes = fs.readFileSync(deploy('media/big.bin'));
  fs.writeFileSync(deploy('media/short.bin'), bigBytes.subarray(0, bigBytes.length - 65552));
  try {
    await withContext(browser, async (context) => {
      const page = await logIn(context, 'alice', 'apple');
      const renamed = await page.evaluate(async () => {
        try {
          const response = await fetch('data/renamed.json');
          return { status: response.status, text: await response.text() };
        } catch (e) { return { status: 0, text: '' }; }
      });
      assert.ok(!renamed.text.includes('json-secret-42'));
      assert.ok(!renamed.text.startsWith('selvane-file'), 'the encrypted bytes are not handed on either');
      const cut = await page.evaluate(async () => {
        try {
          const response = await fetch('media/short.bin');
          await response.arrayBuffer();
          return 'read';
        } catch (e) { return 'refused'; }
      });
      assert.equal(cut, 'refused');
    });
  } finally {
    fs.rmSync(deploy('data/renamed.json'));
    fs.rmSync(deploy('media/short.bin'));
  }
});

test('a user taken away opens nothing of the next lock, a user added opens everything', async () => {
  await withContext(browser, async (bobContext) => {
    const bob = await logIn(bobContext, 'bob', 'berry');
    assert.ok((await fetchText(bob, 'data/report.json')).text.includes('json-secret-42'));

    const closing = lockFor('alice,apple\r\ncarol,cherry\r\n');
    assert.match(closing, /2 file\(s\) were encrypted again under a new site key/);

    // bob's browser still holds his key: it opens no file of the new lock.
    const after = await fetchText(bob, 'data/report.json');
    assert.ok(!after.text.includes('json-secret-42'));
    assert.notEqual(after.status, 200);

    await withContext(browser, async (carolContext) => {
      const carol = await logIn(carolContext, 'carol', 'cherry');
      assert.ok((await fetchText(carol, 'data/report.json')).text.includes('json-secret-42'));
      const range = await carol.evaluate(async () => {
        const response = await fetch('media/big.bin', { headers: { Range: 'bytes=100-199' } });
        return Array.from(new Uint8Array(await response.arrayBuffer()));
      });
      assert.deepEqual(Buffer.from(range), big.subarray(100, 200));
    });
  });
  for (const [user, password, status] of [['bob', 'berry', 1], ['carol', 'cherry', 0], ['alice', 'apple', 0]]) {
    const verify = spawnSync(cli, ['verify', '--password-env', 'PW', '--user', user, output],
      { env: { ...process.env, PW: password }, encoding: 'utf8' });
    assert.equal(verify.status, status, `${user}: ${verify.stderr}${verify.stdout}`);
    if (status === 1) assert.doesNotMatch(verify.stdout, /opens: /, user);
  }
});
