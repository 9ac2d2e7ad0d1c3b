// PHP's built-in server on 127.0.0.1 for the guard tests, with a request helper
// that keeps a cookie jar per visitor and reports PHP diagnostics.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A router that serves "/https/<page>" as <page> with $_SERVER['HTTPS'] set,
// the way a server behind TLS runs it; everything else is served as it lies.
const router = `<?php
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (strncmp($path, '/https/', 7) === 0) {
  $_SERVER['HTTPS'] = 'on';
  chdir(__DIR__);
  require $_SERVER['DOCUMENT_ROOT'] . '/' . basename($path);
  return true;
}
return false;
`;

// Starts the server on dir; returns { base, log(), stop() }. env: variables
// the server runs with besides this process's own (PHP_CLI_SERVER_WORKERS,
// the guard's store folder).
export async function startPhpServer(dir, { env = {} } = {}) {
  const port = await freePort();
  const routerFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'php-router-')), 'router.php');
  fs.writeFileSync(routerFile, router);
  const server = spawn(process.env.PHP, ['-d', 'display_errors=1', '-d', 'error_reporting=E_ALL', '-d',
    'log_errors=1', '-S', `127.0.0.1:${port}`, '-t', dir, routerFile],
  // A group of its own: with PHP_CLI_SERVER_WORKERS the workers outlive their
  // parent and keep the log pipe open unless the whole group is stopped.
  { stdio: ['ignore', 'ignore', 'pipe'], detached: true, env: { ...process.env, ...env } });
  const kill = () => {
    try {
      process.kill(-server.pid, 'SIGKILL');
    } catch {
      server.kill('SIGKILL');
    }
    server.stderr.destroy();
  };
  let log = '';
  server.stderr.on('data', (data) => { log += data; });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(`${base}/none.txt`);
      return {
        base,
        log: () => log,
        stop: () => {
          kill();
          fs.rmSync(path.dirname(routerFile), { recursive: true, force: true });
        },
      };
    } catch {
      await sleep(100);
    }
  }
  kill();
  throw new Error(`the PHP server did not start: ${log}`);
}

// Parses Set-Cookie headers into { name: { value, attributes } }.
export function parseSetCookies(headers) {
  const set = {};
  for (const header of headers) {
    const [pair, ...attributes] = header.split(';');
    const eq = pair.indexOf('=');
    set[pair.slice(0, eq).trim()] = {
      value: decodeURIComponent(pair.slice(eq + 1).replace(/\+/g, ' ')),
      raw: pair.slice(eq + 1),
      attributes: Object.fromEntries(attributes.map((a) => {
        const [k, v = ''] = a.trim().split('=');
        return [k.toLowerCase(), v];
      })),
    };
  }
  return set;
}

// Each visitor comes from an address of its own in 127.0.0.0/8, as visitors
// of a real server come from theirs; the guard counts wrong logins by address.
let lastAddress = 1;
const nextAddress = () => `127.0.${Math.floor(++lastAddress / 250)}.${2 + (lastAddress % 250)}`;

// One visitor: sends the cookies it was given, as a browser would.
export class Visitor {
  constructor(base, address = nextAddress()) {
    this.base = base;
    this.address = address;
    this.jar = new Map();
  }

  // form: an object or a raw body; cookies: raw values sent instead of the jar.
  async request(page, { form, cookies } = {}) {
    const headers = {};
    const sent = cookies ?? Object.fromEntries(this.jar);
    if (Object.keys(sent).length) headers.cookie = Object.entries(sent).map(([k, v]) => `${k}=${v}`).join('; ');
    let body;
    if (form !== undefined) {
      body = Buffer.from(typeof form === 'string' ? form : new URLSearchParams(form).toString(), 'utf8');
      headers['content-type'] = 'application/x-www-form-urlencoded';
      headers['content-length'] = body.length;
    }
    const started = performance.now();
    const res = await new Promise((resolve, reject) => {
      const req = http.request(`${this.base}/${page}`,
        { method: body === undefined ? 'GET' : 'POST', headers, localAddress: this.address }, (response) => {
          const chunks = [];
          response.on('data', (chunk) => chunks.push(chunk));
          response.on('end', () => resolve({ response, bytes: Buffer.concat(chunks) }));
          response.on('error', reject);
        });
      req.on('error', reject);
      req.end(body);
    });
    const text = res.bytes.toString('latin1');
    const seconds = (performance.now() - started) / 1000;
    const set = parseSetCookies(res.response.headers['set-cookie'] ?? []);
    for (const [name, { raw, attributes }] of Object.entries(set)) {
      const expires = attributes.expires ? Date.parse(attributes.expires) : undefined;
      if (raw === '' || raw === 'deleted' || (expires !== undefined && expires <= Date.now())) this.jar.delete(name);
      else this.jar.set(name, raw);
    }
    assert.doesNotMatch(text, /(Warning|Notice|Deprecated|Fatal error|Parse error)\s*:/, `PHP diagnostics in ${page}`);
    return { status: res.response.statusCode, headers: res.response.headers, text, set, seconds };
  }
}

// The pages of the guard tests write ran-<name>.txt beside themselves when they
// run: what the tests look for, and clear between steps.
export function pageRuns(dir) {
  const ranFile = (name) => path.join(dir, `ran-${name}.txt`);
  return {
    ranFile,
    clearRuns() {
      for (const f of fs.readdirSync(dir)) if (f.startsWith('ran-')) fs.rmSync(path.join(dir, f));
    },
    // Only the login box was sent: the page did not run.
    assertLoginOnly(res, name) {
      assert.match(res.text, /LOGIN-BOX/);
      assert.match(res.text, /<form name="htform" method="post" >/);
      assert.doesNotMatch(res.text, /PAGE-RAN|content of/);
      assert.ok(!fs.existsSync(ranFile(name)), `${name} ran`);
    },
  };
}
