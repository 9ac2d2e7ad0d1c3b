// Locks fixture pages with the engine (through the lock_pages helper) and opens
// them in headless Chromium from a static server on 127.0.0.1: the right
// password must show the page exactly as it was, anything else nothing of it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  loginFormShown, openPage, openSite, rendered, submitLogin, waitUnlocked,
  withContext as withBrowserContext,
} from './harness.mjs';

const [lockPagesProgram, installFolder] = process.argv.slice(2);
const singleTemplate = path.join(installFolder, 'style', 'singleuser', 'classic.htm');
const multiTemplate = path.join(installFolder, 'style', 'multiusers', 'classic.htm');

const SECRET = 'Pier seven holds the harbour treasure';

function htmlPage(title, body, head = '') {
  return `<!DOCTYPE html>\r\n<html>\r\n<head>\r\n${head}<title>${title}</title>\r\n` +
    '<style>body{font-family:sans-serif;background:#fdfdf8} .note{color:#246;border:2px solid #9ab;padding:8px}</style>\r\n' +
    `</head>\r\n<body class="report">\r\n${body}\r\n</body>\r\n</html>\r\n`;
}

const plainBody = `<h1>Quarterly report</h1>\r\n<p class="note">${SECRET}.</p>\r\n` +
  '<ul><li>Oars: 12</li><li>Boats: 4</li></ul>\r\n<table><tr><th>Crew</th><td>8</td></tr></table>';
const plainPage = htmlPage('Quarterly report', plainBody);

// Written in the page's own encodings, so each original shows its text the way
// a browser reads that encoding.
const shiftJisJapanese = Buffer.from(
  '93fa967b8cea82cc8379815b835782c582b78142938c8b9e82cc93568b4382cd90b082ea8142', 'hex');
const windows1252Latin = Buffer.from(
  '93536d617274942071756f746573209720656d20646173682080203230323620636166e9', 'hex');
const unicodeText = 'Prices \u2014 \u201c\u20ac 5\u201d and \u2018caf\u00e9\u2019 \u6771\u4eac\u306e\u5929\u6c17 \u{1F600}';

function bytesPage(title, bodyBytes, charset) {
  return Buffer.concat([
    Buffer.from(`<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset="${charset}">\r\n<title>${title}</title>\r\n</head>\r\n<body>\r\n<p>`, 'latin1'),
    bodyBytes,
    Buffer.from('</p>\r\n</body>\r\n</html>\r\n', 'latin1'),
  ]);
}

function bigPage() {
  const paragraphs = [];
  let size = 0;
  for (let i = 0; size < 1024 * 1024; ++i) {
    const p = `<p>Paragraph ${i}: ${SECRET} \u2013 lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\r\n`;
    paragraphs.push(p);
    size += p.length;
  }
  return htmlPage('Big page', paragraphs.join(''), '<meta charset="utf-8">\r\n');
}

const users = [['alice', 'wonder'], ['bob', 'builder']];

// name -> { content, job } ; content is the original page file.
const fixtures = {
  'single.html': { content: plainPage, job: { password: 'opensesame', settings: {} } },
  'onload.html': { content: plainPage, job: { password: 'opensesame', settings: { Onload: true } } },
  'extra.html': {
    content: plainPage,
    job: { password: 'mainpass', settings: { MorePasswords: true, ExtraPasswords: ['second-key', 'third key'] } },
  },
  'users.html': {
    content: plainPage,
    job: { mode: 'multi', password: 'M4sterPassw0rdXYZabc', settings: { UserChain: users } },
  },
  'users-case.html': {
    content: plainPage,
    job: {
      mode: 'multi', password: 'M4sterPassw0rdXYZabc',
      settings: { UserChain: [['Carol', 'SeCret']], UserCase: true, PassCase: true },
    },
  },
  'session-a.html': { content: plainPage, job: { type: 'session', password: 'sharedpw', settings: {} } },
  'session-b.html': { content: htmlPage('Second page', '<p>Second page of the session.</p>'), job: { type: 'session', password: 'sharedpw', settings: {} } },
  'cookie-a.html': { content: plainPage, job: { type: 'cookie', password: 'sharedpw', settings: { CookieDays: 30 } } },
  'cookie-b.html': { content: htmlPage('Second page', '<p>Second page of the cookie.</p>'), job: { type: 'cookie', password: 'sharedpw', settings: { CookieDays: 30 } } },
  'users-session-a.html': { content: plainPage, job: { mode: 'multi', type: 'session', password: 'MasterOfJobNumber001', settings: { UserChain: users } } },
  'users-session-b.html': { content: htmlPage('Second page', '<p>Second page for users.</p>'), job: { mode: 'multi', type: 'session', password: 'MasterOfJobNumber001', settings: { UserChain: users } } },
  'redirect.html': {
    content: plainPage,
    job: {
      password: 'opensesame',
      settings: { Alert: true, EdtAlert: 'Wrong!', Redirect: true, EdtRedirect: ' /error.html ', ErrorAttempts: 3, RedirectTarget: '' },
    },
  },
  'alert-text.html': {
    content: plainPage,
    job: {
      password: 'opensesame',
      settings: { EdtAlert: '  Back\\slash "double" \'single\' </script><!-- x --> caf\u00e9\r\nline two\nthree  ' },
    },
  },
  'faster.html': { content: plainPage, job: { password: 'opensesame', settings: { Faster: true, Xp2Mark: true } } },
  'ja-shift-jis.html': {
    content: bytesPage('\u65e5\u672c', shiftJisJapanese, 'shift_jis').toString('latin1'), latin1: true,
    job: { password: 'opensesame', settings: { DoubleBytes: true, CharsetIndex: 21 } },
  },
  'ja-utf8.html': {
    content: htmlPage('\u65e5\u672c', `<p>${new TextDecoder('shift_jis').decode(shiftJisJapanese)}</p>`, '<meta charset="utf-8">\r\n'),
    job: { password: 'opensesame', settings: { DoubleBytes: true, CharsetIndex: 31 } },
  },
  'latin-1252.html': {
    content: bytesPage('Caf\u00e9', windows1252Latin, 'windows-1252').toString('latin1'), latin1: true,
    job: { password: 'opensesame', settings: { DoubleBytes: true, CharsetIndex: 14 } },
  },
  'utf8.html': {
    content: htmlPage(unicodeText, `<p>${unicodeText}</p>`, '<meta charset="utf-8">\r\n'),
    job: { password: 'opensesame', settings: {} },
  },
  'utf16.html': {
    content: htmlPage(unicodeText, `<p>${unicodeText}</p>`), utf16: true,
    job: { password: 'opensesame', settings: {} },
  },
  'big.html': { content: bigPage(), job: { password: 'opensesame', settings: {} } },
  'no-template.html': { content: plainPage, job: { password: 'opensesame', template: '/nonexistent/template.htm', settings: {} } },
};

// Every shipped template, in both modes, must honour the form contract.
const templateNames = ['classic', 'classicyellow', 'classicblack', 'textonly'];
for (const name of templateNames) {
  fixtures[`template-single-${name}.html`] = {
    content: plainPage,
    job: { password: 'opensesame', template: path.join(installFolder, 'style', 'singleuser', `${name}.htm`), settings: {} },
  };
  fixtures[`template-multi-${name}.html`] = {
    content: plainPage,
    job: {
      mode: 'multi', password: 'M4sterPassw0rdXYZabc', template: path.join(installFolder, 'style', 'multiusers', `${name}.htm`),
      settings: { UserChain: users, DisableRememberUser: true, DisableRememberPass: true },
    },
  };
}

let root;
let site;
let origin;
let browser;
let lockResults;

function encodeFixture(fixture) {
  if (fixture.utf16) return Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(fixture.content, 'utf16le')]);
  return Buffer.from(fixture.content, fixture.latin1 ? 'latin1' : 'utf8');
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-pages-'));
  fs.mkdirSync(path.join(root, 'site'));
  fs.mkdirSync(path.join(root, 'orig'));
  fs.writeFileSync(path.join(root, 'error.html'), '<!DOCTYPE html><title>Error page</title><p>Access denied.</p>');
  const jobs = [];
  for (const [name, fixture] of Object.entries(fixtures)) {
    const bytes = encodeFixture(fixture);
    fs.writeFileSync(path.join(root, 'site', name), bytes);
    fs.writeFileSync(path.join(root, 'orig', name), bytes);
    const { job } = fixture;
    jobs.push({
      page: path.join(root, 'site', name),
      password: job.password,
      mode: job.mode ?? 'single',
      type: job.type ?? 'page',
      template: job.template ?? (job.mode === 'multi' ? multiTemplate : singleTemplate),
      settings: job.settings,
    });
  }
  fs.writeFileSync(path.join(root, 'jobs.json'), JSON.stringify(jobs));
  lockResults = JSON.parse(execFileSync(lockPagesProgram, [path.join(root, 'jobs.json')], { maxBuffer: 64 * 1024 * 1024 }).toString());

  site = await openSite(root);
  ({ origin, browser } = site);
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

const open = (context, url) => openPage(context, origin + url);
const submit = submitLogin;
const formShown = loginFormShown;

async function original(context, name) {
  const { page } = await open(context, `/orig/${name}`);
  const shown = await rendered(page);
  await page.close();
  return shown;
}

async function expectUnlocked(context, page, name) {
  await waitUnlocked(page);
  assert.deepEqual(await rendered(page), await original(context, name), `${name} shows as it was`);
}

async function expectLocked(page) {
  assert.ok(await formShown(page), 'the login form is shown');
  const { text } = await rendered(page);
  assert.ok(!text.includes(SECRET), 'no content is readable');
}

const withContext = (fn) => withBrowserContext(browser, fn);

test('every fixture page was locked', () => {
  for (const result of lockResults) {
    assert.equal(result.written, true, `${result.page}: ${result.messages.join(' | ')}`);
    const bytes = fs.readFileSync(result.page, 'latin1');
    assert.ok(!bytes.includes(SECRET), `${result.page} holds no plain content`);
    assert.ok(bytes.endsWith('\r\n<!--This Page is Password Protected-->'));
  }
  assert.ok(fs.readFileSync(path.join(root, 'site', 'faster.html'), 'latin1')
    .startsWith('<!-- saved from url=(0014)about:internet -->\r\n'));
});

test('single password: right one shows the page as it was, wrong and empty ones show nothing', async () => {
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/single.html');
    await expectLocked(page);
    await submit(page, 'wrong password');
    await expectLocked(page);
    await submit(page, '');
    await expectLocked(page);
    assert.deepEqual(dialogs, ['Invalid Password!', 'Invalid Password!']);
    await submit(page, 'opensesame');
    await expectUnlocked(context, page, 'single.html');
    assert.deepEqual(await context.cookies(), [], 'type Page stores no cookie');
  });
});

test('the unlocked page looks exactly like the original', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/single.html');
    await submit(page, 'opensesame');
    await waitUnlocked(page);
    const unlocked = await page.screenshot({ fullPage: true });
    const { page: originalPage } = await open(context, '/orig/single.html');
    assert.ok(unlocked.equals(await originalPage.screenshot({ fullPage: true })));
  });
});

test('onload mode opens the page after loading', async () => {
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/onload.html');
    await submit(page, 'opensesame');
    await expectUnlocked(context, page, 'onload.html');
    assert.deepEqual(dialogs, []);
  });
});

test('extra passwords each open the page; others do not', async () => {
  for (const password of ['mainpass', 'second-key', 'third key']) {
    await withContext(async (context) => {
      const { page } = await open(context, '/site/extra.html');
      await submit(page, password);
      await expectUnlocked(context, page, 'extra.html');
    });
  }
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/extra.html');
    for (const password of ['wrongpass', 'Second-key', 'second']) await submit(page, password);
    await expectLocked(page);
    assert.equal(dialogs.length, 3);
  });
});

test('user list: each user opens with their own password only', async () => {
  for (const [user, password] of users) {
    await withContext(async (context) => {
      const { page } = await open(context, '/site/users.html');
      await submit(page, password, user);
      await expectUnlocked(context, page, 'users.html');
    });
  }
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/users.html');
    // Another user's password, letter case that does not match, and no name at all.
    for (const [user, password] of [['alice', 'builder'], ['ALICE', 'wonder'], ['alice', 'WONDER'], ['', 'wonder']]) {
      await submit(page, password, user);
    }
    await expectLocked(page);
    assert.equal(dialogs.length, 4);
  });
});

test('user list with UserCase and PassCase ignores letter case of both', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/users-case.html');
    await submit(page, 'sEcReT', 'CAROL');
    await expectUnlocked(context, page, 'users-case.html');
  });
});

test('Session remembers the login for the session, across pages', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/session-a.html');
    await submit(page, 'sharedpw');
    await expectUnlocked(context, page, 'session-a.html');
    const cookies = await context.cookies();
    assert.deepEqual(cookies.map((c) => [c.name, c.value, c.path, c.expires]), [['qvpwd', 'sharedpw', '/', -1]]);
    const { page: second } = await open(context, '/site/session-b.html');
    await expectUnlocked(context, second, 'session-b.html');
  });
});

test('Cookie remembers the login for CookieDays days', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/cookie-a.html');
    await submit(page, 'sharedpw');
    await expectUnlocked(context, page, 'cookie-a.html');
    const [cookie, ...others] = await context.cookies();
    assert.deepEqual(others, []);
    assert.equal(cookie.name, 'qvpwd');
    const days = (cookie.expires * 1000 - Date.now()) / 86400000;
    assert.ok(days > 29 && days <= 30.01, `expires in ${days} days`);
    const { page: second } = await open(context, '/site/cookie-b.html');
    await expectUnlocked(context, second, 'cookie-b.html');
  });
});

test('user list with Session remembers user and password', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/users-session-a.html');
    await submit(page, 'builder', 'bob');
    await expectUnlocked(context, page, 'users-session-a.html');
    const cookies = Object.fromEntries((await context.cookies()).map((c) => [c.name, c.value]));
    assert.deepEqual(cookies, { qvusr: 'bob', qvpwd: 'builder' });
    const { page: second } = await open(context, '/site/users-session-b.html');
    await expectUnlocked(context, second, 'users-session-b.html');
  });
});

test('a password in the address opens the page under every protection type', async () => {
  const cases = [
    ['single.html', '?QVPWD=opensesame'],
    ['session-a.html', '?x=1&QvPwd=sharedpw'],
    ['cookie-a.html', '?qvpwd=sharedpw'],
    ['users.html', '?QVUSR=alice&QVPWD=wonder'],
    ['no-template.html', '?qvpwd=opensesame'],
  ];
  for (const [name, query] of cases) {
    await withContext(async (context) => {
      const { page, dialogs } = await open(context, `/site/${name}${query}`);
      await expectUnlocked(context, page, name);
      assert.deepEqual(dialogs, []);
    });
  }
  await withContext(async (context) => {
    // The value keeps its case: a wrong case is a wrong password.
    const { page, dialogs } = await open(context, '/site/single.html?qvpwd=OPENSESAME');
    await expectLocked(page);
    assert.deepEqual(dialogs, ['Invalid Password!']);
  });
});

test('without a template the page has no form but no content either', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/no-template.html');
    assert.equal(await page.evaluate(() => document.forms.length), 0);
    assert.ok(!(await rendered(page)).text.includes(SECRET));
  });
});

test('the error page opens on the third wrong password', async () => {
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/redirect.html');
    await submit(page, 'bad1');
    await submit(page, 'bad2');
    assert.equal(new URL(page.url()).pathname, '/site/redirect.html');
    await Promise.all([page.waitForURL(`${origin}/error.html`), submit(page, 'bad3')]);
    assert.deepEqual(dialogs, ['Wrong!', 'Wrong!', 'Wrong!']);
    assert.equal(await page.title(), 'Error page');
  });
});

test('an alert text with quotes, backslashes, line breaks and tags shows back exactly', async () => {
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/alert-text.html');
    const expected = 'Back\\slash "double" \'single\' </script><!-- x --> caf\u00e9\r\nline two\nthree';
    await submit(page, 'wrong');
    // The dialog shows line breaks as LF; the script's own call sees the exact text.
    assert.deepEqual(dialogs, [expected.replace('\r\n', '\n')]);
    await page.evaluate(() => {
      window.seenAlerts = [];
      window.alert = (text) => window.seenAlerts.push(text);
    });
    await submit(page, 'wrong again');
    assert.deepEqual(await page.evaluate(() => window.seenAlerts), [expected]);
    await expectLocked(page);
  });
});

test('faster mode and charset conversion show the original text', async () => {
  for (const name of ['faster.html', 'ja-shift-jis.html', 'ja-utf8.html', 'latin-1252.html', 'utf8.html', 'utf16.html']) {
    await withContext(async (context) => {
      const { page } = await open(context, `/site/${name}`);
      await submit(page, 'opensesame');
      await expectUnlocked(context, page, name);
    });
  }
});

test('every shipped template shows a labelled form that fits a phone and opens the page', async () => {
  for (const name of templateNames) {
    for (const mode of ['single', 'multi']) {
      const fixture = `template-${mode}-${name}.html`;
      const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
      try {
        const { page } = await open(context, `/site/${fixture}`);
        await expectLocked(page);
        const form = await page.evaluate(() => {
          const fields = Array.from(document.forms.htform.elements).filter((e) => e.tagName === 'INPUT');
          return {
            fields: fields.map((e) => [e.name, e.labels.length, e.getAttribute('autocomplete')]),
            focused: document.activeElement && document.activeElement.name,
            fits: document.documentElement.scrollWidth <= window.innerWidth,
          };
        });
        const expected = mode === 'multi' ? [['qvusr', 1, 'off'], ['qvpwd', 1, 'off']] : [['qvpwd', 1, 'current-password']];
        assert.deepEqual(form.fields, expected, fixture);
        assert.equal(form.focused, mode === 'multi' ? 'qvusr' : 'qvpwd', fixture);
        assert.ok(form.fits, `${fixture} fits a 360 pixel wide screen`);
        if (mode === 'multi') {
          await submit(page, 'wonder', 'alice');
        } else {
          await submit(page, 'opensesame');
        }
        await expectUnlocked(context, page, fixture);
      } finally {
        await context.close();
      }
    }
  }
});

test('a page of 1 MB unlocks', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/site/big.html');
    await page.fill('input[name=qvpwd]', 'opensesame');
    const ms = await page.evaluate(() => {
      const start = performance.now();
      htaction();
      return performance.now() - start;
    });
    await expectUnlocked(context, page, 'big.html');
    const size = fs.statSync(path.join(root, 'orig', 'big.html')).size;
    const lockMs = lockResults.find((r) => r.page.endsWith('big.html')).milliseconds;
    console.log(`# ${size} byte page: locked in ${lockMs} ms, unlocked in the browser in ${Math.round(ms)} ms`);
  });
});
