// The extension in headless Chromium, on pages of our own served from
// 127.0.0.1: what it marks, the profile its panel shows (READ's, as
// build/polldeck writes it), by mouse and by keyboard, with a hostile
// questionnaire, and on a thread of 10,000 posts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import puppeteer from 'puppeteer-core';

import { collectProblems, native, repo, scratch, screenshotDir, workFolder }
  from '../../test/support.mjs';

const extensionDir = process.env.POLLDECK_EXTENSION || path.join(repo, 'build-web', 'extension');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const own = '... PD001:CADADBDAACKCBBBB';
const tom = '... PD001:BACDBABCCBLBACAE';

// The pages, by path.
const pages = {
  '/thread.html': `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Forum</title>
<style>body { font: 15px sans-serif; margin: 2rem; } article { border: 1px solid #ccc; margin: 1rem 0; padding: 0 1rem; }
blockquote { color: #555; border-left: 3px solid #ccc; margin-left: 0; padding-left: 1rem; }</style></head><body>
<h1>Thread: what we answered</h1>
<article class="post" id="tom"><p>Tom: here is mine.</p><p>${tom}</p></article>
<article class="post" id="ann"><blockquote><p>Tom wrote:</p><p>${tom}</p></blockquote>
<p>Nice one. My old string was ... PD001:AAAA but this is me now:</p>
<p>Ann &lt;ann@example.org&gt; ${own} <b>bold</b></p></article>
<article class="post" id="none"><p>No string here, only ... PDabc:AB and ... PD000:AB.</p></article>
<form><textarea>... PD001:CADA</textarea></form>
<div contenteditable="plaintext-only"><p>My draft: ... PD001:CADA</p></div>
</body></html>`,
  '/archive.html': `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>List archive</title></head><body>
<h1>[polldeck-users] Re: strings</h1>
<pre id="body">On Monday, <a href="mailto:tom@example.org">Tom</a> wrote:
&gt; Mine is below.
&gt; ${tom}

Thanks, Tom. Mine, in the old format too: ... Polldeck1.00:ABCABAA
-- 
\u00e9\u{1F600} Ann: ${own}
</pre></body></html>`,
  '/hostile.html': `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Hostile</title></head><body>
<article class="post"><p>&lt;img src=x onerror="window.pwned=1"&gt; ... PD042:AB &lt;script&gt;window.pwned=2&lt;/script&gt;</p>
<p>... PD077:AB</p></article></body></html>`,
};
// A page whose scripts change it as it opens: a text rewritten while the
// core looks at it, a post added later.
pages['/later.html'] = `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Later</title></head><body>
<article class="post"><p id="rewritten">Mine was ... PD001:AAAA</p></article>
<script>
document.addEventListener('DOMContentLoaded', () => {
  document.getElementById('rewritten').firstChild.data = 'Now it is ${own} and so on';
});
setTimeout(() => {
  const post = document.createElement('article');
  post.className = 'post';
  post.innerHTML = '<p id="added">Joined late: ${tom}</p>';
  document.body.append(post);
}, 50);
</script></body></html>`;
pages['/posts.html'] = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Posts</title></head><body>' +
  Array.from({ length: 10000 }, (_, i) =>
    `<article class="post"><h2>Post ${i + 1}</h2><p>Some words about the thread, and a reply to post ${i}.</p>` +
    `<p>Signed: ${i % 2 ? own : tom}</p></article>`).join('\n') + '</body></html>';

// A questionnaire whose texts are markup, control characters and very long.
const hostileCfg = '/042/002/0006@\r\n<img src=x onerror="window.pwned=3">Question\x1b[31m?\r\n' +
  '<script>window.pwned=4</script>\r\nNo\u202e reversed\r\n@\r\n' +
  `${'Long '.repeat(200)}question\r\n${'Answer'.repeat(100)}\r\nB\r\n@\r\n`;

let browser;
let server;
let origin;
let extensionId;
let profileDir;

before(async () => {
  server = http.createServer((request, response) => {
    const body = pages[new URL(request.url, 'http://x').pathname];
    response.writeHead(body ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(body || '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  profileDir = scratch('polldeck-chromium-');
  const args = [`--disable-extensions-except=${extensionDir}`, `--load-extension=${extensionDir}`,
                '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profileDir}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, pipe: true, args,
                                   protocolTimeout: 20000 });
  const worker = await browser.waitForTarget(
    (t) => t.type() === 'service_worker' && t.url().endsWith('/worker.js'), { timeout: 15000 });
  extensionId = new URL(worker.url()).host;
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profileDir) fs.rmSync(profileDir, { recursive: true, force: true });
});

async function open(pathname, viewport = { width: 1000, height: 800 }) {
  const page = await browser.newPage();
  collectProblems(page);
  await page.setViewport(viewport);
  await page.goto(origin + pathname);
  await page.waitForFunction(() => document.documentElement.hasAttribute('data-polldeck-marked'),
                             { timeout: 10000, polling: 50 });
  return page;
}

const marksOf = (page) => page.$$eval('[data-polldeck]', (marks) =>
  marks.map((m) => [m.getAttribute('data-polldeck'), m.textContent]));

// The panel lives in a closed shadow root, out of the page's reach; the test
// reaches it through the DevTools protocol.
async function panel(page) {
  const session = await page.createCDPSession();
  try {
    const { root } = await session.send('DOM.getDocument', { depth: -1, pierce: true });
    const find = (node) => node.nodeName === 'POLLDECK-PANEL' ? node
      : (node.children || []).map(find).find(Boolean);
    const host = find(root);
    if (!host) return { hidden: true };
    const { object } = await session.send('DOM.resolveNode',
                                          { backendNodeId: host.shadowRoots[0].backendNodeId });
    const { result } = await session.send('Runtime.callFunctionOn', {
      objectId: object.objectId,
      returnByValue: true,
      functionDeclaration: `function () {
        const p = this.querySelector('.panel');
        return { hidden: p.hidden, text: p.innerText,
                 elements: [...this.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()),
                 pairs: [...p.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]),
                 notes: [...p.querySelectorAll('.note')].map((n) => n.textContent) };
      }`,
    });
    return result.value;
  } finally {
    await session.detach();
  }
}

async function panelShown(page) {
  for (let i = 0; i < 100; ++i) {
    const state = await panel(page);
    if (!state.hidden) return state;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error('the panel did not open');
}

// READ's plain report of a datastring as question and answer pairs.
function nativePairs(datastring, files = {}) {
  const dir = workFolder({ 'message.txt': `${datastring}\r\n`, ...files });
  const { file } = native(dir, ['READ', 'questionnaires/', 'message.txt', 'report.txt', 'NOANSI'],
                          { output: 'report.txt' });
  const blocks = file.toString('utf8').replace(/\r\n/g, '\n').split('\n\n').slice(2)
    .filter((b) => b && !b.startsWith('Registration'));
  return blocks.map((b) => b.split('\n'));
}

describe('Marks', () => {
  it('marks a forum thread\'s datastrings: the last own one of a post, quotes as quotes', async () => {
    const page = await open('/thread.html');
    const text = await page.evaluate(() => document.body.textContent);
    assert.deepEqual(await marksOf(page), [
      ['own', tom], ['quote', tom], ['earlier', '... PD001:AAAA'], ['own', own]]);
    // Marks put nothing into the text a reader reads.
    assert.equal(text.includes(own), true);
    assert.equal(await page.$$eval('#ann b', (b) => b.length), 1);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('marks a list archive message: lines quoted with >, text split by links, both formats', async () => {
    const page = await open('/archive.html');
    const before = pages['/archive.html'];
    assert.deepEqual(await marksOf(page), [
      ['quote', tom], ['earlier', '... Polldeck1.00:ABCABAA'], ['own', own]]);
    const body = await page.$eval('#body', (e) => e.textContent);
    assert.equal(body, before.slice(before.indexOf('On Monday'), before.indexOf('</pre>'))
      .replace('<a href="mailto:tom@example.org">Tom</a>', 'Tom').replace(/&gt;/g, '>'));
    await page.close();
  });

  it('marks what the page changes as it opens: texts rewritten, posts added', async () => {
    const page = await open('/later.html');
    await page.waitForFunction(() => document.documentElement.getAttribute('data-polldeck-marked')
      .startsWith('2 '), { timeout: 10000, polling: 50 });
    assert.deepEqual(await marksOf(page), [['own', own], ['own', tom]]);
    assert.equal(await page.$eval('#rewritten', (e) => e.textContent), `Now it is ${own} and so on`);
    assert.equal(await page.$eval('#added', (e) => e.textContent), `Joined late: ${tom}`);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('Panel', () => {
  it('shows READ\'s profile on hover, and closes when the pointer leaves', async () => {
    const page = await open('/thread.html');
    await page.hover('#ann [data-polldeck="own"]');
    const state = await panelShown(page);
    assert.deepEqual(state.pairs, nativePairs(own));
    assert.match(state.text, /Polldeck profile \(PD001\.cfg\)/);
    assert.match(state.text, /The writer's datastring: \.\.\. PD001:CADADBDAACKCBBBB/);
    await page.mouse.move(5, 5);
    assert.equal((await panel(page)).hidden, true);
    await page.hover('#ann [data-polldeck="quote"]');
    assert.match((await panelShown(page)).text, /Quoted datastring/);
    await page.close();
  });

  it('is reached by keyboard: marks take focus, Escape closes, short strings say so', async () => {
    const page = await open('/thread.html');
    const focused = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('Tab');
      focused.push(await page.evaluate(() => document.activeElement.textContent));
    }
    assert.deepEqual(focused, [tom, tom, '... PD001:AAAA']);
    const state = await panelShown(page);
    assert.deepEqual(state.pairs, []);
    assert.deepEqual(state.notes, ['This is not a real Polldeck string...']);
    await page.keyboard.press('Escape');
    assert.equal((await panel(page)).hidden, true);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), '... PD001:AAAA');
    await page.keyboard.press('Enter');
    assert.equal((await panelShown(page)).hidden, false);
    await page.close();
  });

  it('takes screenshots of the panel, wide and narrow', async () => {
    fs.mkdirSync(screenshotDir, { recursive: true });
    for (const [name, viewport] of [['wide', { width: 1000, height: 800 }],
                                    ['narrow', { width: 360, height: 640 }]]) {
      const page = await open('/thread.html', viewport);
      await page.focus('#ann [data-polldeck="own"]');
      await panelShown(page);
      await page.screenshot({ path: path.join(screenshotDir, `extension-panel-${name}.png`) });
      await page.close();
    }
    console.log(`# Screenshots in ${screenshotDir}`);
  });
});

describe('Questionnaires of the user', () => {
  it('reads with a hostile questionnaire added in the options page, its texts as text', async () => {
    const dir = workFolder({ 'questionnaires/PD042.cfg': hostileCfg, 'PD042.cfg': hostileCfg });
    const options = await browser.newPage();
    await options.goto(`chrome-extension://${extensionId}/options.html`);
    await options.waitForSelector('body[data-ready="yes"]');
    const input = await options.$('#files');
    await input.uploadFile(path.join(dir, 'PD042.cfg'));
    await options.waitForFunction(() => document.getElementById('status').textContent !== '',
                                  { polling: 50 });
    assert.equal(await options.$eval('#status', (e) => e.textContent), 'PD042.cfg added');
    assert.match(await options.$eval('#list', (e) => e.textContent), /PD042\.cfg: yours, 2 questions/);

    const page = await open('/hostile.html');
    assert.deepEqual(await marksOf(page), [['earlier', '... PD042:AB'], ['own', '... PD077:AB']]);
    await page.hover('[data-polldeck="earlier"]');
    const state = await panelShown(page);
    const expected = nativePairs('... PD042:AB', { 'questionnaires/PD042.cfg': hostileCfg })
      .map((pair) => pair.map((t) => t.replace(/\x1b/g, '\u241b')));
    assert.deepEqual(state.pairs, expected);
    assert.match(state.pairs[0][0], /^<img src=x onerror="window.pwned=3">Question␛\[31m\?$/);
    assert.deepEqual([...new Set(state.elements)].sort(), ['dd', 'div', 'dl', 'dt', 'p']);
    // A questionnaire that is not there: the core's words.
    await page.hover('[data-polldeck="own"]');
    let missing;
    for (let i = 0; i < 50 && !(missing = await panel(page)).text?.includes('PD077'); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.match(missing.text, /questionnaires\/PD077\.cfg/);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.equal(await page.$$eval('img, script', (e) => e.length), 0);
    assert.deepEqual(page.problems, []);

    await options.bringToFront();
    await options.click('#reset');
    await options.waitForFunction(() => !document.getElementById('list').textContent.includes('PD042'),
                                  { polling: 50 });
    await page.bringToFront();
    await page.reload();
    await page.waitForFunction(() => document.documentElement.hasAttribute('data-polldeck-marked'),
                               { polling: 50 });
    await page.hover('[data-polldeck="earlier"]');
    let gone;
    for (let i = 0; i < 50 && !(gone = await panel(page)).text?.includes('PD042.cfg'); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.match(gone.text, /questionnaires\/PD042\.cfg/);
    await options.close();
    await page.close();
  });
});

describe('A long thread', () => {
  const loads = 5;
  const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
  const ms = (values) => values.map((v) => v.toFixed(1)).join(', ');

  it('marks 10,000 posts, and times them against the page alone', async () => {
    const own = [];
    const total = [];
    const page = await open('/posts.html');
    for (let run = 0; run < loads; ++run) {
      if (run) {
        await page.reload();
        await page.waitForFunction(() => document.documentElement.hasAttribute('data-polldeck-marked'),
                                   { timeout: 20000, polling: 50 });
      }
      const [count, waited, itsOwn] = (await page.evaluate(() =>
        document.documentElement.getAttribute('data-polldeck-marked'))).split(' ').map(Number);
      assert.equal(count, 10000);
      assert.ok(itsOwn > 0 && itsOwn <= waited, `${itsOwn} of ${waited} ms`);
      total.push(waited);
      own.push(itsOwn);
    }
    assert.equal(await page.$$eval('[data-polldeck="own"]', (m) => m.length), 10000);
    await page.close();

    // The same page where the extension does not run (a context of its own,
    // which extensions are kept out of): from when the browser has read it
    // to the end of the first frame it draws after that, as the extension's
    // time leaves it out.
    const context = await browser.createBrowserContext();
    const bare = [];
    try {
      const alone = await context.newPage();
      await alone.setViewport({ width: 1000, height: 800 });
      await alone.evaluateOnNewDocument(() => {
        document.addEventListener('DOMContentLoaded', () => requestAnimationFrame(() => setTimeout(() => {
          const read = performance.getEntriesByType('navigation')[0].domInteractive;
          document.documentElement.setAttribute('data-drawn', String(performance.now() - read));
        })));
      });
      for (let run = 0; run < loads; ++run) {
        if (run) await alone.reload();
        else await alone.goto(origin + '/posts.html');
        await alone.waitForFunction(() => document.documentElement.hasAttribute('data-drawn'),
                                    { timeout: 20000, polling: 50 });
        bare.push(Number(await alone.evaluate(() => document.documentElement.getAttribute('data-drawn'))));
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await alone.$$eval('[data-polldeck]', (m) => m.length), 0);
    } finally {
      await context.close();
    }
    console.log(`# Marking 10,000 posts, median of ${loads} loads (first, then reloads):\n` +
                `#   the extension's own work ${median(own).toFixed(1)} ms (goal 200 ms): ${ms(own)}\n` +
                `#   from the page read (domInteractive) to the marks in place ${median(total).toFixed(1)} ms: ${ms(total)}\n` +
                `#   the page without the extension, read to first drawn ${median(bare).toFixed(1)} ms: ${ms(bare)}`);
  });
});
