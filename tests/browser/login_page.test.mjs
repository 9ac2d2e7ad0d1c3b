// The login page a visitor meets, in every shipped template and in both page
// formats: a wrong password is told in the page (where a screen reader hears
// it) rather than in a blocking alert, the password can be shown, the page
// speaks the original's language, and axe-core finds nothing serious.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { openPage, openSite, submitLogin, waitUnlocked } from './harness.mjs';

const [lockPagesProgram, binFolder] = process.argv.slice(2);
const cli = path.join(binFolder, 'selvane-cli');
const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const SECRET = 'Minutes of the harbour board';
const PASSWORD = 'opensesame';
const USER = ['alice', 'wonder'];
const MASTER = 'M4sterPassw0rdXYZabc';
const templateNames = ['classic', 'classicyellow', 'classicblack', 'textonly'];
const modes = { single: 'singleuser', multi: 'multiusers' };
const sizes = [{ width: 1280, height: 800 }, { width: 390, height: 844 }];

const pageText = (lang) => `<!DOCTYPE html>\r\n<html${lang ? ` lang="${lang}"` : ''}>\r\n<head><title>Board</title></head>\r\n` +
  `<body><p>${SECRET}</p></body>\r\n</html>\r\n`;
const templateOf = (mode, name) => path.join(binFolder, 'style', modes[mode], `${name}.htm`);

// Compatible pages: every template in both modes without the alert, and the
// alert kept where the settings ask for it.
const compatible = {};
for (const name of templateNames) {
  for (const mode of Object.keys(modes)) {
    compatible[`${mode}-${name}.html`] = { mode, template: templateOf(mode, name), settings: { Alert: false } };
  }
}
compatible['alert.html'] = { mode: 'single', template: templateOf('single', 'classic'), settings: {} };
compatible['french.html'] = { mode: 'single', template: templateOf('single', 'classic'), settings: { Alert: false }, lang: 'fr' };
compatible['german.html'] = { mode: 'single', template: templateOf('single', 'classic'), settings: { Alert: false }, lang: 'de' };
compatible['german-multi.html'] = { mode: 'multi', template: templateOf('multi', 'classicyellow'), settings: { Alert: false }, lang: 'de-AT' };
compatible['german-alert.html'] = { mode: 'single', template: templateOf('single', 'textonly'), settings: {}, lang: 'de' };

// A template of the user's own without a message element.
const plainTemplate = '<!DOCTYPE html><html lang="en"><head><title>Members</title><SELVANE_SCRIPT></head>' +
  '<body #SELVANE_ONLOAD><main><h1>Members</h1><form name="htform" onsubmit="htaction(); return false;">' +
  '<label>Password <input type="password" name="qvpwd"></label><button type="submit">Enter</button></form></main>' +
  '<SELVANE_ENCRYPTOPTION></body></html>';

// Strong pages, locked by the command line: the message shows in the page,
// the alert only with a template that has no message element.
const strong = {
  'strong-single': { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'Alert=0'], template: templateOf('single', 'classicblack') },
  'strong-multi': { lines: ['SingleMode=0', 'Alert=0'], users: [USER], template: templateOf('multi', 'textonly') },
  'strong-alert': { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'Alert=1', 'EdtAlert=Wrong!'], template: templateOf('single', 'classic') },
  'strong-alert-plain': { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'Alert=1', 'EdtAlert=Wrong!'], template: 'plain.htm' },
  'strong-plain': { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'Alert=0'], template: 'plain.htm' },
};

let root;
let site;

function lockCompatible() {
  fs.mkdirSync(path.join(root, 'compatible'));
  const jobs = Object.entries(compatible).map(([name, page]) => {
    const file = path.join(root, 'compatible', name);
    fs.writeFileSync(file, pageText(page.lang));
    const multi = page.mode === 'multi';
    return {
      page: file,
      password: multi ? MASTER : PASSWORD,
      mode: page.mode,
      type: 'page',
      template: page.template,
      settings: { ...page.settings, ...(multi ? { UserChain: [USER] } : {}) },
    };
  });
  fs.writeFileSync(path.join(root, 'jobs.json'), JSON.stringify(jobs));
  const results = JSON.parse(execFileSync(lockPagesProgram, [path.join(root, 'jobs.json')]).toString());
  for (const result of results) assert.equal(result.written, true, `${result.page}: ${result.messages.join(' | ')}`);
}

function lockStrong() {
  for (const [folder, job] of Object.entries(strong)) {
    const dir = path.join(root, folder);
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, 'page.html'), pageText('de'));
    const lines = ['[SELVANE]', ...job.lines, 'ProtectionType=0', 'Encryption=1', 'StrongIterations=100000', 'RightClick=0',
      'TextSelection=0', 'Link=0', ''];
    if (job.users) lines.push('[USERLIST]', ...job.users.map(([u, p], n) => `USER${n}=""${u}","${p}""`), '');
    const project = path.join(root, `${folder}.prj`);
    fs.writeFileSync(project, lines.join('\r\n'));
    const template = path.isAbsolute(job.template) ? job.template : path.join(root, job.template);
    execFileSync(cli, ['lock', '--project', project, '--template', template, dir], { stdio: 'pipe' });
  }
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-login-'));
  fs.writeFileSync(path.join(root, 'plain.htm'), plainTemplate);
  lockCompatible();
  lockStrong();
  site = await openSite(root);
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

async function withPage(address, size, fn) {
  const context = await site.browser.newContext({ viewport: size });
  try {
    const { page, dialogs } = await openPage(context, site.origin + address);
    await page.waitForFunction(() => document.forms.htform && document.forms.htform.offsetParent !== null);
    await fn(page, dialogs);
  } finally {
    await context.close();
  }
}

// Submits a wrong password and waits for the message in the live region.
async function wrongPassword(page, multi, text) {
  await submitLogin(page, 'not the password', multi ? USER[0] : undefined);
  await page.waitForFunction((expected) => {
    const message = document.getElementById('htmsg');
    return message && message.textContent === expected;
  }, text);
  return page.evaluate(() => {
    const field = document.forms.htform.qvpwd;
    const message = document.getElementById('htmsg');
    const box = message.getBoundingClientRect();
    return {
      live: message.getAttribute('aria-live'),
      shown: box.height > 0 && getComputedStyle(message).visibility === 'visible',
      focused: document.activeElement === field,
      selection: [field.selectionStart, field.selectionEnd, field.value.length],
      invalid: field.getAttribute('aria-invalid'),
    };
  });
}

function expectTold(state, where) {
  assert.equal(state.live, 'assertive', `${where}: the message is in a live region`);
  assert.ok(state.shown, `${where}: the message shows`);
  assert.ok(state.focused, `${where}: the password field has the focus`);
  assert.deepEqual(state.selection, [0, 16, 16], `${where}: its text is selected`);
  assert.equal(state.invalid, 'true', where);
}

async function openWith(page, multi, password) {
  if (multi) await page.fill('input[name=qvusr]', USER[0]);
  await page.fill('input[name=qvpwd]', password);
  await page.click('button[type=submit]');
  await waitUnlocked(page);
  assert.ok((await page.evaluate(() => document.body.innerText)).includes(SECRET));
}

test('a wrong password is told in the page of every shipped template, twice, without an alert', async () => {
  for (const name of templateNames) {
    for (const mode of Object.keys(modes)) {
      const fixture = `${mode}-${name}.html`;
      await withPage(`/compatible/${fixture}`, sizes[1], async (page, dialogs) => {
        expectTold(await wrongPassword(page, mode === 'multi', 'Invalid Password!'), fixture);
        expectTold(await wrongPassword(page, mode === 'multi', 'Invalid Password!'), `${fixture}, again`);
        assert.deepEqual(dialogs, [], fixture);
        assert.equal(await page.evaluate(() => document.querySelectorAll('#htmsg').length), 1);
        await openWith(page, mode === 'multi', mode === 'multi' ? USER[1] : PASSWORD);
      });
    }
  }
});

test('the alert stays where the settings ask for it', async () => {
  await withPage('/compatible/alert.html', sizes[0], async (page, dialogs) => {
    await submitLogin(page, 'not the password');
    assert.deepEqual(dialogs, ['Invalid Password!']);
    assert.equal(await page.evaluate(() => document.getElementById('htmsg').textContent), '');
  });
});

test('strong pages tell a wrong password once: in the page where the template has its place, else by the alert', async () => {
  // The pages are German: the built-in message is too, the settings' own text stays.
  const cases = [['strong-single', false, 'Falsches Passwort!'], ['strong-multi', true, 'Falsches Passwort!'],
    ['strong-alert', false, 'Wrong!']];
  for (const [folder, multi, text] of cases) {
    await withPage(`/${folder}/page.html`, sizes[0], async (page, dialogs) => {
      expectTold(await wrongPassword(page, multi, text), folder);
      assert.deepEqual(dialogs, [], folder);
      await openWith(page, multi, multi ? USER[1] : PASSWORD);
    });
  }
  // A template without a message element: the alert alone where the settings
  // ask for it, else a message element added to the form.
  await withPage('/strong-alert-plain/page.html', sizes[0], async (page, dialogs) => {
    await submitLogin(page, 'not the password');
    // The alert holds the script until it is accepted, before the try ends.
    await page.waitForFunction(() => window.qvBusy === false);
    assert.deepEqual(dialogs, ['Wrong!']);
    assert.equal(await page.evaluate(() => document.getElementById('htmsg')), null);
    await openWith(page, false, PASSWORD);
  });
  await withPage('/strong-plain/page.html', sizes[0], async (page, dialogs) => {
    expectTold(await wrongPassword(page, false, 'Falsches Passwort!'), 'strong-plain');
    assert.deepEqual(dialogs, []);
  });
});

test('the show-password button shows and hides the password, by mouse and by keyboard', async () => {
  for (const address of ['/compatible/single-classic.html', '/compatible/multi-textonly.html', '/strong-single/page.html']) {
    await withPage(address, sizes[1], async (page) => {
      const state = () => page.evaluate(() => {
        const button = document.querySelector('button.svl-reveal');
        return [document.forms.htform.qvpwd.type, button.getAttribute('aria-pressed'), button.getAttribute('aria-controls')];
      });
      await page.fill('input[name=qvpwd]', 'typed');
      assert.deepEqual(await state(), ['password', 'false', 'svl-pass'], address);
      await page.click('button.svl-reveal');
      assert.deepEqual(await state(), ['text', 'true', 'svl-pass'], address);
      await page.focus('button.svl-reveal');
      await page.keyboard.press('Space');
      assert.deepEqual(await state(), ['password', 'false', 'svl-pass'], address);
      assert.equal(await page.inputValue('input[name=qvpwd]'), 'typed');
      // Enter in the field still submits the form, not the button.
      await page.click('button.svl-reveal');
      await page.focus('input[name=qvpwd]');
      await page.fill('input[name=qvpwd]', address.includes('multi') ? USER[1] : PASSWORD);
      if (address.includes('multi')) await page.fill('input[name=qvusr]', USER[0]);
      await page.press('input[name=qvpwd]', 'Enter');
      await waitUnlocked(page);
    });
  }
});

test('the login page speaks the language of the page it stands for', async () => {
  const cases = [['/compatible/french.html', 'fr'], ['/compatible/single-classic.html', 'en'], ['/strong-single/page.html', 'de']];
  for (const [address, lang] of cases) {
    await withPage(address, sizes[0], async (page) => {
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang, address);
    });
  }
});

test('axe-core finds no serious or critical violation on any shipped template, at both sizes', async () => {
  const addresses = [...templateNames.flatMap((name) => Object.keys(modes).map((mode) => `/compatible/${mode}-${name}.html`)),
    '/strong-single/page.html', '/strong-multi/page.html'];
  for (const address of addresses) {
    for (const size of sizes) {
      await withPage(address, size, async (page) => {
        // With the message shown, so that its colours are checked too.
        await wrongPassword(page, address.includes('multi'), address.startsWith('/strong') ? 'Falsches Passwort!' : 'Invalid Password!');
        await page.addScriptTag({ path: axeSource });
        const violations = await page.evaluate(async () => {
          const results = await window.axe.run(document, { resultTypes: ['violations'] });
          return results.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) }));
        });
        const bad = violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
        assert.deepEqual(bad, [], `${address} at ${size.width}x${size.height}`);
        const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
        assert.ok(fits, `${address} fits ${size.width} pixels`);
      });
    }
  }
});

// What a visitor reads on a login page, as the browser lays it out.
const readTexts = (page) => page.evaluate(() => {
  const text = (selector) => { const e = document.querySelector(selector); return e ? e.textContent.trim() : null; };
  return {
    lang: document.documentElement.lang,
    // The template's own title: a compatible page's head copy puts the page's first.
    title: text('title[data-svl-text]'),
    heading: text('h1'),
    prompt: text('[data-svl-text^=prompt]'),
    labels: [...document.querySelectorAll('label')].map((l) => l.textContent.trim()),
    reveal: text('button.svl-reveal'),
    submit: text('button[type=submit]'),
  };
});

const german = {
  title: 'Geschützte Seite',
  heading: 'Diese Seite ist geschützt',
  reveal: 'Passwort anzeigen',
  submit: 'Entsperren',
};

test('a German page\'s login page reads in German, tells a wrong password in German, and axe-core finds nothing serious', async () => {
  const cases = [
    ['/compatible/german.html', false, 'de', 'Geben Sie das Passwort ein, um sie anzuzeigen.'],
    ['/compatible/german-multi.html', true, 'de-AT', 'Melden Sie sich mit Ihrem Benutzernamen und Passwort an, um sie anzuzeigen.'],
    ['/strong-single/page.html', false, 'de', 'Geben Sie das Passwort ein, um sie anzuzeigen.'],
    ['/strong-multi/page.html', true, 'de', 'Melden Sie sich mit Ihrem Benutzernamen und Passwort an, um sie anzuzeigen.'],
  ];
  for (const [address, multi, lang, prompt] of cases) {
    await withPage(address, sizes[1], async (page, dialogs) => {
      assert.deepEqual(await readTexts(page), { ...german, lang, prompt,
        labels: multi ? ['Benutzername', 'Passwort'] : ['Passwort'] }, address);
      expectTold(await wrongPassword(page, multi, 'Falsches Passwort!'), address);
      assert.deepEqual(dialogs, [], address);
      await page.addScriptTag({ path: axeSource });
      const violations = await page.evaluate(async () => {
        const results = await window.axe.run(document, { resultTypes: ['violations'] });
        return results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id);
      });
      assert.deepEqual(violations, [], address);
      await openWith(page, multi, multi ? USER[1] : PASSWORD);
    });
  }
  // The alert the settings ask for speaks German too while its text is the default one.
  await withPage('/compatible/german-alert.html', sizes[0], async (page, dialogs) => {
    await submitLogin(page, 'not the password');
    assert.deepEqual(dialogs, ['Falsches Passwort!']);
  });
});

test('without JavaScript a German login page shows one German sentence inside its template', async () => {
  const sentence = 'Aktivieren Sie JavaScript in Ihrem Browser, um diese Seite zu öffnen.';
  for (const address of ['/compatible/german.html', '/compatible/german-multi.html', '/strong-single/page.html']) {
    const context = await site.browser.newContext({ viewport: sizes[0], javaScriptEnabled: false });
    try {
      const page = await context.newPage();
      await page.goto(site.origin + address);
      const shown = await page.evaluate(() => {
        const notice = document.getElementById('htnoscript');
        const visible = (e) => !!e && e.offsetParent !== null && getComputedStyle(e).visibility === 'visible';
        return {
          lines: document.body.innerText.split('\n').map((line) => line.trim()).filter(Boolean),
          inCard: !!notice && !!notice.closest('.svl main, .svl'),
          noticeShown: visible(notice),
          noticeFont: notice && getComputedStyle(notice).fontFamily,
          cardFont: getComputedStyle(document.querySelector('.svl')).fontFamily,
          form: visible(document.forms.htform),
          hint: visible(document.getElementById('hthint')),
        };
      });
      assert.deepEqual(shown.lines, ['Diese Seite ist geschützt', sentence], address);
      assert.ok(shown.inCard && shown.noticeShown, `${address}: the sentence shows inside the template`);
      assert.equal(shown.noticeFont, shown.cardFont, `${address}: in the template's type`);
      assert.ok(!shown.form && !shown.hint, address);
    } finally {
      await context.close();
    }
  }
});
