// PHP's built-in server on a free port of 127.0.0.1, serving one folder with
// every diagnostic switched on; what it writes to standard error is kept for
// the test's checks.
import net from 'node:net';
import { spawn } from 'node:child_process';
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

// Resolves once the server answers: { base, log(), stop() }.
export async function startPhpServer(root) {
  const port = await freePort();
  const server = spawn(process.env.PHP, ['-d', 'display_errors=1', '-d', 'error_reporting=E_ALL',
    '-d', 'log_errors=1', '-S', `127.0.0.1:${port}`, '-t', root], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  server.stderr.on('data', (data) => { log += data; });
  const base = `http://127.0.0.1:${port}`;
  const handle = { base, log: () => log, stop: () => server.kill() };
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(`${base}/`);
      return handle;
    } catch {
      await sleep(100);
    }
  }
  server.kill();
  throw new Error(`the PHP server did not start: ${log}`);
}
