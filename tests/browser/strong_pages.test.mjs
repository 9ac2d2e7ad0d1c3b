// Pages locked with strong encryption by selvane-cli, opened in headless
// Chromium from a static server on 127.0.0.1: every password and user opens
// them as they were, nothing else ever shows their content, remembered logins
// keep keys and never the password.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  loginFormShown, openPage, openSite, submitLogin, waitUnlocked, withContext,
} from './harness.mjs';

const [binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');

const SECRET = 'Pier seven holds the harbour treasure';
const PASSWORD = 'Ha\u00dfenpfad \u6771 7';  // beyond Latin-1: UTF-8 on both sides
const EXTRA = 'second key';

// A UTF-8 page whose script and style carry text beyond Latin-1, and whose load
// event must run after the unlock as it does on the original.
const utf8Page = '<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset="utf-8">\r\n<title>Caf\u00e9 \u2014 \u6771\u4eac</title>\r\n' +
  '<style>.arrow::after{content:"\u2192 \u263a"} p.note{color:#246}</style>\r\n' +
  '<script>var greeting = "\u3053\u3093\u306b\u3061\u306f \u20ac \u{1F600}";' +
  'window.addEventListener("load", function () { document.getElementById("ev").textContent = "loaded " + greeting; });</script>\r\n' +
  `</head>\r\n<body>\r\n<h1>Report \u2013 \u00bd</h1>\r\n<p class="note">${SECRET}.</p>\r\n<p class="arrow">Next</p>\r\n` +
  '<p id="ev">not loaded</p>\r\n</body>\r\n</html>\r\n';
const shiftJisPage = Buffer.concat([
  Buffer.from('<!DOCTYPE html>\r\n<html><head><meta charset="shift_jis"><title>sjis</title></head><body><p>', 'latin1'),
  Buffer.from('93fa967b8cea82cc8379815b835782c582b78142938c8b9e82cc93568b4382cd90b082ea8142', 'hex'),
  Buffer.from('</p></body></html>\r\n', 'latin1'),
]);
const windows1252Page = Buffer.concat([
  Buffer.from('<!DOCTYPE html>\r\n<html><head><meta charset="windows-1252"><title>1252</title></head><body><p>', 'latin1'),
  Buffer.from('93536d617274942071756f746573209720656d20646173682080203230323620636166e9', 'hex'),
  Buffer.from('</p></body></html>\r\n', 'latin1'),
]);
const pages = { 'utf8.html': Buffer.from(utf8Page, 'utf8'), 'sjis.html': shiftJisPage, 'latin.html': windows1252Page };
const users = [['alice', 'wonder land'], ['bob', 'wonder land'], ['\u00e9mile', 'p\u00e4ss']];

// Each folder is one lock job with its own settings.
const jobs = {
  session: { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'MorePasswords=1', `MorePasswords_0=${EXTRA}`, 'ProtectionType=1'] },
  cookie: { lines: ['SingleMode=0', 'ProtectionType=2', 'CookieDays=30'], users },
  page: { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'ProtectionType=0', 'Alert=1', 'EdtAlert=Wrong!', 'Redirect=1', 'EdtRedirect=/error.html', 'ErrorAttempts=3'] },
  standalone: { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'ProtectionType=0', 'StandaloneLogin=1'] },
  standalonesession: { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'ProtectionType=1', 'StandaloneLogin=1'] },
};

let root;
let site;
let origin;
let browser;

function projectText(job) {
  const lines = ['[SELVANE]', ...job.lines, 'Encryption=1', 'StrongIterations=100000', 'CopyHead=1', 'RightClick=0',
    'TextSelection=0', 'Link=0', ''];
  if (job.users) {
    lines.push('[USERLIST]');
    job.users.forEach(([user, password], n) => lines.push(`USER${n}=""${user}","${password}""`));
    lines.push('');
  }
  return lines.join('\r\n');
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-strong-'));
  fs.writeFileSync(path.join(root, 'error.html'), '<!DOCTYPE html><title>Error page</title><p>Access denied.</p>');
  fs.mkdirSync(path.join(root, 'orig'));
  for (const [name, bytes] of Object.entries(pages)) fs.writeFileSync(path.join(root, 'orig', name), bytes);
  for (const [folder, job] of Object.entries(jobs)) {
    const dir = path.join(root, folder);
    fs.mkdirSync(dir);
    for (const [name, bytes] of Object.entries(pages)) fs.writeFileSync(path.join(dir, name), bytes);
    const project = path.join(root, `${folder}.prj`);
    fs.writeFileSync(project, projectText(job), 'utf8');
    execFileSync(cli, ['lock', '--project', project, dir], { stdio: 'pipe' });
  }
  site = await openSite(root);
  ({ origin, browser } = site);
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

const open = (context, url) => openPage(context, origin + url);

async function original(context, name) {
  const { page } = await open(context, `/orig/${name}`);
  await page.waitForLoadState('load');
  const shown = await shownOf(page);
  await page.close();
  return shown;
}

const shownOf = (page) => page.evaluate(() => ({
  title: document.title,
  text: document.body ? document.body.innerText.trim() : '',
  arrow: document.querySelector('.arrow') ? getComputedStyle(document.querySelector('.arrow'), '::after').content : '',
  charsetOk: document.body ? !document.body.innerText.includes('\ufffd') : false,
}));

async function expectAsOriginal(context, page, name) {
  await waitUnlocked(page);
  await page.waitForLoadState('load');
  if (name === 'utf8.html') await page.waitForFunction(() => document.getElementById('ev')?.textContent !== 'not loaded');
  assert.deepEqual(await shownOf(page), await original(context, name), `${name} shows as it was`);
}

async function expectLockedForm(page) {
  await page.waitForFunction(() => document.forms.htform && document.forms.htform.offsetParent !== null);
  assert.ok(!(await page.content()).includes(SECRET), 'nothing of the content shows');
}

test('the single password and the extra password open every page as it was', async () => {
  for (const password of [PASSWORD, EXTRA]) {
    for (const name of Object.keys(pages)) {
      await withContext(browser, async (context) => {
        const { page } = await open(context, `/session/${name}`);
        await expectLockedForm(page);
        await submitLogin(page, password);
        await expectAsOriginal(context, page, name);
      });
    }
  }
  // The page on disk holds neither the text nor the title.
  const locked = fs.readFileSync(path.join(root, 'page', 'utf8.html'), 'utf8');
  assert.ok(!locked.includes(SECRET) && !locked.includes('\u6771\u4eac') && !locked.includes(PASSWORD));
});

test('each user opens the pages; no user name is in the page; user binding holds', async () => {
  // Base64 of random bytes may spell a short name by chance: the encrypted
  // members are left out of the search.
  const locked = fs.readFileSync(path.join(root, 'cookie', 'utf8.html'), 'utf8')
    .replace(/"[A-Za-z0-9+/=]{16,}"/g, '""');
  for (const [user, password] of users) {
    assert.ok(!locked.includes(user) && !locked.includes(password), `${user} appears nowhere in the page`);
    await withContext(browser, async (context) => {
      const { page } = await open(context, '/cookie/sjis.html');
      await expectLockedForm(page);
      await submitLogin(page, password, user);
      await expectAsOriginal(context, page, 'sjis.html');
    });
  }
  // alice's password with another user's name opens nothing.
  await withContext(browser, async (context) => {
    const { page } = await open(context, '/cookie/latin.html');
    await submitLogin(page, 'wonder land', '\u00e9mile');
    await page.waitForTimeout(1500);
    await expectLockedForm(page);
  });
});

test('1000 random wrong passwords never open a page', async () => {
  await withContext(browser, async (context) => {
    const { page } = await open(context, '/page/utf8.html');
    await expectLockedForm(page);
    const opened = await page.evaluate(async () => {
      const tries = [];
      for (let i = 0; i < 1000; ++i) {
        const bytes = crypto.getRandomValues(new Uint8Array(1 + (i % 24)));
        tries.push(String.fromCharCode(...bytes.map((b) => 32 + (b % 95))));
      }
      let count = 0;
      // A few at a time: the browser derives them on its own worker threads.
      for (let i = 0; i < tries.length; i += 8) {
        const batch = tries.slice(i, i + 8).map(async (pwd) => {
          const kek = await qvDerive(pwd, '');
          const bytes = await qvOpen(kek, await qvIdOf(kek));
          if (bytes) count += 1;
        });
        await Promise.all(batch);
      }
      return count;
    });
    assert.equal(opened, 0);
    await expectLockedForm(page);
  });
});

test('a page with one payload byte changed takes the wrong-password path', async () => {
  const locked = fs.readFileSync(path.join(root, 'page', 'latin.html'), 'latin1');
  const at = locked.indexOf('"content":"') + 11 + 40;
  const flipped = locked.slice(0, at) + (locked[at] === 'A' ? 'B' : 'A') + locked.slice(at + 1);
  fs.writeFileSync(path.join(root, 'page', 'flipped.html'), flipped, 'latin1');
  await withContext(browser, async (context) => {
    const { page, dialogs } = await open(context, '/page/flipped.html');
    await submitLogin(page, PASSWORD);
    await page.waitForFunction(() => document.cookie.includes('errtries=1'));
    // The template has a message element: the page tells it there, not by an alert.
    assert.equal(await page.evaluate(() => document.getElementById('htmsg').textContent), 'Wrong!');
    assert.deepEqual(dialogs, []);
    await expectLockedForm(page);
  });
});

test('three wrong passwords are told in the page each time and then open the error page', async () => {
  await withContext(browser, async (context) => {
    const { page, dialogs } = await open(context, '/page/utf8.html');
    const popup = context.waitForEvent('page').catch(() => null);
    for (let i = 1; i <= 3; ++i) {
      await submitLogin(page, `wrong ${i}`);
      await page.waitForFunction((n) => document.cookie.includes(`errtries=${n}`), i);
      if (i < 3) await page.waitForFunction(() => document.getElementById('htmsg')?.textContent === 'Wrong!');
    }
    assert.deepEqual(dialogs, []);
    await page.waitForURL(/error\.html$/).catch(async () => {
      const other = await popup;
      assert.ok(other, 'the error page opened');
    });
  });
});

test('Session keeps the key, not the password: a second page opens without the form; logout ends it', async () => {
  await withContext(browser, async (context) => {
    const { page } = await open(context, '/session/utf8.html');
    await submitLogin(page, PASSWORD);
    await expectAsOriginal(context, page, 'utf8.html');

    // sessionStorage belongs to the tab: the visitor follows a link in it.
    const second = page;
    await second.goto(`${origin}/session/sjis.html`);
    await expectAsOriginal(context, second, 'sjis.html');
    const stored = await second.evaluate(() => ({
      session: JSON.stringify(Object.entries(sessionStorage)),
      local: JSON.stringify(Object.entries(localStorage)),
      cookies: document.cookie,
    }));
    assert.ok(stored.session.includes('kek'), 'the key is kept for the session');
    for (const where of Object.values(stored)) {
      assert.ok(!where.includes(PASSWORD) && !where.includes(encodeURIComponent(PASSWORD)), 'no password stored');
    }
    assert.equal(stored.local, '[]');

    await page.goto(`${origin}/session/latin.html?qvlogout`);
    await expectLockedForm(page);
    assert.ok(!page.url().includes('qvlogout'), 'the address bar is cleaned');
    await page.goto(`${origin}/session/utf8.html`);
    await expectLockedForm(page);
  });
});

test('Cookie keeps the key in localStorage with an expiry; another tab of the site opens at once', async () => {
  await withContext(browser, async (context) => {
    const { page } = await open(context, '/cookie/utf8.html');
    await submitLogin(page, 'p\u00e4ss', '\u00e9mile');
    await expectAsOriginal(context, page, 'utf8.html');
    const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('qvstrong')));
    assert.equal(kept.length, 1);
    const days = (kept[0].expires - Date.now()) / 86400000;
    assert.ok(days > 29.9 && days <= 30, `expires in ${days} days`);
    const all = await page.evaluate(() => JSON.stringify([document.cookie, Object.entries(localStorage), Object.entries(sessionStorage)]));
    assert.ok(!all.includes('p\u00e4ss') && !all.includes('\u00e9mile') && !all.includes('p%C3%A4ss'));

    const second = (await open(context, '/cookie/latin.html')).page;
    await expectAsOriginal(context, second, 'latin.html');
  });
});

test('address login in the query and in the fragment opens the page and leaves the address bar', async () => {
  const cases = [
    ['/page/utf8.html?qvpwd=' + encodeURIComponent(PASSWORD) + '&keep=1', 'utf8.html', /\/page\/utf8\.html\?keep=1$/],
    ['/page/latin.html#QVPWD=' + encodeURIComponent(PASSWORD), 'latin.html', /\/page\/latin\.html$/],
    ['/cookie/sjis.html#qvusr=bob&qvpwd=wonder+land', 'sjis.html', /\/cookie\/sjis\.html$/],
  ];
  for (const [address, name, left] of cases) {
    await withContext(browser, async (context) => {
      const { page } = await open(context, address);
      await expectAsOriginal(context, page, name);
      assert.match(page.url(), left);
    });
  }
  await withContext(browser, async (context) => {
    const { page, dialogs } = await open(context, '/page/utf8.html?qvpwd=nope');
    await expectLockedForm(page);
    await page.waitForFunction(() => document.getElementById('htmsg')?.textContent === 'Wrong!');
    assert.deepEqual(dialogs, []);
    assert.ok(!page.url().includes('nope'));
  });
});

test('stand-alone pages: the content file is a strong page that opens with the key the login page handed over', async () => {
  for (const folder of ['standalone', 'standalonesession']) {
    const files = fs.readdirSync(path.join(root, folder));
    const contentFile = files.find((f) => f.startsWith('utf8_lockcontent_'));
    assert.ok(contentFile, 'a content file lies beside the page');
    const onDisk = fs.readFileSync(path.join(root, folder, contentFile), 'utf8');
    assert.ok(!onDisk.includes(SECRET) && onDisk.includes('id="qvstrong"'), 'the content file is encrypted');
    assert.ok(!fs.readFileSync(path.join(root, folder, 'utf8.html'), 'utf8').includes(contentFile), 'its name is hidden');

    await withContext(browser, async (context) => {
      const { page } = await open(context, `/${folder}/utf8.html`);
      await submitLogin(page, PASSWORD);
      await page.waitForURL(new RegExp(contentFile));
      await expectAsOriginal(context, page, 'utf8.html');
    });
    await withContext(browser, async (context) => {
      const { page } = await open(context, `/${folder}/${contentFile}`);
      await expectLockedForm(page);
    });
  }
});

test('without crypto.subtle the login page says why inside its template: an old browser, or plain http', async () => {
  const cases = [[false, /needs Web Cryptography/], [true, /only over a secure connection; please open its https address/]];
  for (const [plainHttp, expected] of cases) {
    await withContext(browser, async (context) => {
      await context.addInitScript((insecure) => {
        Object.defineProperty(window.crypto, 'subtle', { get: () => undefined, configurable: true });
        if (insecure) Object.defineProperty(window, 'isSecureContext', { get: () => false, configurable: true });
      }, plainHttp);
      const { page } = await open(context, '/page/utf8.html');
      await page.waitForSelector('#qvnocrypto');
      const shown = await page.evaluate(() => {
        const notice = document.getElementById('qvnocrypto');
        return { text: notice.textContent, inTemplate: !!notice.closest('.svl'), visible: notice.offsetParent !== null,
          hint: document.getElementById('hthint').offsetParent !== null };
      });
      assert.match(shown.text, expected);
      assert.ok(shown.inTemplate && shown.visible && !shown.hint, JSON.stringify(shown));
      assert.ok(!(await loginFormShown(page)));
      await page.evaluate(() => htaction());
      assert.ok(!(await page.content()).includes(SECRET));
    });
  }
});

