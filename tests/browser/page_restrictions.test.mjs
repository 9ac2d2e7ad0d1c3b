// The restrictions a locked page puts on its visitor, the options that change
// the login page, and stand-alone logins with their content files: pages locked
// with the engine (through the lock_pages helper) and opened in headless
// Chromium from a static server on 127.0.0.1 or from file: addresses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  loginFormShown, openPage, openSite, withContext as withBrowserContext,
} from './harness.mjs';

const [lockPagesProgram, installFolder] = process.argv.slice(2);
const singleTemplate = path.join(installFolder, 'style', 'singleuser', 'classic.htm');

const SECRET = 'The lighthouse key hangs behind the blue door';
const PASSWORD = 'opensesame';

function htmlPage(title, body) {
  return `<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>${title}</title>\r\n</head>\r\n<body>\r\n` +
    `<h1 id="heading">${title}</h1>\r\n<p id="secret">${SECRET}, and a long line of text to select.</p>\r\n` +
    `<p><a id="link" href="other.html">a link</a></p>\r\n${body}</body>\r\n</html>\r\n`;
}

const plainPage = htmlPage('Harbour notes', '');
const shtmlPage = htmlPage('Server side', '<!--#echo var="DATE_LOCAL" -->\r\n');

const none = { RightClick: false, TextSelection: false, Link: false };
const fixtures = {
  'plain.html': { ...none },
  'right-click.html': { ...none, RightClick: true },
  'selection.html': { ...none, TextSelection: true },
  'both-guards.html': { ...none, RightClick: true, TextSelection: true },
  'status.html': { ...none, Link: true },
  'print.html': { ...none, Print: true },
  'offline.html': { ...none, Offline: true, Refer: true, EdtRefer: 'Gateway', BlankOrRedirectTo: false, EdtRedirectTo: '/error.html' },
  'refer-blank.html': { ...none, Refer: true, EdtRefer: 'GateWay', BlankOrRedirectTo: true },
  'refer-target.html': { ...none, Refer: true, EdtRefer: 'gateway', BlankOrRedirectTo: false, EdtRedirectTo: '/error.html' },
  'mark.html': { ...none, Xp2Mark: true },
  'onload.html': { ...none, Onload: true },
  'onload-refresh.html': { ...none, Onload: true, Refresh: true, StopLoading: true },
  'standalone.html': { ...none, StandaloneLogin: true, RightClick: true, Print: true },
  'news.shtml': { ...none },
  'it\'s "quoted" #1.shtml': { ...none },
};
const pageText = (name) => (name.endsWith('.shtml') ? shtmlPage : plainPage);

let root;
let site;
let origin;
let browser;
let lockResults;

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'selvane-restrictions-'));
  for (const folder of ['site', 'orig', 'gateway', 'elsewhere']) fs.mkdirSync(path.join(root, folder));
  fs.writeFileSync(path.join(root, 'error.html'), '<!DOCTYPE html><title>Error page</title><p>Go away.</p>');
  for (const folder of ['gateway', 'elsewhere']) {
    fs.writeFileSync(path.join(root, folder, 'links.html'),
      '<!DOCTYPE html><title>Links</title>' +
      '<a id="go" href="/site/refer-blank.html">protected</a> <a id="go-target" href="/site/refer-target.html">other</a>');
    fs.writeFileSync(path.join(root, folder, 'opener.html'),
      '<!DOCTYPE html><meta name="referrer" content="no-referrer"><title>Opener</title><p>opens pages</p>');
  }
  const jobs = [];
  for (const [name, settings] of Object.entries(fixtures)) {
    fs.writeFileSync(path.join(root, 'site', name), pageText(name), 'latin1');
    fs.writeFileSync(path.join(root, 'orig', name), pageText(name), 'latin1');
    jobs.push({ page: path.join(root, 'site', name), password: PASSWORD, mode: 'single', type: 'page', template: singleTemplate, settings });
  }
  fs.writeFileSync(path.join(root, 'jobs.json'), JSON.stringify(jobs));
  lockResults = JSON.parse(execFileSync(lockPagesProgram, [path.join(root, 'jobs.json')]).toString());

  site = await openSite(root, 'text/html; charset=iso-8859-1');
  ({ origin, browser } = site);
});

after(async () => {
  await site?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

// A page that a guard sends elsewhere while it loads interrupts its own
// navigation; where it ends up is what the tests wait for.
async function gotoLeaving(page, url) {
  await page.goto(url).catch(() => {});
}

// Matches the address of a file of the site by its decoded name, however the
// browser escaped it.
const atPage = (name) => (url) => url.origin === origin && decodeURIComponent(url.pathname) === `/site/${name}`;

const withContext = (fn) => withBrowserContext(browser, fn);

const open = (context, url) => openPage(context, url.startsWith('file:') ? url : origin + url);

const formShown = loginFormShown;

async function waitForm(page) {
  await page.waitForFunction(() => {
    const form = document.forms.htform;
    return !!form && form.offsetParent !== null;
  });
}

async function unlock(page) {
  await waitForm(page);
  await page.fill('input[name=qvpwd]', PASSWORD);
  await page.click('button[type=submit]');
  await page.waitForFunction(() => !!document.getElementById('secret'));
}

const shownText = (page) => page.evaluate(() => (document.body ? document.body.innerText.trim() : ''));

async function originalText(context, name) {
  const { page } = await open(context, `/orig/${encodeURIComponent(name)}`);
  const text = await shownText(page);
  await page.close();
  return text;
}

// Right-clicks the middle of an element; true when the context menu event was
// cancelled by the page.
async function rightClickCancelled(page, selector) {
  await page.evaluate(() => {
    window.contextMenuCancelled = undefined;
    window.addEventListener('contextmenu', (e) => { window.contextMenuCancelled = e.defaultPrevented; });
  });
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: 'right' });
  return page.evaluate(() => window.contextMenuCancelled);
}

// Drags the mouse across an element's text; returns what got selected.
async function dragSelect(page, selector) {
  await page.evaluate(() => window.getSelection().removeAllRanges());
  const box = await page.locator(selector).boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 2, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, y, { steps: 5 });
  await page.mouse.move(box.x + box.width - 2, y, { steps: 5 });
  await page.mouse.up();
  return page.evaluate(() => window.getSelection().toString());
}

test('every fixture page was locked', () => {
  for (const result of lockResults) {
    assert.equal(result.written, true, `${result.page}: ${result.messages.join(' | ')}`);
    assert.ok(!fs.readFileSync(result.page, 'latin1').includes(SECRET), `${result.page} holds no plain content`);
  }
});

test('right click guard cancels the context menu on the login page and the unlocked page only when set', async () => {
  for (const [name, cancelled] of [['right-click.html', true], ['both-guards.html', true], ['plain.html', false], ['selection.html', false]]) {
    await withContext(async (context) => {
      const { page } = await open(context, `/site/${name}`);
      await waitForm(page);
      assert.equal(await rightClickCancelled(page, 'h1'), cancelled, `${name}: login page`);
      await unlock(page);
      assert.equal(await rightClickCancelled(page, '#secret'), cancelled, `${name}: unlocked page`);
    });
  }
});

test('selection guard keeps a drag from selecting text; the password field still takes input', async () => {
  for (const [name, guarded] of [['selection.html', true], ['both-guards.html', true], ['plain.html', false]]) {
    await withContext(async (context) => {
      const { page } = await open(context, `/site/${name}`);
      await waitForm(page);
      const onLogin = await dragSelect(page, 'h1');
      assert.equal(onLogin === '', guarded, `${name}: login page selected "${onLogin}"`);
      await page.click('input[name=qvpwd]');
      await page.keyboard.type(PASSWORD);
      assert.equal(await page.inputValue('input[name=qvpwd]'), PASSWORD);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !!document.getElementById('secret'));
      const onContent = await dragSelect(page, '#secret');
      assert.equal(onContent === '', guarded, `${name}: unlocked page selected "${onContent}"`);
    });
  }
});

test('status bar guard keeps the status text blank', async () => {
  for (const [name, status] of [['status.html', ' '], ['plain.html', '']]) {
    await withContext(async (context) => {
      const { page } = await open(context, `/site/${name}`);
      await unlock(page);
      await page.hover('#link');
      await page.waitForTimeout(50);
      assert.equal(await page.evaluate(() => window.status), status, name);
      assert.equal(await page.evaluate(() => typeof document.onmouseover === 'function'), status === ' ', name);
    });
  }
});

test('print style hides the body under print media, on the login page and the unlocked page', async () => {
  for (const [name, hidden] of [['print.html', true], ['plain.html', false]]) {
    await withContext(async (context) => {
      const { page } = await open(context, `/site/${name}`);
      await waitForm(page);
      const display = () => page.evaluate(() => getComputedStyle(document.body).display);
      await page.emulateMedia({ media: 'print' });
      assert.equal((await display()) === 'none', hidden, `${name}: login page`);
      await page.emulateMedia({ media: 'screen' });
      await unlock(page);
      assert.notEqual(await display(), 'none');
      await page.emulateMedia({ media: 'print' });
      assert.equal((await display()) === 'none', hidden, `${name}: unlocked page`);
    });
  }
});

test('off-line guard blanks a page opened from a file: address, before the referrer guard acts', async () => {
  await withContext(async (context) => {
    const page = await context.newPage();
    await gotoLeaving(page, pathToFileURL(path.join(root, 'site', 'offline.html')).href);
    await page.waitForURL('about:blank');
    // Served from 127.0.0.1 through the named domain, it stays and opens.
    const { page: served } = await open(context, '/gateway/links.html');
    await served.evaluate(() => { document.getElementById('go').href = '/site/offline.html'; });
    await Promise.all([served.waitForURL(`${origin}/site/offline.html`), served.click('#go')]);
    await unlock(served);
    assert.equal(await shownText(served), await originalText(context, 'offline.html'));
  });
  await withContext(async (context) => {
    // Without the guard a file: page shows its login form.
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(root, 'site', 'plain.html')).href);
    await waitForm(page);
  });
});

test('referrer guard: a page reached from the domain stays, one reached otherwise leaves', async () => {
  await withContext(async (context) => {
    const { page } = await open(context, '/gateway/links.html');
    await Promise.all([page.waitForURL(`${origin}/site/refer-blank.html`), page.click('#go')]);
    await unlock(page);
    assert.equal(await shownText(page), await originalText(context, 'refer-blank.html'));
  });
  const leaves = [
    ['/site/refer-blank.html', null, 'about:blank'],
    ['/elsewhere/links.html', '#go', 'about:blank'],
    ['/site/refer-target.html', null, '/error.html'],
    ['/elsewhere/links.html', '#go-target', '/error.html'],
  ];
  for (const [start, link, target] of leaves) {
    await withContext(async (context) => {
      const page = await context.newPage();
      const expected = target.startsWith('/') ? origin + target : target;
      await gotoLeaving(page, origin + start);
      if (link) await page.click(link);
      await page.waitForURL(expected);
      assert.equal(page.url(), expected, `${start} ${link ?? ''}`);
    });
  }
  // Without a referrer, the address of the window that opened the page decides.
  for (const [folder, stays] of [['gateway', true], ['elsewhere', false]]) {
    await withContext(async (context) => {
      const { page } = await open(context, `/${folder}/opener.html`);
      const [popup] = await Promise.all([
        context.waitForEvent('page'),
        page.evaluate(() => { window.open('/site/refer-blank.html'); }),
      ]);
      if (stays) {
        await waitForm(popup);
        assert.equal(await popup.evaluate(() => document.referrer), '');
        assert.equal(popup.url(), `${origin}/site/refer-blank.html`);
      } else {
        await popup.waitForURL('about:blank');
      }
    });
  }
});

test('Mark of the Web starts the page and the page still opens', async () => {
  const bytes = fs.readFileSync(path.join(root, 'site', 'mark.html'), 'latin1');
  assert.ok(bytes.startsWith('<!-- saved from url=(0014)about:internet -->\r\n'));
  assert.ok(!fs.readFileSync(path.join(root, 'site', 'plain.html'), 'latin1').includes('saved from url'));
  await withContext(async (context) => {
    const { page } = await open(context, '/site/mark.html');
    await unlock(page);
    assert.equal(await shownText(page), await originalText(context, 'mark.html'));
  });
});

test('onload variants: the body calls ht_check, the inline call is gone, the page opens', async () => {
  for (const name of ['onload.html', 'onload-refresh.html', 'plain.html']) {
    const locked = fs.readFileSync(path.join(root, 'site', name), 'latin1');
    const onload = name !== 'plain.html';
    assert.equal(locked.includes('<body onload="javascript:ht_check();" '), onload, name);
    assert.equal(locked.includes('<script language="javascript">ht_check();</script>'), !onload, name);
    await withContext(async (context) => {
      const { page, dialogs } = await open(context, `/site/${name}`);
      assert.equal(await page.evaluate(() => document.body.getAttribute('onload')), onload ? 'javascript:ht_check();' : null);
      let navigations = 0;
      page.on('framenavigated', () => { navigations += 1; });
      await unlock(page);
      assert.equal(await shownText(page), await originalText(context, name));
      assert.deepEqual(dialogs, []);
      // Chromium is no Internet Explorer: the refresh stays out.
      await page.waitForTimeout(100);
      assert.equal(navigations, 0, name);
      assert.equal(page.url(), `${origin}/site/${name}`);
    });
  }
  // The written document is closed with or without StopLoading, so it finishes loading.
  for (const [name, state] of [['onload-refresh.html', 'complete'], ['onload.html', 'complete']]) {
    await withContext(async (context) => {
      const { page } = await open(context, `/site/${name}`);
      await unlock(page);
      assert.equal(await page.evaluate(() => document.readyState), state, name);
    });
  }
});

function contentFileOf(name) {
  const base = name.slice(0, name.lastIndexOf('.'));
  const extension = name.slice(name.lastIndexOf('.')).toLowerCase();
  const files = fs.readdirSync(path.join(root, 'site')).filter((f) => f.startsWith(`${base}_lockcontent_`));
  assert.equal(files.length, 1, `${name}: ${files.join(', ')}`);
  const [file] = files;
  const escapedBase = base.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  assert.match(file, new RegExp(`^${escapedBase}_lockcontent_[0-9]{9,10}[A-Za-x0-9]{12}${extension.replace('.', '\\.')}$`));
  return file;
}

test('stand-alone login: the password leads to the content file, which needs the cookie', async () => {
  const names = ['standalone.html', 'news.shtml', 'it\'s "quoted" #1.shtml'];
  const runParts = new Set();
  for (const name of names) {
    const contentFile = contentFileOf(name);
    runParts.add(contentFile.slice(contentFile.indexOf('_lockcontent_') + 13, contentFile.lastIndexOf('.')));
    assert.ok(fs.readFileSync(path.join(root, 'site', contentFile), 'latin1').includes(SECRET), 'the content file holds the page');
    const contentUrl = `${origin}/site/${encodeURIComponent(contentFile)}`;

    await withContext(async (context) => {
      const { page } = await open(context, `/site/${encodeURIComponent(name)}`);
      await waitForm(page);
      await page.fill('input[name=qvpwd]', PASSWORD);
      await Promise.all([page.waitForURL(atPage(contentFile)), page.click('button[type=submit]')]);
      await page.waitForFunction(() => !!document.getElementById('secret'));
      assert.equal(await shownText(page), await originalText(context, name), name);
      const cookies = (await context.cookies()).map((c) => [c.name, c.value, c.path, c.expires]);
      assert.deepEqual(cookies, [['qorvverify', 'grumo', '/', -1]], name);
      // The content file carries none of the page's guards.
      if (name === 'standalone.html') assert.equal(await rightClickCancelled(page, '#secret'), false);
    });

    await withContext(async (context) => {
      // Without the cookie the content file sends the visitor to the login page.
      const page = await context.newPage();
      await gotoLeaving(page, contentUrl);
      await page.waitForURL(atPage(name));
      await waitForm(page);
      assert.ok(!(await shownText(page)).includes(SECRET));
    });
  }
  assert.equal(runParts.size, 1, 'all content files of a run share the number and identifier');

  await withContext(async (context) => {
    // A password in the address opens the login page; the content file opens
    // by the login's cookie, with no password in its address.
    const { page } = await open(context, '/site/news.shtml?qvpwd=opensesame');
    const content = `${origin}/site/${contentFileOf('news.shtml')}`;
    await page.waitForURL((url) => url.href.startsWith(content));
    await page.waitForFunction(() => !!document.getElementById('secret'));
    assert.equal(page.url(), content);
  });
});

test('stand-alone login page: a wrong password leads nowhere', async () => {
  await withContext(async (context) => {
    const { page, dialogs } = await open(context, '/site/standalone.html');
    await waitForm(page);
    await page.fill('input[name=qvpwd]', 'wrong');
    await page.click('button[type=submit]');
    assert.deepEqual(dialogs, ['Invalid Password!']);
    assert.ok(await formShown(page));
    assert.equal(page.url(), `${origin}/site/standalone.html`);
    assert.deepEqual(await context.cookies(), []);
  });
});
