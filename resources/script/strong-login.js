// Login script of pages with strong encryption. The page defines before it:
// qvConfig = {protection: 0 Page | 1 Session | 2 Cookie, cookieDays, standalone,
// focus: name of the field to focus, message: the text of a wrong password,
// alert: the alert's text where the settings ask for one, texts: the built-in
// messages in the page's language, data: the data element}, AREDIRECT(msg1), the error counter that the settings ask for after
// a wrong password, and htwrong(text), which shows the message in the page. The encrypted page and its keys are the JSON of the element
// "qvstrong". All cryptography is the browser's own (crypto.subtle).
var qvStoreName = 'qvstrong';
var qvHopName = 'qvstronghop';
var qvBusy = false;

function qvData() {
  if (!qvData.d) {
    var e = qvConfig.data && qvConfig.data.id === 'qvstrong' ? qvConfig.data : document.getElementById('qvstrong');
    qvData.d = JSON.parse(e.textContent);
  }
  return qvData.d;
}

function qvHasCrypto() {
  return !!(window.crypto && window.crypto.subtle && window.TextEncoder && window.TextDecoder &&
            window.Promise && window.JSON && window.atob);
}

function qvFromB64(s) {
  // Browsers that have it decode natively, several times faster on a large page.
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(s);
  var b = atob(s), n = b.length, a = new Uint8Array(n);
  for (var i = 0; i < n; i++) a[i] = b.charCodeAt(i);
  return a;
}

function qvToB64(a) {
  var s = '';
  for (var i = 0; i < a.length; i++) s += String.fromCharCode(a[i]);
  return btoa(s);
}

function qvUtf8(s) {
  return new TextEncoder().encode(s);
}

// The key-encryption key of a password (and user name): PBKDF2-HMAC-SHA256.
function qvDerive(pwd, usr) {
  var d = qvData(), subtle = window.crypto.subtle;
  if (d.passCase) pwd = pwd.toLowerCase();
  var salt = qvFromB64(d.salt);
  if (d.users) {
    if (d.userCase) usr = usr.toLowerCase();
    var u = qvUtf8(usr), s = new Uint8Array(salt.length + u.length);
    s.set(salt);
    s.set(u, salt.length);
    salt = s;
  }
  return subtle.importKey('raw', qvUtf8(pwd), 'PBKDF2', false, ['deriveBits']).then(function (k) {
    return subtle.deriveBits({name: 'PBKDF2', hash: 'SHA-256', salt: salt, iterations: d.iterations}, k, 256);
  }).then(function (bits) { return new Uint8Array(bits); });
}

// The identifier of a key's entries: HMAC-SHA256 of "selvane key id", first 16 bytes.
function qvIdOf(kek) {
  var subtle = window.crypto.subtle;
  return subtle.importKey('raw', kek, {name: 'HMAC', hash: 'SHA-256'}, false, ['sign']).then(function (h) {
    return subtle.sign('HMAC', h, qvUtf8('selvane key id'));
  }).then(function (mac) { return qvToB64(new Uint8Array(mac).subarray(0, 16)); });
}

// A key-encryption key as a WebCrypto key that no script can read back.
function qvKeyObject(kek) {
  if (window.CryptoKey && kek instanceof CryptoKey) return Promise.resolve(kek);
  return window.crypto.subtle.importKey('raw', kek, 'AES-GCM', false, ['decrypt']);
}

function qvGcmOpen(key, nonce, data) {
  var subtle = window.crypto.subtle;
  return qvKeyObject(key).then(function (k) {
    return subtle.decrypt({name: 'AES-GCM', iv: nonce}, k, data);
  }).then(function (b) { return new Uint8Array(b); });
}

// The page's bytes, or null when no entry opens with this key. The GCM tags
// decide: changed bytes never come out.
function qvOpen(kek, id) {
  var d = qvData(), entry = null;
  for (var i = 0; i < d.keys.length; i++) if (d.keys[i].id === id) entry = d.keys[i];
  if (!entry) return Promise.resolve(null);
  return qvGcmOpen(kek, qvFromB64(entry.nonce), qvFromB64(entry.key)).then(function (contentKey) {
    return qvGcmOpen(contentKey, qvFromB64(d.nonce), qvFromB64(d.content));
  }).then(null, function () { return null; });
}

function qvShow(bytes) {
  var d = qvData(), text;
  try {
    text = new TextDecoder(d.charset).decode(bytes);
  } catch (e) {
    text = new TextDecoder('windows-1252').decode(bytes);
  }
  // The page replaces the login page as a new document, so its own scripts and
  // load events run as they would on the original. While the login page is
  // still being parsed, a new document cannot start yet; nor inside its
  // DOMContentLoaded, where its parser is still finishing: a page opened there
  // stops for good at its first external script.
  var write = function () {
    hideall();
    document.open();
    document.write(text + d.after);
    document.close();
  };
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', function () { setTimeout(write, 0); });
  } else {
    write();
  }
}

// Pages of a site locked into a folder name the site's service worker
// (data.worker): after a login the page hands it the key and loads itself
// again; the worker then answers with the original page and opens the site's
// files too. Without a worker the page is shown here, as on any strong page.
function qvWorkerPossible() {
  try { return !!(window.isSecureContext && navigator.serviceWorker && window.MessageChannel); } catch (e) { return false; }
}

// The site's worker, registered once a page of the site shows: before the
// login, so a browser that refuses service workers is told at once, and the
// worker is ready when the key comes.
function qvRegisterWorker() {
  var d = qvData();
  if (!d.worker || !qvWorkerPossible()) return Promise.resolve(null);
  if (!qvRegisterWorker.p) {
    qvRegisterWorker.p = navigator.serviceWorker.register(d.worker).then(function () {
      return navigator.serviceWorker.ready;
    });
    // The browser refuses the site's worker (it does when it blocks cookies
    // and site data): the pages open, but not their images, styles and files.
    qvRegisterWorker.p.then(null, function () { qvWorkerNote(true); });
  }
  return qvRegisterWorker.p;
}

// Where the login goes after it: the page itself, or the file of the site whose
// address led here (qvnext), never another site.
function qvNextAddress() {
  var here = window.location.href, next = qvNextAddress.next || '';
  if (!next) return here;
  try {
    var url = new URL(next, here);
    return url.origin === window.location.origin ? url.href : here;
  } catch (e) { return here; }
}

function qvHandToWorker(kek, id) {
  var d = qvData(), c = qvConfig;
  if (!d.worker || !qvWorkerPossible()) return Promise.resolve(false);
  var next = qvNextAddress(), here = next.split('#')[0], mark = 'qvstrongworker', session = qvStorage('sessionStorage');
  // When the worker took the key and still the login page came back, it
  // cannot open this page: show it here rather than go round again.
  try {
    var last = session ? JSON.parse(session.getItem(mark) || 'null') : null;
    if (last && last.url === here && new Date().getTime() - last.at < 15000) {
      session.removeItem(mark);
      return Promise.resolve(false);
    }
  } catch (e) {}
  var expires = c.protection == 2 ? new Date().getTime() + c.cookieDays * 86400000 : 0;
  var handed = Promise.all([qvRegisterWorker(), qvKeyObject(kek)]).then(function (got) {
    var registration = got[0], key = got[1];
    if (!registration || !registration.active) return false;
    // A Page key opens the page that loads next only (and its files).
    var message = {type: 'keys', next: here, keys: [{id: id, kek: key, expires: expires, page: c.protection == 0}]};
    return new Promise(function (resolve) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function () { resolve(true); };
      registration.active.postMessage(message, [channel.port2]);
    });
  });
  var late = new Promise(function (resolve) { setTimeout(function () { resolve(false); }, 5000); });
  return Promise.race([handed, late]).then(function (ok) {
    if (!ok) return false;
    try { if (session) session.setItem(mark, JSON.stringify({url: here, at: new Date().getTime()})); } catch (e) {}
    // The page that loads goes to its #fragment itself; the reload would
    // bring back this page's scroll position.
    try { window.history.scrollRestoration = 'manual'; } catch (e) {}
    if (next === window.location.href) window.location.reload();
    else window.location.replace(next);
    return true;
  }, function () { return false; });
}

// Shows the page: through the site's worker when there is one, else here.
function qvOpened(kek, id, bytes) {
  return qvHandToWorker(kek, id).then(function (handed) {
    if (!handed) qvShow(bytes);
    return true;
  });
}

// The site's files need its worker: where the browser cannot run one, or
// refuses to register it, the form stays and says why they will not show.
function qvWorkerNote(refused) {
  if (!qvData().worker || (!refused && qvWorkerPossible())) return;
  var d = document.getElementById('htdiv');
  if (!d || document.getElementById('qvworkernote')) return;
  var p = document.createElement('p');
  p.id = 'qvworkernote';
  var secure = false;
  try { secure = !!window.isSecureContext; } catch (e) {}
  p.appendChild(document.createTextNode(secure || refused ? qvConfig.texts.serviceWorkersRefused
                                                          : qvConfig.texts.noSecureConnection));
  d.appendChild(p);
}

function qvStorage(name) {
  try { return window[name] || null; } catch (e) { return null; }
}

function qvReadList(store, item) {
  if (!store) return [];
  try {
    var list = JSON.parse(store.getItem(item) || '[]');
    return list instanceof Array ? list : [];
  } catch (e) { return []; }
}

// Keys kept by earlier logins that have not expired: {id, kek, expires}. An
// expired key (or anything else that is no key) is removed the first time a
// page sees it.
function qvStoredKeys() {
  var out = [], now = new Date().getTime();
  var sources = [[qvStorage('sessionStorage'), qvHopName], [qvStorage('sessionStorage'), qvStoreName],
                 [qvStorage('localStorage'), qvStoreName]];
  for (var s = 0; s < sources.length; s++) {
    var list = qvReadList(sources[s][0], sources[s][1]);
    var live = list.filter(function (x) { return x && x.id && x.kek && (!x.expires || x.expires > now); });
    out = out.concat(live.map(function (x) { return {id: x.id, kek: qvFromB64(x.kek), expires: x.expires}; }));
    if (live.length === list.length || !sources[s][0]) continue;
    try {
      if (live.length) sources[s][0].setItem(sources[s][1], JSON.stringify(live));
      else sources[s][0].removeItem(sources[s][1]);
    } catch (e) {}
  }
  return Promise.resolve(out);
}

function qvKeep(store, item, kek, id, expires) {
  if (!store) return;
  var now = new Date().getTime();
  var list = qvReadList(store, item).filter(function (x) {
    return x && x.id !== id && (!x.expires || x.expires > now);
  });
  list.push({id: id, kek: qvToB64(kek), expires: expires});
  try { store.setItem(item, JSON.stringify(list.slice(-20))); } catch (e) {}
}

// Session keeps the key for the browser session, Cookie for cookieDays days;
// the password itself is never kept. A stand-alone login page hands the key to
// its content file for one minute.
function qvRemember(kek, id) {
  var c = qvConfig;
  if (c.protection == 1) qvKeep(qvStorage('sessionStorage'), qvStoreName, kek, id, 0);
  if (c.protection == 2) {
    qvKeep(qvStorage('localStorage'), qvStoreName, kek, id, new Date().getTime() + c.cookieDays * 86400000);
  }
  if (c.standalone) qvKeep(qvStorage('sessionStorage'), qvHopName, kek, id, new Date().getTime() + 60000);
}

// Drops what this page keeps; forget() also makes the site's worker and
// every open page of the site drop theirs.
function qvDropKept() {
  var stores = [qvStorage('sessionStorage'), qvStorage('localStorage')];
  for (var i = 0; i < stores.length; i++) {
    try {
      if (stores[i]) {
        stores[i].removeItem(qvStoreName);
        stores[i].removeItem(qvHopName);
      }
    } catch (e) {}
  }
}

function qvForget() {
  try {
    if (navigator.serviceWorker && navigator.serviceWorker.controller) {
      navigator.serviceWorker.controller.postMessage({type: 'logout'});
    }
  } catch (e) {}
  try { new BroadcastChannel(qvStoreName).postMessage({type: 'logout'}); } catch (e) {}
  qvDropKept();
}

// A worker that the browser stopped asks the open pages for their keys; a
// login page has none to give. Another page's logout reaches it too.
function qvListen() {
  try {
    if (navigator.serviceWorker) {
      navigator.serviceWorker.addEventListener('message', function (event) {
        var m = event.data || {}, port = event.ports && event.ports[0];
        if (m.type === 'needKeys' && port) port.postMessage({keys: []});
        else if (m.type === 'logout') qvDropKept();
      });
      navigator.serviceWorker.startMessages();
    }
  } catch (e) {}
  try {
    new BroadcastChannel(qvStoreName).onmessage = function (event) {
      if (event.data && event.data.type === 'logout') qvDropKept();
    };
  } catch (e) {}
}

function qvDecodeParameter(v) {
  try { return decodeURIComponent(v.replace(/\+/g, ' ')); } catch (e) { return unescape(v); }
}

// Reads qvpwd, qvusr and qvlogout from the query and the fragment (names in
// any case) and takes them out of the address bar, so the password stays in
// neither the history nor a bookmark.
function qvReadAddress() {
  var found = {pwd: '', usr: '', logout: false, next: '', any: false};
  function scan(part) {
    if (!part || part.length < 2) return part;
    var keep = [], pairs = part.substring(1).split('&');
    for (var i = 0; i < pairs.length; i++) {
      var kv = pairs[i], eq = kv.indexOf('=');
      var name = (eq < 0 ? kv : kv.substring(0, eq)).toLowerCase(), value = eq < 0 ? '' : kv.substring(eq + 1);
      if (name === 'qvpwd') { found.pwd = qvDecodeParameter(value); found.any = true; }
      else if (name === 'qvusr') { found.usr = qvDecodeParameter(value); found.any = true; }
      else if (name === 'qvlogout') { found.logout = true; found.any = true; }
      else if (name === 'qvnext') { found.next = qvDecodeParameter(value); found.any = true; }
      else if (kv !== '') keep.push(kv);
    }
    return keep.length ? part.charAt(0) + keep.join('&') : '';
  }
  // The address as it came: the login page's head has taken the password out
  // of the address bar already.
  var search = scan(window.qvAddress ? qvAddress.search : window.location.search);
  var hash = scan(window.qvAddress ? qvAddress.hash : window.location.hash);
  qvNextAddress.next = found.next;
  if (found.any && window.history && window.history.replaceState) {
    try { window.history.replaceState(window.history.state, '', window.location.pathname + search + hash); } catch (e) {}
  }
  return found;
}

// A wrong password of the form or the address is told once: in the
// template's message element when it has one, where a screen reader finds it;
// else by the alert the settings ask for, or in a message element added to the
// form. Then the error counter of the settings runs.
function qvWrong(msg1) {
  if (msg1 == 1) {
    if (qvConfig.alert && !document.getElementById('htmsg')) alert(qvConfig.alert);
    else htwrong(qvConfig.message);
  }
  AREDIRECT(msg1);
}

// Tries a password (and user name); msg1 1 for the form and the address.
function qvTry(pwd, usr, msg1) {
  var d = qvData();
  if (pwd === '' || (d.users && usr === '')) {
    qvWrong(msg1);
    return Promise.resolve(false);
  }
  return qvDerive(pwd, usr).then(function (kek) {
    return qvIdOf(kek).then(function (id) {
      return qvOpen(kek, id).then(function (bytes) {
        if (!bytes) {
          qvWrong(msg1);
          return false;
        }
        qvRemember(kek, id);
        return qvOpened(kek, id, bytes);
      });
    });
  });
}

function qvTryStored() {
  return qvStoredKeys().then(qvTryKept);
}

function qvTryKept(kept) {
  var d = qvData(), ids = {}, candidates = [];
  for (var i = 0; i < d.keys.length; i++) ids[d.keys[i].id] = true;
  for (var j = 0; j < kept.length; j++) if (ids[kept[j].id]) candidates.push(kept[j]);
  function next(n) {
    if (n >= candidates.length) return Promise.resolve(false);
    var kek = candidates[n].kek;
    return qvOpen(kek, candidates[n].id).then(function (bytes) {
      if (!bytes) return next(n + 1);
      var session = qvStorage('sessionStorage');
      try { if (session) session.removeItem(qvHopName); } catch (e) {}
      if (qvConfig.standalone) qvRemember(kek, candidates[n].id);
      return qvOpened(kek, candidates[n].id, bytes);
    });
  }
  return next(0);
}

// Without the browser's cryptography the page cannot open here: the
// template shows, with the reason in place of its form and prompt.
function qvNoCrypto() {
  var secure = true;
  try { secure = window.isSecureContext !== false; } catch (e) {}
  var h = document.getElementById('hthint'), d = document.getElementById('htdiv'), f = document.forms['htform'];
  if (h) { h.style.display = 'none'; h.style.visibility = 'hidden'; }
  var p = document.getElementById('qvnocrypto');
  if (!p) {
    p = document.createElement('p');
    p.id = 'qvnocrypto';
    p.setAttribute('role', 'alert');
    if (f && f.parentNode) f.parentNode.insertBefore(p, f);
    else (d || document.body).appendChild(p);
  }
  p.textContent = secure ? qvConfig.texts.noWebCrypto : qvConfig.texts.noSecureConnection;
  if (f) f.style.display = 'none';
  var prompts = document.querySelectorAll ? document.querySelectorAll('#htdiv [data-svl-text^=prompt]') : [];
  for (var i = 0; i < prompts.length; i++) prompts[i].style.display = 'none';
  if (d) { d.style.display = 'block'; d.style.visibility = 'visible'; }
}

function disform() {
  var h = document.getElementById('hthint');
  if (h) { h.style.display = 'none'; h.style.visibility = 'hidden'; }
  var d = document.getElementById('htdiv');
  if (d) { d.style.display = 'block'; d.style.visibility = 'visible'; }
  var f = document.forms['htform'];
  if (f && f[qvConfig.focus]) f[qvConfig.focus].focus();
}

function dishint() {
  var h = document.getElementById('hthint');
  if (h) { h.style.display = 'block'; h.style.visibility = 'visible'; }
  var d = document.getElementById('htdiv');
  if (d) { d.style.display = 'none'; d.style.visibility = 'hidden'; }
}

function hideall() {
  var h = document.getElementById('hthint');
  if (h) { h.style.display = 'none'; h.style.visibility = 'hidden'; }
  var d = document.getElementById('htdiv');
  if (d) { d.style.display = 'none'; d.style.visibility = 'hidden'; }
}

function htaction() {
  if (!qvHasCrypto()) { qvNoCrypto(); return false; }
  if (qvBusy) return false;
  qvBusy = true;
  var f = document.forms['htform'];
  var usr = f.qvusr ? f.qvusr.value : '';
  var done = function () { qvBusy = false; };
  qvTry(f.qvpwd.value, usr, 1).then(done, done);
  return false;
}

// Logs out: the keys this site's pages keep are removed.
function qvlogout() {
  qvForget();
}

function ht_check() {
  dishint();
  if (!qvHasCrypto()) { qvNoCrypto(); return; }
  qvWorkerNote();
  qvListen();
  var address = qvReadAddress();
  if (address.logout) qvForget();
  qvRegisterWorker();
  var attempt = address.pwd !== '' ? qvTry(address.pwd, address.usr, 1) : Promise.resolve(false);
  attempt.then(function (opened) {
    return opened || address.logout ? opened : qvTryStored();
  }).then(function (opened) { if (!opened) disform(); }, function () { disform(); });
}
