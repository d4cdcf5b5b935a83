// The page in headless Chromium against the native program: for the same
// input, the page shows and downloads what `polldeck` writes, byte for byte.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  download, launch, native, openPage, pageDir, repo, screenshot, screenshotDir, serve, shownText,
  uploadTo, workFolder,
} from './support.mjs';

const example = (name) => fs.readFileSync(path.join(repo, 'examples', name));
const styles = ['NOANSI', 'MAIL', 'ANSI'];
const pollStyles = ['HTML', 'NOANSI', 'MAIL', 'ANSI', 'CSV'];
// Replies to MAKE for PD001 and PD100, one answer number per question.
const makeAnswers = {
  '001': [1, 0, 2, 3, 1, 0, 1, 2, 2, 1, 11, 1, 0, 2, 0, 4],
  '100': [2, 0, 4, 1, 3, 2, 1],
};
const replies = (answers) => answers.map((n) => `${n}\n`).join('');

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

async function text(page, selector) {
  return page.$eval(selector, (e) => e.textContent);
}

async function readFile(page, file) {
  await uploadTo(page, '#read-file', file);
  const name = path.basename(file);
  await page.waitForFunction((n) => document.getElementById('read-source').textContent
    .startsWith(`Reading ${n} (`), {}, name);
}

async function type(page, selector, value) {
  await page.$eval(selector, (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

async function addCfgs(page, files) {
  await uploadTo(page, '#cfg-files', ...files);
  await page.waitForFunction((n) => document.getElementById('cfg-status').textContent
    .split(';').length === n, {}, files.length);
}

describe('Read', () => {
  it('gives READ\'s report file for a table of messages, in every style', async () => {
    const cases = [
      ['message.txt', example('message.txt'), 'profile'],
      ['old-message.txt', example('old-message.txt'), 'profile'],
      ['short.txt', 'Hi Tom,\r\n\r\n... PD001:CADA\r\n', 'short'],
      ['tampered.txt', 'Hi\r\n... PD001:CADADBDAACKCBBBZ\r\n', 'tampered'],
      ['version100.txt', 'An old one\r\n... Polldeck1.00:ABCABAA\r\n', 'profile'],
      ['numbered000.txt', '... PD000:AAAA\n... Polldeck1.00:ABCABAA\n', 'profile'],
      ['registered.txt', '... PD001:CADADBDAACKCBBB0REG-42 and more\r\n', 'profile'],
      ['nothing.txt', 'No signature at all.\r\n', 'notfound'],
      ['missing.txt', '... PD042:ABBA\r\n', 'missing'],
    ];
    const files = Object.fromEntries(cases.map(([name, bytes]) => [name, bytes]));
    const dir = workFolder(files);
    for (const [name, , kind] of cases) {
      const page = await openPage(browser);
      await readFile(page, path.join(dir, name));
      for (const style of styles) {
        await page.click(`input[name="read-style"][value="${style}"]`);
        const expected = native(dir, ['READ', 'questionnaires/', name, 'report.txt', style],
                                { output: 'report.txt' });
        const what = `${name} in ${style}`;
        assert.equal(await page.$eval('#read-report', (e) => e.dataset.kind), kind, what);
        // ANSI's escape codes are shown as colours; the file keeps them.
        const shownFile = style === 'ANSI'
          ? Buffer.from(expected.file.toString().replace(/\x1b\[[0-9;]*m/g, '')) : expected.file;
        assert.equal(await text(page, '#read-report'), shownText(shownFile), what);
        assert.deepEqual(await download(page, '#read-download'), expected.file, what);
      }
      assert.deepEqual(page.problems, []);
      await page.close();
    }
  });

  it('reads pasted text as the program reads the same text', async () => {
    const message = example('message.txt').toString().replace(/\r\n/g, '\n');
    const dir = workFolder({ 'pasted.txt': message });
    const page = await openPage(browser);
    await type(page, '#read-message', message);
    const expected = native(dir, ['READ', 'questionnaires/', 'pasted.txt', 'report.txt', 'NOANSI'],
                            { output: 'report.txt' });
    assert.deepEqual(await download(page, '#read-download'), expected.file);
    await page.close();
  });

  it('takes the user\'s questionnaires before the built-in ones, a malformed one included',
     async () => {
    const own = '/001/002/0006@\r\nTabs or spaces?\r\nTabs\r\nSpaces\r\n@\r\nVim or Emacs?\r\n' +
                'Vim\r\nEmacs\r\n@\r\n';
    const broken = '/042-002/0006@\r\nNot a header\r\n';
    const dir = workFolder({ 'PD001.cfg': own, 'PD042.cfg': broken,
                             'own.txt': '... PD001:BA\r\n', 'broken.txt': '... PD042:AB\r\n' });
    fs.copyFileSync(path.join(dir, 'PD001.cfg'), path.join(dir, 'questionnaires', 'PD001.cfg'));
    fs.copyFileSync(path.join(dir, 'PD042.cfg'), path.join(dir, 'questionnaires', 'PD042.cfg'));
    const page = await openPage(browser);
    await addCfgs(page, [path.join(dir, 'PD001.cfg'), path.join(dir, 'PD042.cfg')]);
    assert.match(await text(page, '#cfg-list'), /PD001\.cfg: yours, 2 questions/);
    assert.match(await text(page, '#cfg-list'), /PD042\.cfg: yours, Wrong CFG file!/);

    await readFile(page, path.join(dir, 'own.txt'));
    const expected = native(dir, ['READ', 'questionnaires/', 'own.txt', 'report.txt', 'NOANSI'],
                            { output: 'report.txt' });
    assert.deepEqual(await download(page, '#read-download'), expected.file);

    await readFile(page, path.join(dir, 'broken.txt'));
    const malformed = native(dir, ['READ', 'questionnaires/', 'broken.txt', 'report.txt', 'NOANSI'],
                             { output: 'report.txt' });
    assert.equal(malformed.status, 20);
    assert.equal(malformed.file, null);
    assert.equal(await text(page, '#read-report'), malformed.err);
    assert.equal(await page.$eval('#read-download', (e) => e.disabled), true);

    await page.click('#cfg-reset');
    assert.equal(await page.$eval('#read-report', (e) => e.dataset.kind), 'missing');
    await readFile(page, path.join(dir, 'own.txt'));
    assert.equal(await page.$eval('#read-report', (e) => e.dataset.kind), 'short');
    await page.close();
  });
});

describe('Make', () => {
  it('gives MAKE\'s file for answers chosen by mouse', async () => {
    const dir = workFolder();
    const page = await openPage(browser);
    const answers = makeAnswers['001'];
    assert.equal(await page.$eval('#make-questionnaire', (e) => e.value), '001');
    await page.click('#tab-make');
    for (const [q, n] of answers.entries()) {
      // The answer's text, which the radio button's label holds.
      await page.click(`#make-form fieldset:nth-of-type(${q + 1}) label:nth-of-type(${n + 1}) ` +
                       'span:last-child');
      if (q === 2) {
        assert.equal(await text(page, '#make-datastring'), '... PD001:BAC');
        assert.equal(await page.$eval('#make-download', (e) => e.disabled), true);
      }
    }
    const expected = native(dir, ['MAKE', 'questionnaires/PD001.cfg', 'made.txt'],
                            { input: replies(answers), output: 'made.txt' });
    assert.equal(await text(page, '#make-datastring'), '... PD001:BACDBABCCBLBACAE');
    assert.deepEqual(await download(page, '#make-download'), expected.file);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('gives MAKE\'s file for answers chosen by keyboard alone', async () => {
    const dir = workFolder();
    const page = await openPage(browser);
    // Tab to the parts, the arrow to Make, Tab on to the questionnaire.
    await page.focus('#tab-read');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('#make', (e) => e.hidden), false);
    await page.focus('#make-questionnaire');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.$eval('#make-questionnaire', (e) => e.value), '100');
    const answers = makeAnswers['100'];
    for (const n of answers) {
      await page.keyboard.press('Tab');
      if (n === 0) await page.keyboard.press('Space');
      for (let i = 0; i < n; ++i) await page.keyboard.press('ArrowDown');
    }
    const expected = native(dir, ['MAKE', 'questionnaires/PD100.cfg', 'made.txt'],
                            { input: replies(answers), output: 'made.txt' });
    assert.equal(await text(page, '#make-datastring'), '... PD100:CAEBDCB');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'make-download');
    const file = await download(page, 'the focused button', () => page.keyboard.press('Enter'));
    assert.deepEqual(file, expected.file);
    await page.close();
  });
});

describe('Edit', () => {
  it('gives EDIT\'s file, the registration tail kept', async () => {
    const message = 'Thanks, Tom!\r\n... PD001:CADADBDAACKCBBB0REG-42 see you\r\n';
    // A text box holds typed text with LF line ends, so the program edits that.
    const typed = message.replace(/\r\n/g, '\n');
    const dir = workFolder({ 'edit.txt': typed });
    const page = await openPage(browser);
    await page.click('#tab-edit');
    await type(page, '#edit-message', message);
    assert.equal(await text(page, '#edit-status'), 'Found ... PD001:CADADBDAACKCBBB0REG-42 (PD001.cfg)');
    const checked = await page.$$eval('#edit-form fieldset', (sets) =>
      sets.map((s) => { const on = s.querySelector('input:checked'); return on ? Number(on.value) : -1; }));
    assert.deepEqual(checked, [2, 0, 3, 0, 3, 1, 3, 0, 0, 2, 10, 2, 1, 1, 1, -1]);

    await page.click('#edit-form fieldset:nth-of-type(7) label:nth-of-type(3) input');
    assert.equal(await text(page, '#edit-datastring'), '... PD001:CADADBCAACKCBBB0REG-42');
    let expected = native(dir, ['EDIT', 'questionnaires/', 'edit.txt'],
                          { input: '7\n2\nn\n', output: 'edit.txt', keep: true });
    assert.deepEqual(await download(page, '#edit-download'), expected.file);

    // The last question's place holds the tail's mark: answering it keeps the rest.
    fs.writeFileSync(path.join(dir, 'edit.txt'), typed);
    await page.click('#edit-form fieldset:nth-of-type(16) label:nth-of-type(2) input');
    assert.equal(await text(page, '#edit-datastring'), '... PD001:CADADBCAACKCBBBBREG-42');
    expected = native(dir, ['EDIT', 'questionnaires/', 'edit.txt'],
                      { input: '7\n2\ny\n16\n1\nn\n', output: 'edit.txt', keep: true });
    assert.deepEqual(await download(page, '#edit-download'), expected.file);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('keeps the old format\'s prefix, from a file opened', async () => {
    const dir = workFolder({ 'old.txt': example('old-message.txt') });
    const page = await openPage(browser);
    await page.click('#tab-edit');
    await uploadTo(page, '#edit-file', path.join(dir, 'old.txt'));
    await page.waitForFunction(() => document.getElementById('edit-form').children.length > 0);
    await page.click('#edit-form fieldset:nth-of-type(1) label:nth-of-type(3) input');
    const expected = native(dir, ['EDIT', 'questionnaires/', 'old.txt'],
                            { input: '1\n2\nn\n', output: 'old.txt', keep: true });
    assert.match(await text(page, '#edit-datastring'), /^\.\.\. Polldeck1\.00:C/);
    assert.deepEqual(await download(page, '#edit-download'), expected.file);
    await page.close();
  });

  it('says what EDIT says when there is nothing to edit', async () => {
    const dir = workFolder({ 'none.txt': 'Nothing here\n', 'gone.txt': '... PD042:AB\n' });
    const page = await openPage(browser);
    for (const name of ['none.txt', 'gone.txt']) {
      await type(page, '#edit-message', fs.readFileSync(path.join(dir, name), 'utf8'));
      const expected = native(dir, ['EDIT', 'questionnaires/', name]);
      assert.equal(expected.status, 1);
      assert.equal(await text(page, '#edit-status'), expected.err);
      assert.equal(await page.$eval('#edit-form', (e) => e.children.length), 0);
    }
    await page.close();
  });
});

describe('Poll', () => {
  it('gives POLL\'s results file in every style, the bars in a sandboxed frame', async () => {
    const files = {
      'echo-area.txt': example('echo-area.txt'),
      'more.txt': '... PD001:CADADBDAACKCBBBA\r\n... PD001:CA\r\n... PD001:ZZZZZZZZZZZZZZZZ\r\n' +
                  '... PD042:AB\r\n... PD100:ABCABAA\r\n',
    };
    const dir = workFolder(files);
    const page = await openPage(browser);
    await page.click('#tab-poll');
    await uploadTo(page, '#poll-files', ...Object.keys(files).map((n) => path.join(dir, n)));
    await page.waitForFunction(() => document.getElementById('poll-list').children.length === 2);
    for (const style of pollStyles) {
      await page.click(`input[name="poll-style"][value="${style}"]`);
      const expected = native(dir, ['POLL', 'questionnaires/', 'results.txt', style,
                                    ...Object.keys(files)], { output: 'results.txt' });
      assert.deepEqual(await download(page, '#poll-download'), expected.file, style);
    }
    const html = native(dir, ['POLL', 'questionnaires/', 'results.txt', 'HTML',
                              ...Object.keys(files)], { output: 'results.txt' });
    assert.equal(await page.$eval('#poll-results', (e) => e.srcdoc),
                 html.file.toString().replace(/\r\n/g, '\n'));
    assert.equal(await page.$eval('#poll-results', (e) => e.getAttribute('sandbox')), '');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('Hostile text', () => {
  it('shows markup and control characters from questionnaires and messages as text', async () => {
    const cfg = '/002/002/0006@\r\n<script>window.pwned = 1</script>Age \x1b[31mred\x07?\r\n' +
                '<img src=x onerror="window.pwned = 2">\r\nPlain & <b>bold</b>\r\n@\r\n' +
                'Second\x01\x7f<iframe src="javascript:window.pwned=5"></iframe>\r\nYes\r\nNo\r\n@\r\n';
    const message = 'Look <script>window.pwned = 3</script><img src=x onerror="window.pwned=4">\r\n' +
                    '... PD002:AB\r\n';
    const dir = workFolder({ 'PD002.cfg': cfg, 'hostile.txt': message });
    fs.copyFileSync(path.join(dir, 'PD002.cfg'), path.join(dir, 'questionnaires', 'PD002.cfg'));
    const page = await openPage(browser);
    const scripts = await page.$$eval('script', (s) => s.length);
    await addCfgs(page, [path.join(dir, 'PD002.cfg')]);
    await type(page, '#read-message', message);
    await page.click('#tab-make');
    await page.select('#make-questionnaire', '002');
    await page.click('#make-form fieldset:nth-of-type(1) label:nth-of-type(1) input');
    await page.click('#tab-edit');
    await type(page, '#edit-message', message);
    await page.click('#tab-poll');
    await type(page, '#poll-message', message);
    await page.waitForFunction(() => document.getElementById('poll-results').srcdoc !== '');

    const expected = native(dir, ['READ', 'questionnaires/', 'hostile.txt', 'report.txt', 'NOANSI'],
                            { output: 'report.txt' });
    const report = await text(page, '#read-report');
    assert.equal(report, shownText(expected.file));
    assert.match(report, /<script>window\.pwned = 1<\/script>Age \u241b\[31mred\u2407\?/);
    assert.match(await text(page, '#make-form'), /<img src=x onerror="window\.pwned = 2">/);
    assert.match(await text(page, '#edit-form'), /Second\u2401\u2421<iframe/);
    assert.equal(await page.$$eval('script', (s) => s.length), scripts);
    assert.equal(await page.$$eval('img, b, iframe:not(#poll-results)', (e) => e.length), 0);
    assert.deepEqual(await page.$$eval('*', (all) => all.flatMap((e) =>
      e.getAttributeNames().filter((a) => a.startsWith('on')))), []);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    assert.equal(await frame.$$eval('script, img, b, iframe', (e) => e.length), 0);
    assert.match(await frame.$eval('body', (b) => b.textContent), /<script>window\.pwned = 1/);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('The page on a web host', () => {
  it('loads its WebAssembly beside it and reads as the single file does', async () => {
    const { server, url } = await serve(pageDir);
    try {
      const dir = workFolder({ 'message.txt': example('message.txt') });
      const page = await openPage(browser, url);
      await readFile(page, path.join(dir, 'message.txt'));
      const expected = native(dir, ['READ', 'questionnaires/', 'message.txt', 'report.txt', 'MAIL'],
                              { output: 'report.txt' });
      await page.click('input[name="read-style"][value="MAIL"]');
      assert.deepEqual(await download(page, '#read-download'), expected.file);
      assert.deepEqual(page.problems, []);
      await page.close();
    } finally {
      server.close();
    }
  });
});

describe('Figures and screenshots', () => {
  it('decodes a 1 MiB message', async () => {
    const line = 'Quoted text of a long thread, with ... P and ... PD12 decoys in it.\r\n';
    const tail = '\r\n... PD001:CADADBDAACKCBBBA\r\n';
    const message = line.repeat(Math.ceil(1024 * 1024 / line.length)).slice(0, 1024 * 1024 - tail.length) + tail;
    const dir = workFolder({ 'big.txt': message });
    const page = await openPage(browser);
    await readFile(page, path.join(dir, 'big.txt'));
    const times = [Number(await page.$eval('#read-time', (e) => e.dataset.ms))];
    for (let i = 0; i < 10; ++i) {
      await page.click(`input[name="read-style"][value="${styles[(i + 1) % 3]}"]`);
      times.push(Number(await page.$eval('#read-time', (e) => e.dataset.ms)));
    }
    const expected = native(dir, ['READ', 'questionnaires/', 'big.txt', 'report.txt', 'MAIL'],
                            { output: 'report.txt' });
    await page.click('input[name="read-style"][value="MAIL"]');
    assert.deepEqual(await download(page, '#read-download'), expected.file);
    const sorted = times.slice(1).sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(`# Decoding a ${fs.statSync(path.join(dir, 'big.txt')).size}-byte message in the ` +
                `page: first ${times[0].toFixed(2)} ms, then median ${median.toFixed(2)} ms, ` +
                `slowest ${sorted[sorted.length - 1].toFixed(2)} ms (${sorted.length} runs)`);
    const sizes = path.join(pageDir, '..', 'page-size.txt');
    if (fs.existsSync(sizes)) {
      for (const l of fs.readFileSync(sizes, 'utf8').trim().split('\n')) console.log(`# ${l}`);
    }
    await page.close();
  });

  it('takes a screenshot of each part, wide and narrow', async () => {
    const dir = workFolder({ 'message.txt': example('message.txt'),
                             'echo-area.txt': example('echo-area.txt') });
    for (const [width, height, suffix] of [[1000, 900, ''], [360, 740, '-narrow']]) {
      const page = await openPage(browser, undefined, { width, height });
      await readFile(page, path.join(dir, 'message.txt'));
      await screenshot(page, `read${suffix}`);
      await page.click('#tab-make');
      for (const [q, n] of makeAnswers['001'].slice(0, 5).entries()) {
        await page.click(`#make-form fieldset:nth-of-type(${q + 1}) label:nth-of-type(${n + 1}) input`);
      }
      await screenshot(page, `make${suffix}`);
      await page.click('#tab-edit');
      await uploadTo(page, '#edit-file', path.join(dir, 'message.txt'));
      await page.waitForFunction(() => document.getElementById('edit-form').children.length > 0);
      await screenshot(page, `edit${suffix}`);
      await page.click('#tab-poll');
      await uploadTo(page, '#poll-files', path.join(dir, 'echo-area.txt'));
      await page.waitForFunction(() => document.getElementById('poll-results').srcdoc !== '');
      await new Promise((r) => setTimeout(r, 200));
      await screenshot(page, `poll${suffix}`);
      // Nothing is wider than the screen.
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
                `the page scrolls sideways at ${width} pixels`);
      await page.close();
    }
    console.log(`# Screenshots in ${screenshotDir}`);
  });
});
