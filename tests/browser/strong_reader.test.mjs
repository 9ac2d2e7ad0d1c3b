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
import zlib from 'node:zlib';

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

// A credential's K and I, as for a page, from the members of an object.
function credentialKey(d, password, user) {
  const pw = Buffer.from(d.passCase ? password.toLowerCase() : password, 'utf8');
  let salt = Buffer.from(d.salt, 'base64');
  if (d.users) salt = Buffer.concat([salt, Buffer.from(d.userCase ? user.toLowerCase() : user, 'utf8')]);
  const kek = crypto.pbkdf2Sync(pw, salt, d.iterations, 32, 'sha256');
  const id = crypto.createHmac('sha256', kek).update(Buffer.from('selvane key id', 'ascii')).digest().subarray(0, 16);
  return { kek, id };
}

// A protected site file of the current format, with the site's key file and
// the file's path below the site's root; null when the credential does not
// open the key file. Throws on a file that does not open.
function readSiteFile(keyFileText, filePath, file, password, user = '') {
  const keys = JSON.parse(keyFileText);
  assert.equal(keys.format, 'selvane-keys-1');
  const { kek, id } = credentialKey(keys, password, user);
  const entry = keys.keys.find((e) => Buffer.from(e.id, 'base64').equals(id));
  if (!entry) return null;
  const siteKey = gcmOpen(kek, Buffer.from(entry.nonce, 'base64'), Buffer.from(entry.key, 'base64'));
  const magic = 'selvane-file-2\n';
  assert.equal(file.subarray(0, 15).toString('latin1'), magic);
  const headerEnd = file.indexOf(10, magic.length) + 1;
  assert.ok(headerEnd > 0 && headerEnd <= 4096);
  const h = JSON.parse(file.subarray(magic.length, headerEnd - 1).toString('latin1'));
  assert.equal(h.format, 'selvane-file-2');
  if (h.epoch !== keys.epoch) throw new Error('another epoch');
  const fileKey = Buffer.from(crypto.hkdfSync('sha256', siteKey, Buffer.alloc(0), Buffer.from(filePath, 'utf8'), 32));
  const header = file.subarray(0, headerEnd);
  const nonceStart = Buffer.from(h.nonce, 'base64');
  const sealed = file.length - headerEnd;
  const count = Math.ceil(sealed / 65552);
  const parts = [];
  for (let i = 0; i < count; i++) {
    const nonce = Buffer.alloc(12);
    nonceStart.copy(nonce);
    nonce.writeUInt32BE(i, 7);
    nonce[11] = i === count - 1 ? 1 : 0;
    const segment = file.subarray(headerEnd + i * 65552, Math.min(headerEnd + (i + 1) * 65552, file.length));
    const decipher = crypto.createDecipheriv('aes-256-gcm', fileKey, nonce);
    decipher.setAAD(header);
    decipher.setAuthTag(segment.subarray(segment.length - 16));
    parts.push(Buffer.concat([decipher.update(segment.subarray(0, segment.length - 16)), decipher.final()]));
  }
  const bytes = Buffer.concat(parts);
  return { bytes: h.deflate ? zlib.inflateSync(bytes) : bytes, type: h.type };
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

test("a site's protected files open with the key file, their path and a credential", () => {
  const site = path.join(root, 'site');
  const deploy = path.join(root, 'site-deploy');
  const files = {
    'css/style.css': Buffer.from('body { color: #123456; }\n'.repeat(5000)),
    'img/big.bin': crypto.randomBytes(3 * 65536 + 5),
    'img/exact.bin': crypto.randomBytes(65536),
    'empty.bin': Buffer.alloc(0),
  };
  fs.mkdirSync(path.join(site, 'css'), { recursive: true });
  fs.mkdirSync(path.join(site, 'img'), { recursive: true });
  fs.writeFileSync(path.join(site, 'index.html'), original);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(site, name), bytes);
  const options = path.join(root, 'site.ini');
  fs.writeFileSync(options, '[SELVANE]\r\nStrongIterations=100000\r\n');
  execFileSync(cli, ['lock', '--options', options, '--strong', '--password-env', 'PW', '--output', deploy, site],
    { stdio: 'pipe', env: { ...process.env, PW: 'site pw' } });
  const keyFile = fs.readFileSync(path.join(deploy, 'selvane-site-keys.json'), 'latin1');
  for (const [name, bytes] of Object.entries(files)) {
    const file = fs.readFileSync(path.join(deploy, name));
    const read = readSiteFile(keyFile, name, file, 'site pw');
    assert.ok(read.bytes.equals(bytes), name);
    assert.equal(read.type, name.endsWith('.css') ? 'text/css' : 'application/octet-stream');
    assert.equal(readSiteFile(keyFile, name, file, 'other pw'), null);
  }
  const css = fs.readFileSync(path.join(deploy, 'css/style.css'));
  assert.ok(css.length < files['css/style.css'].length / 10, 'text is compressed');
  // The path is part of the key: under another name the file does not open.
  assert.throws(() => readSiteFile(keyFile, 'img/exact.bin', fs.readFileSync(path.join(deploy, 'img/big.bin')), 'site pw'));
});
