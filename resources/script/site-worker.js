// Service worker of a site locked into a folder with strong encryption. After
// a login, a page hands it the key-encryption keys of the credential that
// opened it; from then on it answers the site's requests: it fetches each file
// as the server has it, opens protected files and pages with WebCrypto, and
// answers with the original bytes, so the browser gets them as from a plain
// site. Files of the segmented format are opened segment by segment as they
// arrive, and a range asks the server for just the segments that cover it.
// Keys live in this worker's memory only, until the browser stops it; the
// pages it opened keep them in their memory, the login pages as long as the
// protection type says, and hand them over again. Nothing else is stored.
'use strict';

var FILE_MAGIC = 'selvane-file-1\n';
// Protected files of the current format: a header, then segments of SEGMENT
// bytes each sealed on its own (16-byte tag), under a key derived from the
// site key of the key file at the site's root and the file's path.
var SEGMENTED_MAGIC = 'selvane-file-2\n';
var KEY_FILE = 'selvane-site-keys.json';
var SEGMENT = 65536, SEALED = SEGMENT + 16, HEADER_LIMIT = 4096;
var siteKeyCache = new Map();  // epoch -> {id: the key that opened it, key: promise of the HKDF key}
var DATA_START = '<script type="application/json" id="qvstrong">';
// The site's login page, relative to this script; the job writes it in. A
// visitor who opens a protected file's address without a key is led there.
var LOGIN_PAGE = '';
// id (base64) -> {kek: CryptoKey, expires: ms or 0, page: bool, clients: Set of
// client ids}. A key of the protection type Page opens requests of the pages
// it was handed over for only; the other keys open every request of the site.
var siteKeys = new Map();
// Page keys handed over for a page about to load: {url, id, until}.
var handovers = [];
// The one round of this worker's life in which it asks the open pages for the
// keys they keep; a worker the browser stopped starts without any.
var asked = null, askedDone = false;

self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

function fromB64(s) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(s);
  var b = atob(s), a = new Uint8Array(b.length);
  for (var i = 0; i < b.length; i++) a[i] = b.charCodeAt(i);
  return a;
}

// Takes keys that a page sent: non-extractable AES-GCM keys (CryptoKey).
function takeKeys(list, clientId) {
  if (!(list instanceof Array)) return;
  list.forEach(function (k) {
    if (!k || typeof k.id !== 'string' || !(k.kek instanceof CryptoKey)) return;
    var kept = siteKeys.get(k.id);
    if (!kept || kept.page !== !!k.page) {
      kept = {kek: k.kek, expires: k.expires || 0, page: !!k.page, clients: new Set()};
      siteKeys.set(k.id, kept);
    }
    kept.kek = k.kek;
    kept.expires = k.expires || 0;
    if (kept.page && clientId) kept.clients.add(clientId);
  });
}

// The keys that open a request of one client (a page and its subresources).
// A Cookie key past its expiry is dropped here, the moment it has expired.
function keysFor(clientId) {
  var now = Date.now(), out = new Map();
  siteKeys.forEach(function (k, id) {
    if (k.expires && k.expires <= now) siteKeys.delete(id);
    else if (!k.page || (clientId && k.clients.has(clientId))) out.set(id, k);
  });
  return out;
}

// What a page that opened with keys keeps of them, to answer when asked.
function keysToKeep(clientId) {
  var out = [];
  keysFor(clientId).forEach(function (k, id) { out.push({id: id, kek: k.kek, expires: k.expires, page: k.page}); });
  return out;
}

function withoutHash(address) {
  return String(address).split('#')[0];
}

// A page that hands over a Page key loads itself (or the address it was asked
// for) next: that navigation, and only it, gets the key.
function claimHandover(url, clientId) {
  var now = Date.now();
  handovers = handovers.filter(function (h) { return h.until > now; });
  for (var i = 0; i < handovers.length; i++) {
    var kept = siteKeys.get(handovers[i].id);
    if (handovers[i].url === withoutHash(url) && kept) {
      kept.clients.add(clientId);
      handovers.splice(i, 1);
      return;
    }
  }
}

self.addEventListener('message', function (event) {
  var m = event.data || {}, port = event.ports && event.ports[0];
  var source = event.source && event.source.id;
  if (m.type === 'keys') {
    takeKeys(m.keys, null);
    if (typeof m.next === 'string' && m.keys instanceof Array) {
      m.keys.forEach(function (k) {
        if (k && k.page) handovers.push({url: withoutHash(m.next), id: k.id, until: Date.now() + 30000});
      });
    }
    if (port) port.postMessage({ok: true});
  } else if (m.type === 'pageKeys') {
    if (port) port.postMessage({keys: keysToKeep(source)});
  } else if (m.type === 'logout') {
    logout();
    if (port) port.postMessage({ok: true});
  }
});

// Forgets every key and tells every open page of the site to drop what it
// keeps, so no page hands a key back.
function logout() {
  siteKeys.clear();
  siteKeyCache.clear();
  handovers = [];
  asked = Promise.resolve();
  askedDone = true;
  self.clients.matchAll({type: 'window', includeUncontrolled: true}).then(function (list) {
    list.forEach(function (client) { client.postMessage({type: 'logout'}); });
  });
}

// Asks the open pages of the site for the keys they keep; pages that do not
// answer within a second are left behind.
function askPages() {
  if (asked) return asked;
  asked = self.clients.matchAll({type: 'window'}).then(function (list) {
    return Promise.all(list.map(function (client) {
      return new Promise(function (resolve) {
        var channel = new MessageChannel(), timer = setTimeout(resolve, 1000);
        channel.port1.onmessage = function (event) {
          clearTimeout(timer);
          takeKeys(event.data && event.data.keys, client.id);
          resolve();
        };
        try { client.postMessage({type: 'needKeys'}, [channel.port2]); } catch (e) { resolve(); }
      });
    }));
  }).then(null, function () {}).then(function () { askedDone = true; });
  return asked;
}

function hasParameter(url, names) {
  var parts = (url.search + '&' + url.hash.replace(/^#/, '&')).replace(/^\?/, '').split('&');
  for (var i = 0; i < parts.length; i++) {
    var name = parts[i].split('=')[0].toLowerCase();
    if (names.indexOf(name) >= 0) return true;
  }
  return false;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin || request.url.indexOf(self.registration.scope) !== 0) return;
  if (url.pathname === self.location.pathname) {
    if (url.search === '?page') event.respondWith(pageScript());
    return;
  }
  var navigate = request.mode === 'navigate';
  var client = navigate ? event.resultingClientId : event.clientId;
  if (navigate) {
    // Logging out, or a password in the address: the login page deals with it.
    if (hasParameter(url, ['qvlogout'])) { logout(); return; }
    if (hasParameter(url, ['qvpwd', 'qvusr'])) return;
    if (client) claimHandover(request.url, client);
  }
  // A worker that knows no key for the request and has asked the open pages
  // already leaves the request to the browser; navigations still pass where
  // the site has a login page, so a protected file's address can lead to it.
  if (askedDone && keysFor(client).size === 0 && (!navigate || !LOGIN_PAGE)) return;
  event.respondWith(askPages().then(function () {
    return answer(request, keysFor(client), navigate);
  }));
});

function startsWith(bytes, text) {
  if (bytes.length < text.length) return false;
  for (var i = 0; i < text.length; i++) if (bytes[i] !== text.charCodeAt(i)) return false;
  return true;
}

function indexOfByte(bytes, value, from) {
  for (var i = from; i < bytes.length; i++) if (bytes[i] === value) return i;
  return -1;
}

function latin1(bytes) {
  var parts = [];
  for (var i = 0; i < bytes.length; i += 32768) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 32768)));
  }
  return parts.join('');
}

function gcmOpen(key, nonce, data) {
  var imported = key instanceof CryptoKey ? Promise.resolve(key)
      : crypto.subtle.importKey('raw', key, 'AES-GCM', false, ['decrypt']);
  return imported.then(function (k) {
    return crypto.subtle.decrypt({name: 'AES-GCM', iv: nonce}, k, data);
  }).then(function (b) { return new Uint8Array(b); });
}

// The content key of a header for one of the keys, or null.
function contentKey(header, keys) {
  return openedEntry(header, keys).then(function (e) { return e && e.key; });
}

// The first entry of a header that one of the keys opens: {id, key}, or null.
function openedEntry(header, keys) {
  var entries = header.keys instanceof Array ? header.keys : [];
  var tries = [];
  entries.forEach(function (e) { if (e && keys.has(e.id)) tries.push(e); });
  function next(n) {
    if (n >= tries.length) return Promise.resolve(null);
    return gcmOpen(keys.get(tries[n].id).kek, fromB64(tries[n].nonce), fromB64(tries[n].key))
        .then(function (ck) { return ck.length === 32 ? {id: tries[n].id, key: ck} : next(n + 1); },
              function () { return next(n + 1); });
  }
  return next(0);
}

// A protected site file: its original bytes and type, or null.
function openFile(bytes, keys) {
  var end = indexOfByte(bytes, 10, FILE_MAGIC.length);
  if (end < 0) return Promise.resolve(null);
  var header;
  try { header = JSON.parse(latin1(bytes.subarray(FILE_MAGIC.length, end))); } catch (e) { return Promise.resolve(null); }
  if (header.format !== 'selvane-file-1') return Promise.resolve(null);
  return contentKey(header, keys).then(function (ck) {
    if (!ck) return null;
    return gcmOpen(ck, fromB64(header.nonce), bytes.subarray(end + 1)).then(function (plain) {
      return {bytes: plain, type: header.type || ''};
    });
  });
}

// A strong page: its original bytes (with the markup that follows the page),
// or null.
function openPage(bytes, keys) {
  var text = latin1(bytes), at = text.indexOf(DATA_START);
  if (at < 0) return Promise.resolve(null);
  var start = at + DATA_START.length, end = text.indexOf('</script>', start), data;
  if (end < 0) return Promise.resolve(null);
  try { data = JSON.parse(text.substring(start, end)); } catch (e) { return Promise.resolve(null); }
  if (data.format !== 'selvane-strong-1') return Promise.resolve(null);
  return contentKey(data, keys).then(function (ck) {
    if (!ck) return null;
    return gcmOpen(ck, fromB64(data.nonce), fromB64(data.content)).then(function (plain) {
      var charset = data.charset || 'utf-8', after = data.after || '';
      if (!after) return {bytes: plain, type: 'text/html; charset=' + charset};
      if (/^[\x00-\x7f]*$/.test(after) && !/^utf-16/i.test(charset)) {
        var tail = new TextEncoder().encode(after), whole = new Uint8Array(plain.length + tail.length);
        whole.set(plain);
        whole.set(tail, plain.length);
        return {bytes: whole, type: 'text/html; charset=' + charset};
      }
      // Markup beyond ASCII cannot be added in the page's own encoding here:
      // the page goes out as UTF-8 (the header's charset wins over the page's).
      var decoded;
      try { decoded = new TextDecoder(charset).decode(plain); } catch (e) { decoded = new TextDecoder('windows-1252').decode(plain); }
      return {bytes: new TextEncoder().encode(decoded + after), type: 'text/html; charset=utf-8'};
    });
  });
}

function rangeOf(header, size) {
  var m = /^bytes=(\d*)-(\d*)$/.exec(header || '');
  if (!m || (m[1] === '' && m[2] === '')) return null;
  var first, last;
  if (m[1] === '') { first = Math.max(0, size - Number(m[2])); last = size - 1; }
  else { first = Number(m[1]); last = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1); }
  return first <= last && first < size ? {first: first, last: last} : null;
}

// The site key of an epoch as an HKDF key, from the site's key file, or null
// when none of the keys opens it. Kept while the key that opened it lives.
function siteKeyOf(epoch, keys) {
  var kept = siteKeyCache.get(epoch);
  if (kept && keys.has(kept.id)) return kept.key;
  var found = fetch(new URL(KEY_FILE, self.location.href).href, {cache: 'no-store', credentials: 'same-origin'})
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (file) {
        if (!file || file.format !== 'selvane-keys-1' || file.epoch !== epoch) return null;
        return openedEntry(file, keys).then(function (e) {
          if (!e) return null;
          siteKeyCache.set(epoch, {id: e.id, key: Promise.resolve(
              crypto.subtle.importKey('raw', e.key, 'HKDF', false, ['deriveKey']))});
          return siteKeyCache.get(epoch).key;
        });
      }).then(null, function () { return null; });
  return found;
}

// The file's path below the site's root, as the key derivation takes it.
function sitePath(url) {
  var root = new URL('./', self.location.href).pathname;
  try {
    var path = decodeURIComponent(url.pathname);
    return path.indexOf(root) === 0 ? path.substring(root.length) : null;
  } catch (e) { return null; }
}

// The header of a segmented file at the start of the bytes:
// {bytes, epoch, type, deflate, nonce}, or null when there is none yet.
function segmentedHeader(bytes) {
  if (!startsWith(bytes, SEGMENTED_MAGIC)) return null;
  var end = indexOfByte(bytes, 10, SEGMENTED_MAGIC.length);
  if (end < 0 || end >= HEADER_LIMIT) return null;
  var h;
  try { h = JSON.parse(latin1(bytes.subarray(SEGMENTED_MAGIC.length, end))); } catch (e) { return null; }
  if (!h || h.format !== 'selvane-file-2' || typeof h.epoch !== 'string' || typeof h.type !== 'string' ||
      typeof h.deflate !== 'boolean' || typeof h.nonce !== 'string') return null;
  var nonce = fromB64(h.nonce);
  if (nonce.length !== 7) return null;
  return {bytes: bytes.slice(0, end + 1), epoch: h.epoch, type: h.type, deflate: h.deflate, nonce: nonce};
}

// The AES-GCM key of one file, or null when no key of the worker opens its epoch.
function fileKeyOf(header, url, keys) {
  var path = sitePath(url);
  if (path === null) return Promise.resolve(null);
  return Promise.resolve(siteKeyOf(header.epoch, keys)).then(function (base) {
    if (!base) return null;
    return crypto.subtle.deriveKey({name: 'HKDF', hash: 'SHA-256', salt: new Uint8Array(0),
                                    info: new TextEncoder().encode(path)},
                                   base, {name: 'AES-GCM', length: 256}, false, ['decrypt']);
  });
}

function openSegment(key, header, index, last, sealed) {
  var nonce = new Uint8Array(12);
  nonce.set(header.nonce);
  new DataView(nonce.buffer).setUint32(7, index);
  nonce[11] = last ? 1 : 0;
  return crypto.subtle.decrypt({name: 'AES-GCM', iv: nonce, additionalData: header.bytes}, key, sealed)
      .then(function (b) { return new Uint8Array(b); });
}

function joinBytes(a, b) {
  if (!a.length) return b;
  var out = new Uint8Array(a.length + b.length);
  out.set(a);
  out.set(b, a.length);
  return out;
}

// The original bytes of segments as they arrive from `reader` (after the
// bytes already read, `buffered`): segments from `first` on, of a file of
// `count` segments (or unknown: -1, the end of the stream is the last one),
// the first `skip` bytes left out and at most `length` handed on (-1: all).
// A segment that does not open errors the stream: no byte of it is handed on.
function segmentStream(reader, buffered, key, header, first, count, lastSize, skip, length, abort) {
  var index = first, sent = 0, done = false;
  function stop(controller) {
    done = true;
    controller.close();
    reader.cancel().then(null, function () {});
    abort();
  }
  return new ReadableStream({
    pull: function (controller) {
      if (done) return undefined;
      var want = count < 0 ? SEALED + 1 : (index < count - 1 ? SEALED : lastSize);
      function fill() {
        if (buffered.length >= want) return Promise.resolve(false);
        return reader.read().then(function (r) {
          if (r.done) return true;
          buffered = joinBytes(buffered, new Uint8Array(r.value));
          return fill();
        });
      }
      return fill().then(function (ended) {
        var last = count < 0 ? ended : index === count - 1;
        var size = count < 0 ? (ended ? buffered.length : SEALED) : want;
        if (buffered.length < size || size < 16 || (count >= 0 && ended && buffered.length < want)) {
          throw new Error('The file is cut short.');
        }
        var sealed = buffered.subarray(0, size);
        buffered = buffered.slice(size);
        return openSegment(key, header, index, last, sealed).then(function (plain) {
          if (!last && plain.length !== SEGMENT) throw new Error('The file is damaged.');
          if (skip) { plain = plain.subarray(Math.min(skip, plain.length)); skip = 0; }
          if (length >= 0 && sent + plain.length > length) plain = plain.subarray(0, length - sent);
          sent += plain.length;
          index++;
          if (plain.length) controller.enqueue(plain);
          if (last || (length >= 0 && sent >= length)) stop(controller);
        });
      });
    },
    cancel: function () {
      done = true;
      reader.cancel().then(null, function () {});
      abort();
    }
  });
}

function refused(status) {
  return new Response('', {status: status, headers: {'Cache-Control': 'no-store'}});
}

// How many segments a file of `total` bytes has, and the original size:
// {count, lastSize, size}, or null when the size cannot be one of the format.
function layout(header, total) {
  var sealed = total - header.bytes.length;
  if (!(sealed >= 16)) return null;
  var count = Math.ceil(sealed / SEALED), lastSize = sealed - (count - 1) * SEALED;
  if (lastSize < 16) return null;
  return {count: count, lastSize: lastSize, size: sealed - 16 * count};
}

function fetchInit(request, controller, range) {
  var init = {credentials: request.credentials, cache: request.cache, redirect: request.redirect,
              referrer: request.referrer, signal: controller.signal};
  if (range) init.headers = {Range: range};
  return init;
}

// Reads from `reader` until `bytes` holds at least `count` bytes or the
// stream ends.
function readAtLeast(reader, bytes, count) {
  if (bytes.length >= count) return Promise.resolve({bytes: bytes, ended: false});
  return reader.read().then(function (r) {
    if (r.done) return {bytes: bytes, ended: true};
    return readAtLeast(reader, joinBytes(bytes, new Uint8Array(r.value)), count);
  });
}

// The original of a protected file or strong page that one of the keys opens:
// {bytes, type, page}, or null.
function openAnswer(bytes, keys, served, navigate) {
  if (startsWith(bytes, FILE_MAGIC)) return openFile(bytes, keys);
  if (!/html/i.test(served) && !navigate) return Promise.resolve(null);
  return openPage(bytes, keys).then(function (plain) {
    if (plain) plain.page = true;
    return plain;
  });
}

function mediaType(type) {
  return (type || '').split(';')[0].trim().toLowerCase();
}

function charsetOf(type) {
  var m = /;\s*charset\s*=\s*"?([^";\s]+)/i.exec(type || '');
  return m ? m[1] : '';
}

// The type of an opened file: its own, unless it is unknown
// (application/octet-stream) and the server names one; with the server's
// charset where the server gives one, as the browser reads a plain site's
// file. A page keeps the type and charset it was locked with.
function answerType(plain, served) {
  if (plain.page) return plain.type;
  var known = function (t) {
    var m = mediaType(t);
    return m && m !== 'application/octet-stream' ? m : '';
  };
  var type = known(plain.type) || known(served) || 'application/octet-stream';
  var charset = charsetOf(served) || charsetOf(plain.type);
  return charset ? type + '; charset=' + charset : type;
}

// The server's headers, but those that describe the body it sent; `size` is
// the length of the body this worker answers with (-1: not known ahead).
function passedHeaders(response, type, size, ranges) {
  var headers = new Headers(response.headers);
  ['Content-Type', 'Content-Length', 'Content-Range', 'Content-Encoding', 'Transfer-Encoding', 'Accept-Ranges',
   'Content-MD5', 'Digest', 'Repr-Digest', 'Content-Digest'].forEach(function (name) { headers.delete(name); });
  headers.set('Content-Type', type);
  headers.set('Accept-Ranges', ranges === false ? 'none' : 'bytes');
  if (size >= 0) headers.set('Content-Length', String(size));
  return headers;
}

// A page this worker opened loads the page script, which keeps its keys for
// a worker the browser stopped, opens its <object> and <embed> files and saves
// its downloads as originals.
function withPageScript(plain) {
  if (!plain.page || /charset=utf-16/i.test(plain.type)) return plain;
  var tag = new TextEncoder().encode('<script src="' + self.location.pathname + '?page" async></script>');
  var whole = new Uint8Array(plain.bytes.length + tag.length);
  whole.set(plain.bytes);
  whole.set(tag, plain.bytes.length);
  plain.bytes = whole;
  return plain;
}

// A protected file opened without a key by a navigation: the site's login,
// which comes back to the file after it.
function toLogin(request) {
  if (!LOGIN_PAGE) return null;
  var login = new URL(LOGIN_PAGE, self.location.href), file = new URL(request.url);
  if (login.pathname === file.pathname) return null;
  login.search = '?qvnext=' + encodeURIComponent(file.pathname + file.search + file.hash);
  return Response.redirect(login.href, 302);
}

// The server's answer as it came, of which `head` was read already.
function passedOn(response, reader, head) {
  var body = new ReadableStream({
    start: function (controller) { if (head.length) controller.enqueue(head); },
    pull: function (controller) {
      return reader.read().then(function (r) {
        if (r.done) controller.close();
        else controller.enqueue(new Uint8Array(r.value));
      });
    },
    cancel: function () { return reader.cancel(); }
  });
  return new Response(body, {status: response.status, statusText: response.statusText, headers: response.headers});
}

// A request with a Range header for a segmented file without compression:
// its header first, then just the segments that cover the range. Null when
// the file is of another kind; the caller answers then as for a whole file.
function answerRange(request, keys, range) {
  var url = new URL(request.url), controller = new AbortController();
  var abort = function () { controller.abort(); };
  return fetch(request.url, fetchInit(request, controller, 'bytes=0-' + (HEADER_LIMIT - 1))).then(function (probe) {
    var total = /\/(\d+)$/.exec(probe.headers.get('Content-Range') || '');
    if (probe.status !== 206 || !total) { abort(); return null; }
    return probe.arrayBuffer().then(function (buffer) {
      var header = segmentedHeader(new Uint8Array(buffer));
      if (!header) return startsWith(new Uint8Array(buffer), FILE_MAGIC) ? null : fetch(request);
      if (header.deflate) return null;
      var shape = layout(header, Number(total[1]));
      if (!shape) return refused(502);
      return fileKeyOf(header, url, keys).then(function (key) {
        if (!key) return refused(403);
        var part = rangeOf(range, shape.size);
        if (!part) {
          return new Response('', {status: 416, headers: {'Content-Range': 'bytes */' + shape.size}});
        }
        var first = Math.floor(part.first / SEGMENT), last = Math.floor(part.last / SEGMENT);
        var from = header.bytes.length + first * SEALED;
        var to = Math.min(header.bytes.length + (last + 1) * SEALED, Number(total[1])) - 1;
        var sent = new AbortController();
        return fetch(request.url, fetchInit(request, sent, 'bytes=' + from + '-' + to)).then(function (r) {
          if (r.status !== 206) { sent.abort(); return refused(502); }
          var length = part.last - part.first + 1;
          var body = segmentStream(r.body.getReader(), new Uint8Array(0), key, header, first, shape.count,
                                   shape.lastSize, part.first - first * SEGMENT, length,
                                   function () { sent.abort(); });
          var type = answerType({type: header.type}, r.headers.get('Content-Type') || '');
          var headers = passedHeaders(r, type, length, true);
          headers.set('Content-Range', 'bytes ' + part.first + '-' + part.last + '/' + shape.size);
          return new Response(body, {status: 206, headers: headers});
        });
      });
    });
  });
}

// A whole segmented file as a stream, opened as its segments arrive.
function answerSegmented(request, response, reader, start, header, keys, abort) {
  return fileKeyOf(header, new URL(request.url), keys).then(function (key) {
    if (!key) { reader.cancel().then(null, function () {}); abort(); return refused(403); }
    var total = Number(response.headers.get('Content-Length'));
    var shape = response.headers.get('Content-Encoding') || !total ? null : layout(header, total);
    var body = segmentStream(reader, start.subarray(header.bytes.length), key, header, 0, -1, 0, 0, -1, abort);
    if (header.deflate) body = body.pipeThrough(new DecompressionStream('deflate'));
    var type = answerType({type: header.type}, response.headers.get('Content-Type') || '');
    var headers = passedHeaders(response, type, shape && !header.deflate ? shape.size : -1, !header.deflate);
    return new Response(body, {status: 200, statusText: response.statusText, headers: headers});
  });
}

// `keys`: those that open the request's client; none, when the worker holds
// no key for it (a navigation then to a protected file leads to the login).
function answer(request, keys, navigate) {
  var range = request.headers.get('Range');
  if (range && !navigate && keys.size) {
    return answerRange(request, keys, range).then(function (r) {
      return r || answerWhole(request, keys, range, navigate);
    });
  }
  return answerWhole(request, keys, range, navigate);
}

function answerWhole(request, keys, range, navigate) {
  // The whole file is fetched. A subresource integrity hash is of the
  // original, which the browser checks against this worker's answer; the
  // encrypted file is fetched without it.
  var controller = new AbortController();
  var abort = function () { controller.abort(); };
  var whole = navigate ? request : new Request(request.url, fetchInit(request, controller));
  return fetch(whole).then(function (response) {
    if (response.status !== 200 || response.type === 'opaqueredirect' || !response.body) return response;
    if (keys.size === 0 && !navigate) return response;
    var served = response.headers.get('Content-Type') || '';
    var reader = response.body.getReader();
    return readAtLeast(reader, new Uint8Array(0), SEGMENTED_MAGIC.length).then(function (got) {
      var segmented = startsWith(got.bytes, SEGMENTED_MAGIC), file = segmented || startsWith(got.bytes, FILE_MAGIC);
      if (file && keys.size === 0) {
        var login = toLogin(request);
        if (login) { reader.cancel().then(null, function () {}); abort(); return login; }
      }
      // What no key can open goes on as the server sent it, as it arrives.
      if (keys.size === 0 || (!file && !navigate && !/html/i.test(served))) return passedOn(response, reader, got.bytes);
      if (!segmented) return readRest(reader, got).then(function (bytes) {
        return answerBuffered(request, response, bytes, keys, range, navigate);
      });
      return readAtLeast(reader, got.bytes, HEADER_LIMIT).then(function (more) {
        var header = segmentedHeader(more.bytes);
        if (!header) { reader.cancel().then(null, function () {}); abort(); return refused(502); }
        return answerSegmented(request, response, reader, more.bytes, header, keys, abort);
      });
    });
  });
}

function readRest(reader, got) {
  if (got.ended) return Promise.resolve(got.bytes);
  var parts = [got.bytes], size = got.bytes.length;
  function next() {
    return reader.read().then(function (r) {
      if (r.done) {
        var out = new Uint8Array(size), at = 0;
        parts.forEach(function (p) { out.set(p, at); at += p.length; });
        return out;
      }
      var chunk = new Uint8Array(r.value);
      parts.push(chunk);
      size += chunk.length;
      return next();
    });
  }
  return next();
}

// Files of the earlier format, pages and anything else: answered from the
// whole bytes.
function answerBuffered(request, response, bytes, keys, range, navigate) {
  var served = response.headers.get('Content-Type') || '';
  var isFile = startsWith(bytes, FILE_MAGIC);
  return openAnswer(bytes, keys, served, navigate).then(null, function () { return null; }).then(function (plain) {
    if (!plain) {
      // A protected file no key opens is refused, never handed on encrypted.
      if (isFile) return refused(403);
      return new Response(bytes, {status: response.status, statusText: response.statusText, headers: response.headers});
    }
    withPageScript(plain);
    var size = plain.bytes.length, part = range ? rangeOf(range, size) : null;
    var headers = passedHeaders(response, answerType(plain, served), part ? part.last - part.first + 1 : size);
    if (part) {
      headers.set('Content-Range', 'bytes ' + part.first + '-' + part.last + '/' + size);
      return new Response(plain.bytes.slice(part.first, part.last + 1), {status: 206, headers: headers});
    }
    return new Response(plain.bytes, {status: 200, statusText: response.statusText, headers: headers});
  });
}

function pageScript() {
  var text = '(' + pageAgent.toString() + ')(' + JSON.stringify(self.registration.scope) + ');\n';
  return new Response(text, {headers: {'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-cache'}});
}

// The page script: it runs in the pages this worker opened, never in the
// worker itself. It keeps the keys its page was opened with in the page's
// memory and hands them to a worker that the browser stopped and started
// again; it drops them when any page of the site logs out. It opens the
// files of <object> and <embed> (whose loads no service worker sees) through
// the worker as blob: addresses, saves <a download> links as their originals,
// and shows the page at its #fragment after a login.
function pageAgent(scope) {
  var sw = navigator.serviceWorker;
  if (!sw || !sw.controller) return;
  var kept = [];
  function live() {
    var now = Date.now();
    kept = kept.filter(function (k) { return !k.expires || k.expires > now; });
    return kept;
  }
  function forget() {
    kept = [];
    try {
      sessionStorage.removeItem('qvstrong');
      sessionStorage.removeItem('qvstronghop');
    } catch (e) {}
  }
  sw.addEventListener('message', function (event) {
    var m = event.data || {}, port = event.ports && event.ports[0];
    if (m.type === 'needKeys' && port) port.postMessage({keys: live()});
    else if (m.type === 'logout') forget();
  });
  sw.startMessages();
  try {
    new BroadcastChannel('qvstrong').onmessage = function (event) {
      if (event.data && event.data.type === 'logout') forget();
    };
  } catch (e) {}
  var channel = new MessageChannel();
  channel.port1.onmessage = function (event) {
    if (event.data && event.data.keys instanceof Array) kept = event.data.keys;
  };
  sw.controller.postMessage({type: 'pageKeys'}, [channel.port2]);

  function inSite(address) {
    return typeof address === 'string' && address.indexOf(scope) === 0;
  }
  function fileName(link, response, address) {
    var given = link.getAttribute('download');
    if (given) return given;
    var m = /filename\*=UTF-8''([^;]+)|filename="?([^";]+)"?/i.exec(response.headers.get('Content-Disposition') || '');
    if (m) {
      try { return m[1] ? decodeURIComponent(m[1]) : m[2]; } catch (e) {}
    }
    var last = new URL(address).pathname.split('/').pop();
    try { return decodeURIComponent(last) || 'download'; } catch (e) { return last || 'download'; }
  }
  document.addEventListener('click', function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a[download]') : null;
    if (!link || event.defaultPrevented || event.button !== 0 || !inSite(link.href)) return;
    event.preventDefault();
    var address = link.href;
    fetch(address).then(function (response) {
      return response.blob().then(function (blob) {
        var save = document.createElement('a');
        save.href = URL.createObjectURL(blob);
        save.download = fileName(link, response, address);
        save.style.display = 'none';
        document.body.appendChild(save);
        save.click();
        save.remove();
        setTimeout(function () { URL.revokeObjectURL(save.href); }, 60000);
      });
    });
  });

  function openEmbedded() {
    var list = document.querySelectorAll('object[data], embed[src]');
    for (var i = 0; i < list.length; i++) {
      (function (element) {
        var attribute = element.tagName === 'OBJECT' ? 'data' : 'src';
        var address = element[attribute];
        if (!inSite(address)) return;
        fetch(address).then(function (response) {
          return response.ok ? response.blob() : null;
        }).then(function (blob) {
          if (!blob || !element.parentNode) return;
          var copy = element.cloneNode(true);
          copy.setAttribute(attribute, URL.createObjectURL(blob));
          element.parentNode.replaceChild(copy, element);
        });
      })(list[i]);
    }
  }

  // The login page reloaded itself with the key: the reload shows the page at
  // the top, and the page goes to its #fragment as the original would.
  function toFragment() {
    var mark;
    try { mark = JSON.parse(sessionStorage.getItem('qvstrongworker') || 'null'); } catch (e) { mark = null; }
    if (!mark || mark.url !== location.href.split('#')[0]) return;
    try { sessionStorage.removeItem('qvstrongworker'); } catch (e) {}
    // Restored now, the reload's scroll position would win over the fragment;
    // going back to the page later restores its position again.
    window.addEventListener('pagehide', function () {
      try { history.scrollRestoration = 'auto'; } catch (e) {}
    });
    var id = location.hash.substring(1), target = null;
    try { id = decodeURIComponent(id); } catch (e) {}
    if (id) target = document.getElementById(id) || document.getElementsByName(id)[0];
    if (target) target.scrollIntoView();
  }

  function ready() {
    openEmbedded();
    if (document.readyState === 'complete') toFragment();
    else window.addEventListener('load', toFragment);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
  else ready();
}
