// An independent reader of strong pages, written from docs/strong-page-format.md
// alone with Node's own crypto (not the page's script), opens pages that
// selvane-cli locked: with the password, with an extra password, and a user's
// entry with the user name and password.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');

// --- the reader, from the format document -------------------------------
function dataOf(html) {
  const open = '<script type="application/json" id="qvstrong">';
  const at = html.indexOf(open);
  if (at < 0) throw new Error('no data element');
  const from = at + open.length;
  return JSON.parse(html.slice(from, html.indexOf('</script>', from)));
}

function gcmOpen(key, nonce, sealed) {
  const decipher = crypto.createDecipheriv('aes-256-gcm', key, nonce);
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]);
}

function readStrongPage(html, password, user = '') {
  const d = dataOf(html);
  assert.equal(d.format, 'selvane-strong-1');
  assert.equal(d.kdf, 'PBKDF2-HMAC-SHA256');
  const b64 = (s) => Buffer.from(s, 'base64');
  const pw = Buffer.from(d.passCase ? password.toLowerCase() : password, 'utf8');
  let salt = b64(d.salt);
  if (d.users) salt = Buffer.concat([salt, Buffer.from(d.userCase ? user.toLowerCase() : user, 'utf8')]);
  const kek = crypto.pbkdf2Sync(pw, salt, d.iterations, 32, 'sha256');
  const id = crypto.createHmac('sha256', kek).update(Buffer.from('selvane key id', 'ascii')).digest().subarray(0, 16);
  const entry = d.keys.find((e) => b64(e.id).equals(id));
  if (!entry) return null;
  const contentKey = gcmOpen(kek, b64(entry.nonce), b64(entry.key));
  assert.equal(contentKey.length, 32);
  return { bytes: gcmOpen(contentKey, b64(d.nonce), b64(d.content)), charset: d.charset };
}
// -------------------------------------------------------------------------

let root;
const original = Buffer.concat([
  Buffer.from([0xef, 0xbb, 0xbf]),
  Buffer.from('<html><head><title>T\u00eftel</title></head><body><p>Only for \u00e9lite eyes \u2713</p></body></html>\r\n', 'utf8'),
]);

function lock(folder, lines, userLines = []) {
  const dir = path.join(root, folder);
  fs.mkdirSync(dir);
  const page = path.join(dir, 'page.html');
  fs.writeFileSync(page, original);
  const project = path.join(root, `${folder}.prj`);
  const text = ['[SELVANE]', ...lines, 'Encryption=1', 'StrongIterations=100000', ''];
  if (userLines.length) text.push('[USERLIST]', ...userLines, '');
  fs.writeFileSync(project, text.join('\r\n'));
  execFileSync(cli, ['lock', '--project', project, page], { stdio: 'pipe' });
  return fs.readFileSync(page, 'latin1');
}

before(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-reader-'));
});

after(() => {
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

test('the password and each extra password open the page byte for byte; others do not', () => {
  const html = lock('single', ['SingleMode=1', 'SinglePassword=Main Pass', 'MorePasswords=1', 'MorePasswords_0=Zweites W\u00f6rt',
    'PassCase=1']);
  for (const password of ['main pass', 'MAIN PASS', 'zweites w\u00f6rt', 'ZWEITES W\u00d6RT']) {
    const read = readStrongPage(html, password);
    assert.ok(read, password);
    assert.ok(read.bytes.equals(original), 'the original bytes, byte-order mark included');
    assert.equal(read.charset, 'utf-8');
  }
  for (const password of ['main', 'main pass ', '', 'zweites wort']) assert.equal(readStrongPage(html, password), null);
});

test("a user's entry opens with the user name and password, not with another name", () => {
  const html = lock('users', ['SingleMode=0', 'UserCase=1'],
    ['USER0=""Alice","same pw""', 'USER1=""bob","same pw""', 'USER2=""\u00c9mile","\u00e9""']);
  const data = dataOf(html);
  assert.equal(data.users, true);
  assert.equal(data.keys.length, 3);
  assert.ok(readStrongPage(html, 'same pw', 'alice').bytes.equals(original));
  assert.ok(readStrongPage(html, 'same pw', 'BOB').bytes.equals(original));
  assert.ok(readStrongPage(html, '\u00e9', '\u00e9mile').bytes.equals(original));
  assert.equal(readStrongPage(html, 'same pw', 'carol'), null);
  assert.equal(readStrongPage(html, 'Same pw', 'alice'), null);
  assert.ok(!html.includes('Alice') && !html.includes('bob') && !html.includes('same pw'));
});

test('selvane-cli recover writes the original back from the page alone', () => {
  const html = lock('recover', ['SingleMode=1', 'SinglePassword=r3cover me']);
  const page = path.join(root, 'recover', 'page.html');
  fs.rmSync(`${page}.PreLock`);
  assert.ok(readStrongPage(html, 'r3cover me'));
  const passwordFile = path.join(root, 'pw.txt');
  fs.writeFileSync(passwordFile, 'wrong\n');
  assert.throws(() => execFileSync(cli, ['recover', '--password-file', passwordFile, page], { stdio: 'pipe' }));
  assert.equal(fs.readFileSync(page, 'latin1'), html, 'a wrong password leaves the page as it is');
  fs.writeFileSync(passwordFile, 'r3cover me\n');
  execFileSync(cli, ['recover', '--password-file', passwordFile, page], { stdio: 'pipe' });
  assert.ok(fs.readFileSync(page).equals(original));
});
