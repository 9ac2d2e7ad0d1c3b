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

// Strong pages, locked by the command line: the message shows with and
// without the alert.
const strong = {
  'strong-single': { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'Alert=0'], template: templateOf('single', 'classicblack') },
  'strong-multi': { lines: ['SingleMode=0', 'Alert=0'], users: [USER], template: templateOf('multi', 'textonly') },
  'strong-alert': { lines: ['SingleMode=1', `SinglePassword=${PASSWORD}`, 'Alert=1', 'EdtAlert=Wrong!'], template: templateOf('single', 'classic') },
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
    execFileSync(cli, ['lock', '--project', project, '--template', job.template, dir], { stdio: 'pipe' });
  }
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-login-'));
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

test('strong pages tell a wrong password in the page, with or without the alert', async () => {
  const cases = [['strong-single', false, 'Invalid Password!', []], ['strong-multi', true, 'Invalid Password!', []],
    ['strong-alert', false, 'Wrong!', ['Wrong!']]];
  for (const [folder, multi, text, alerts] of cases) {
    await withPage(`/${folder}/page.html`, sizes[0], async (page, dialogs) => {
      expectTold(await wrongPassword(page, multi, text), folder);
      assert.deepEqual(dialogs, alerts, folder);
      await openWith(page, multi, multi ? USER[1] : PASSWORD);
    });
  }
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
        await wrongPassword(page, address.includes('multi'), 'Invalid Password!');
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
