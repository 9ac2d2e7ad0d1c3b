// Runs the login script's own functions (as the writer emits them) in a V8
// context and checks that they agree bit for bit with the writer's output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const vectors = JSON.parse(execFileSync(process.argv[2], { maxBuffer: 256 * 1024 * 1024 }).toString('latin1'));
const script = vm.createContext({});
vm.runInContext(vectors.functions, script);
const call = (name, ...args) => script[name](...args);
const text = (bytes) => String.fromCharCode(...bytes);
const codesOf = (s) => Array.from(s, (c) => c.charCodeAt(0));

test('the writer emits the script files byte for byte', () => {
  const file = (name) => readFileSync(path.join(process.argv[3], name)).toString('latin1');
  assert.equal(vectors.functions, file('alphabet.js') + '\r\n' + file('password-code.js') + file('cipher.js'));
});

test('password codes agree for every byte value and block length', () => {
  assert.ok(vectors.codes.length > 255);
  for (const { text: bytes, code, check } of vectors.codes) {
    assert.equal(call('MHHHHH', text(bytes)), code, `password bytes ${bytes.slice(0, 8)}...`);
    assert.equal(call('xabc', code), check);
  }
});

test('writer and script lower-case every byte value alike', () => {
  assert.deepEqual(codesOf(text(vectors.everyByte).toLowerCase()), vectors.everyByteLowered);
});

test('writer and script fold every character alike, capital sigmas by their context', () => {
  const [foldCases, folded] = [vectors.foldCases, vectors.folded].map((b) => Buffer.from(b, 'base64').toString('utf8'));
  assert.ok(foldCases.length > 1000000);
  if (foldCases.toLowerCase() === folded) return;
  const expected = foldCases.toLowerCase().split('\n');
  const got = folded.split('\n');
  const wrong = foldCases.split('\n').filter((_, i) => expected[i] !== got[i]).slice(0, 10);
  assert.deepEqual(wrong.map((c) => [...c].map((x) => x.codePointAt(0).toString(16))), []);
});

test('a password typed in any script gets the code the writer made of its text', () => {
  assert.equal(vectors.typed.length, 6);
  for (const { units, codes } of vectors.typed) {
    const typed = String.fromCharCode(...units);
    const [plain, lowered] = [call('MHHHHH', typed), call('MHHHHH', typed.toLowerCase())];
    // UTF-8 bytes of the text, then its ISO-8859-1 bytes where it has them.
    assert.deepEqual(codes, codes.length === 4 ? [plain, lowered, plain, lowered] : [plain, lowered], typed);
  }
});

test('the published vector of abc holds in the browser', () => {
  assert.equal(call('MHHHHH', 'abc'), 'QmFABk5hQAZ+wT9I8sE/SP');
  assert.equal(call('xabc', 'QmFABk5hQAZ+wT9I8sE/SP').toString(16).toUpperCase(), '5F');
});

test('chunk arrays decrypt back to the content in both modes', () => {
  for (const { key, faster, content, array } of vectors.arrays) {
    const chunks = vm.runInContext(`[${array}]`, script);
    assert.equal(chunks.length, Math.ceil(content.length / 256));
    const kkk = call('xabc', key);
    let plain = '';
    for (const chunk of chunks) {
      plain += faster ? call('XDDDD', kkk, chunk) : call('CDDDD', key, chunk);
    }
    assert.deepEqual(codesOf(plain), content, `${content.length} bytes, faster=${faster}`);
  }
});

test('sealed texts of every length open under their keys, one key after another', () => {
  for (const { key, text: bytes, encoded } of vectors.sealed) {
    assert.deepEqual(codesOf(call('CDDDD', text(key), encoded)), bytes, `${bytes.length} bytes, key of ${key.length}`);
  }
});

// The lookup that the login script runs over an entry string: find the entry of
// the lookup code, then the confirm code after it, and open the sealed text.
function openEntry(entries, lookupText, password) {
  const lookup = 'R' + call('MHHHHH', lookupText);
  const at = entries.indexOf(lookup);
  if (at < 0) return null;
  const confirm = 'D' + call('MHHHHH', password);
  const end = entries.indexOf(confirm, at + lookup.length);
  if (end < 0) return null;
  return call('CDDDD', lookupText, entries.substring(at + lookup.length, end));
}

test('every extra password opens the main password', () => {
  const { main, passwords, entries } = vectors.single;
  for (const bytes of passwords) {
    const password = text(bytes);
    assert.equal(openEntry(entries, 'kiyu' + password, password), main);
  }
  assert.equal(openEntry(entries, 'kiyuwrong', 'wrong'), null);
});

test('every user opens the master password, by name and password together', () => {
  const { master, users, entries } = vectors.multi;
  for (const [name, password] of users) {
    assert.equal(openEntry(entries, text(name) + text(password), text(password)), master);
  }
  // alice and bob share a password: each finds only the entry of their own name.
  assert.equal(openEntry(entries, 'carol' + 'secret', 'secret'), null);
});
