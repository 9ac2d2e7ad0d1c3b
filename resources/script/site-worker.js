// Service worker of a site locked into a folder with strong encryption. After
// a login, a page hands it the key-encryption keys of the credential that
// opened it; from then on it answers the site's requests: it fetches each file
// as the server has it, opens protected files and pages with WebCrypto, and
// answers with the original bytes, so the browser gets them as from a plain
// site. Keys live in this worker's memory only, until the browser stops it;
// the login pages keep them as long as the protection type says (Page: not at
// all) and hand them over again. Nothing else is stored.
'use strict';

var FILE_MAGIC = 'selvane-file-1\n';
var DATA_START = '<script type="application/json" id="qvstrong">';
var siteKeys = new Map();      // id (base64) -> {kek: Uint8Array, expires: ms or 0}

self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

function fromB64(s) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(s);
  var b = atob(s), a = new Uint8Array(b.length);
  for (var i = 0; i < b.length; i++) a[i] = b.charCodeAt(i);
  return a;
}

function liveKeys(map) {
  var now = Date.now(), out = new Map();
  map.forEach(function (k, id) { if (!k.expires || k.expires > now) out.set(id, k); else map.delete(id); });
  return out;
}

self.addEventListener('message', function (event) {
  var m = event.data || {}, port = event.ports && event.ports[0];
  if (m.type === 'keys' && m.keys instanceof Array) {
    m.keys.forEach(function (k) {
      if (k && typeof k.id === 'string' && typeof k.kek === 'string') {
        siteKeys.set(k.id, {kek: fromB64(k.kek), expires: k.expires || 0});
      }
    });
  } else if (m.type === 'logout') {
    forgetAll();
  }
  if (port) port.postMessage({ok: true});
});

function forgetAll() {
  siteKeys.clear();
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
  if (url.pathname === new URL(self.location.href).pathname) return;
  if (request.mode === 'navigate') {
    // Logging out, or a password in the address: the login page deals with it.
    if (hasParameter(url, ['qvlogout'])) { forgetAll(); return; }
    if (hasParameter(url, ['qvpwd', 'qvusr'])) return;
  }
  var keys = liveKeys(siteKeys);
  if (keys.size === 0) return;
  event.respondWith(answer(request, keys));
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
  return crypto.subtle.importKey('raw', key, 'AES-GCM', false, ['decrypt']).then(function (k) {
    return crypto.subtle.decrypt({name: 'AES-GCM', iv: nonce}, k, data);
  }).then(function (b) { return new Uint8Array(b); });
}

// The content key of a header for one of the keys, or null.
function contentKey(header, keys) {
  var entries = header.keys instanceof Array ? header.keys : [];
  var tries = [];
  entries.forEach(function (e) { if (e && keys.has(e.id)) tries.push(e); });
  function next(n) {
    if (n >= tries.length) return Promise.resolve(null);
    return gcmOpen(keys.get(tries[n].id).kek, fromB64(tries[n].nonce), fromB64(tries[n].key))
        .then(function (ck) { return ck.length === 32 ? ck : next(n + 1); }, function () { return next(n + 1); });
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

function answer(request, keys) {
  var range = request.headers.get('Range');
  // The whole file is fetched: a range of an encrypted file cannot be opened.
  // A subresource integrity hash is of the original, which the browser checks
  // against this worker's answer; the encrypted file is fetched without it.
  var whole = request.mode === 'navigate' ? request
      : new Request(request.url, {credentials: request.credentials, cache: request.cache,
                                  redirect: request.redirect, referrer: request.referrer});
  return fetch(whole).then(function (response) {
    if (response.status !== 200 || response.type === 'opaqueredirect') return response;
    var served = response.headers.get('Content-Type') || '';
    return response.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var opened = startsWith(bytes, FILE_MAGIC) ? openFile(bytes, keys)
          : /html/i.test(served) || request.mode === 'navigate' ? openPage(bytes, keys) : Promise.resolve(null);
      return opened.then(null, function () { return null; }).then(function (plain) {
        if (!plain) {
          return new Response(bytes, {status: response.status, statusText: response.statusText, headers: response.headers});
        }
        var headers = new Headers({'Content-Type': plain.type || served || 'application/octet-stream',
                                   'Cache-Control': 'no-store', 'Accept-Ranges': 'bytes'});
        var part = range ? rangeOf(range, plain.bytes.length) : null;
        if (part) {
          headers.set('Content-Range', 'bytes ' + part.first + '-' + part.last + '/' + plain.bytes.length);
          return new Response(plain.bytes.slice(part.first, part.last + 1), {status: 206, headers: headers});
        }
        return new Response(plain.bytes, {status: 200, headers: headers});
      });
    });
  });
}
