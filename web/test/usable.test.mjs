// The page as people use it: readable and operable for everyone (axe-core's
// rules, the keyboard alone, a phone's width), colours for ANSI reports,
// counts and advice that say what happened, and the web host's copy working
// offline once opened.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  download, launch, native, openPage, pageDir, repo, screenshot, serve, uploadTo, workFolder,
} from './support.mjs';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const example = (name) => fs.readFileSync(path.join(repo, 'examples', name));
const widths = [[1000, 900, 'desktop'], [360, 740, 'phone']];

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const visible = (page, selector) => page.$eval(selector, (e) => e.checkVisibility());
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.name);

async function tab(page, times = 1) {
  for (let i = 0; i < times; ++i) await page.keyboard.press('Tab');
}

// Tab until the element is focused; the page's order must get there.
async function tabTo(page, id, most = 40) {
  for (let i = 0; i < most; ++i) {
    if ((await focused(page)) === id) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reaches ${id}`);
}

// axe-core's violations on the page as it stands, one line each.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) =>
      `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  return found;
}

async function fill(page, selector, value) {
  await page.$eval(selector, (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

describe('Accessibility', () => {
  it('has no axe-core violation on any part, on a desktop and on a phone', async () => {
    const dir = workFolder({ 'message.txt': example('message.txt'),
                             'echo-area.txt': example('echo-area.txt') });
    const report = [];
    for (const [width, height, what] of widths) {
      const page = await openPage(browser, undefined, { width, height });
      report.push([`Read, empty, ${what}`, await violations(page)]);
      await uploadTo(page, '#read-file', path.join(dir, 'message.txt'));
      await page.waitForFunction(() => document.getElementById('read-report').dataset.kind === 'profile');
      for (const style of ['NOANSI', 'ANSI']) {
        await page.click(`input[name="read-style"][value="${style}"]`);
        report.push([`Read, ${style}, ${what}`, await violations(page)]);
      }
      await page.click('#tab-make');
      await page.click('#make-form fieldset:nth-of-type(1) label:nth-of-type(2) input');
      report.push([`Make, ${what}`, await violations(page)]);
      await page.click('#tab-edit');
      await uploadTo(page, '#edit-file', path.join(dir, 'message.txt'));
      await page.waitForFunction(() => document.getElementById('edit-form').children.length > 0);
      report.push([`Edit, ${what}`, await violations(page)]);
      await page.click('#tab-poll');
      report.push([`Poll, empty, ${what}`, await violations(page)]);
      await uploadTo(page, '#poll-files', path.join(dir, 'echo-area.txt'));
      await page.waitForFunction(() => document.getElementById('poll-results').srcdoc !== '');
      report.push([`Poll, ${what}`, await violations(page)]);
      await page.close();
    }
    for (const [where, found] of report) console.log(`# axe-core on ${where}: ${found.length} violations`);
    assert.deepEqual(report.filter(([, found]) => found.length), []);
  });

  it('reads a message, chooses a style and copies the report by keyboard alone', async () => {
    const page = await openPage(browser);
    await page.focus('#tab-read');
    await tabTo(page, 'read-message');
    await page.keyboard.type('Hi all,\n... PD001:CADADBDAACKCBBBA\n');
    assert.equal(await page.$eval('#read-report', (e) => e.dataset.kind), 'profile');
    await tabTo(page, 'read-style');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('input[name="read-style"]:checked', (e) => e.value), 'ANSI');
    await tabTo(page, 'read-report');
    await tabTo(page, 'read-copy');
    await page.keyboard.press('Enter');
    // The clipboard answers in its own time; the button says so once it has.
    await page.waitForFunction(() => document.getElementById('read-copy').textContent === 'Copied',
      { timeout: 5000 }).catch(() => {});
    assert.equal(await text(page, '#read-copy'), 'Copied');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('edits a datastring and saves it by keyboard alone', async () => {
    const page = await openPage(browser);
    await page.focus('#tab-read');
    for (let i = 0; i < 2; ++i) await page.keyboard.press('ArrowRight');
    assert.equal(await visible(page, '#edit'), true);
    await tabTo(page, 'edit-message');
    await page.keyboard.type('... PD001:CADADBDAACKCBBBA');
    // The first question's chosen answer takes the focus; Down chooses the next.
    await tabTo(page, 'edit-q0');
    await page.keyboard.press('ArrowDown');
    assert.equal(await text(page, '#edit-datastring'), '... PD001:DADADBDAACKCBBBA');
    await tabTo(page, 'edit-download');
    const file = await download(page, 'the focused button', () => page.keyboard.press('Enter'));
    assert.match(file.toString(), /\.\.\. PD001:DADADBDAACKCBBBA/);
    await page.close();
  });

  it('polls pasted messages, chooses the results style and downloads them by keyboard alone',
     async () => {
    const messages = '... PD001:CADADBDAACKCBBBA\n... PD001:BACDBABCCBLBACAE\n';
    const dir = workFolder({ 'pasted.txt': messages });
    const page = await openPage(browser);
    await page.focus('#tab-read');
    await page.keyboard.press('End');
    assert.equal(await visible(page, '#poll'), true);
    await tabTo(page, 'poll-message');
    await page.keyboard.type(messages);
    await tabTo(page, 'poll-style');
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('input[name="poll-style"]:checked', (e) => e.value), 'ANSI');
    await tabTo(page, 'poll-download');
    const file = await download(page, 'the focused button', () => page.keyboard.press('Enter'));
    const expected = native(dir, ['POLL', 'questionnaires/', 'results.txt', 'ANSI', 'pasted.txt'],
                            { output: 'results.txt' });
    assert.deepEqual(file, expected.file);
    await page.close();
  });

  it('goes back to the built-in questionnaires by keyboard alone', async () => {
    const page = await openPage(browser);
    await page.keyboard.press('Tab');
    await tabTo(page, 'cfg-reset');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '#cfg-status'), 'Built-in questionnaires only');
    await page.close();
  });
});

describe('Layout', () => {
  it('keeps the datastring being made in sight while the questions scroll', async () => {
    for (const [width, height, what] of widths) {
      const page = await openPage(browser, undefined, { width, height });
      await page.click('#tab-make');
      const count = await page.$$eval('#make-form fieldset', (f) => f.length);
      for (let q = 0; q < count; ++q) {
        const answer = await page.$(`#make-form fieldset:nth-of-type(${q + 1}) label:nth-of-type(1) input`);
        await answer.focus();
        await page.keyboard.press('Space');
        // Both the answer chosen and the datastring it grows are on the screen.
        const [input, bar] = await page.evaluate(() =>
          [document.activeElement, document.getElementById('make-datastring')].map((e) => {
            const r = e.getBoundingClientRect();
            const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return r.top >= 0 && r.bottom <= window.innerHeight && (top === e || e.contains(top) ||
              top?.closest('label')?.contains(e));
          }));
        assert.ok(input, `question ${q + 1}'s answer is hidden on a ${what}`);
        assert.ok(bar, `the datastring is out of sight at question ${q + 1} on a ${what}`);
      }
      assert.match(await text(page, '#make-progress'), /^Done!/);
      await page.close();
    }
  });

  it('fits the report\'s banner on a 360-pixel phone without wrapping it', async () => {
    const page = await openPage(browser, undefined, { width: 360, height: 740 });
    await fill(page, '#read-message', '... PD001:CADADBDAACKCBBBA\n');
    const lines = await page.$$eval('#read-report .centred', (spans) => spans.map((s) => {
      const height = parseFloat(getComputedStyle(s).lineHeight) || s.getBoundingClientRect().height;
      return { text: s.textContent.trim(), fits: s.scrollWidth <= s.clientWidth,
               oneLine: s.getBoundingClientRect().height <= height * 1.5 };
    }));
    assert.deepEqual(lines.map((l) => l.text),
                     ['-+- Polldeck v1.20 -+-', '-+- Written by the Polldeck developers -+-']);
    for (const line of lines) assert.deepEqual([line.fits, line.oneLine], [true, true], line.text);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    await page.close();
  });

  it('names every part in its header, Poll included', async () => {
    const page = await openPage(browser);
    assert.match(await text(page, 'header'), /datastring.*make.*change.*poll/is);
    await page.close();
  });
});

describe('What the page says', () => {
  it('shows ANSI reports in colour, with the escape codes in the downloaded file only', async () => {
    const message = '... PD001:CADADBDAACKCBBBA\r\n';
    const dir = workFolder({ 'ansi.txt': message });
    const page = await openPage(browser);
    await fill(page, '#read-message', message);
    await page.click('input[name="read-style"][value="ANSI"]');
    const expected = native(dir, ['READ', 'questionnaires/', 'ansi.txt', 'report.txt', 'ANSI'],
                            { output: 'report.txt' });
    const coloured = await page.$$eval('#read-report span.ansi-fg-green', (spans) => spans.map((s) =>
      [s.textContent, getComputedStyle(s).color !== getComputedStyle(s.parentElement).color]));
    const green = [...expected.file.toString().matchAll(/\x1b\[32m(.*?)\x1b\[0m/g)].map((m) => m[1]);
    assert.ok(green.length > 5);
    assert.deepEqual(coloured, green.map((t) => [t, true]));
    assert.doesNotMatch(await text(page, '#read-report'), /\u241b|\x1b/);
    assert.deepEqual(await download(page, '#read-download'), expected.file);
    await page.close();
  });

  it('invites a message on an empty Read and Poll instead of failing', async () => {
    const page = await openPage(browser);
    assert.equal(await visible(page, '#read-empty'), true);
    assert.equal(await visible(page, '#read-report'), false);
    assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /No Polldeck datastring/);
    assert.equal(await page.$eval('#read-download', (e) => e.disabled), true);
    await fill(page, '#read-message', 'no datastring here');
    assert.equal(await visible(page, '#read-empty'), false);
    assert.match(await text(page, '#read-report'), /No Polldeck datastring was found!/);
    await fill(page, '#read-message', '');
    assert.equal(await visible(page, '#read-empty'), true);
    await page.click('#tab-poll');
    assert.equal(await visible(page, '#poll-empty'), true);
    await page.close();
  });

  it('counts the writers and datastrings of the messages, not the files', async () => {
    const files = {
      // Six messages, two quoting the one before them, one writer twice.
      'area.txt': example('echo-area.txt'),
      'again.txt': '... PD001:CADADBDAACKCBBBA\r\n... PD100:ABCABAA\r\n',
    };
    const dir = workFolder(files);
    const page = await openPage(browser);
    await page.click('#tab-poll');
    await uploadTo(page, '#poll-files', path.join(dir, 'area.txt'));
    await page.waitForFunction(() => document.getElementById('poll-results').srcdoc !== '');
    const one = await text(page, '#poll-status');
    assert.match(one, /^6 writers counted from \d+ datastrings in 1 file$/);
    await uploadTo(page, '#poll-files', path.join(dir, 'again.txt'));
    await page.waitForFunction(() => document.getElementById('poll-list').children.length === 2);
    await fill(page, '#poll-message', '... PD100:ABCABAB\n');
    const datastrings = Number(one.match(/from (\d+)/)[1]);
    assert.equal(await text(page, '#poll-status'),
                 `8 writers counted from ${datastrings + 3} datastrings in 2 files and the pasted text`);
    await page.close();
  });

  it('says how to open the page when index.html is opened from the disk', async () => {
    const page = await browser.newPage();
    await page.goto('file://' + path.join(pageDir, 'index.html'));
    await page.waitForSelector('.failure');
    const said = await text(page, '.failure');
    assert.match(said, /Open polldeck\.html instead/);
    assert.match(said, /serve this folder/);
    assert.match(said, /python3 -m http\.server/);
    assert.doesNotMatch(said, /TypeError|Failed to fetch/);
    await page.close();
  });
});

describe('Installed and offline', () => {
  it('has a manifest and works offline once opened from its web host', async () => {
    const { server, url } = await serve(pageDir);
    try {
      const page = await openPage(browser, url);
      const session = await page.createCDPSession();
      const manifest = await session.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      assert.equal(JSON.parse(manifest.data).name, 'Polldeck');
      // The worker takes the page over once it has kept the page's files.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                 { timeout: 10000 });
      // Offline: the tab's network cut off and the web host gone as well, since
      // the worker's own fetches do not go through the tab's network.
      await page.setOfflineMode(true);
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      await page.reload();
      await page.waitForSelector('body[data-ready="yes"]', { timeout: 10000 });
      // Nothing else is reached: the page came from what the worker kept.
      assert.equal(await page.evaluate(() => fetch('not-kept.txt').then(() => 'fetched', () => 'failed')),
                   'failed');
      await fill(page, '#read-message', '... PD001:CADADBDAACKCBBBA\n');
      assert.equal(await page.$eval('#read-report', (e) => e.dataset.kind), 'profile');
      await screenshot(page, 'offline');
      await page.setOfflineMode(false);
      await page.close();
    } finally {
      server.close();
    }
  });
});
