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

// A page that tries to learn what the extension knows: a private
// questionnaire's strings, one of a questionnaire the user lacks on the same
// line, and a look-alike mark of its own in a quote.
pages['/spy.html'] = `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Spy</title></head><body>
<article class="post"><p>Mine: <span id="private">... PD043:BABAB</span> and ... PD077:AB</p></article>
<article class="post"><blockquote><p><span data-polldeck="own" tabindex="0" id="fake">... PD043:AAAAA</span></p></blockquote>
<p>Nothing of mine here.</p></article></body></html>`;
// The private questionnaire: five questions whose texts no page holds.
const privateCfg = '/043/005/0015@\r\n' +
  [1, 2, 3, 4, 5].map((n) => `Secret question ${n}?\r\nYes ${n}\r\nNo ${n}\r\n@\r\n`).join('');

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
    const pathname = new URL(request.url, 'http://x').pathname;
    const body = pages[pathname];
    const headers = { 'Content-Type': 'text/html; charset=utf-8' };
    // The spy lets in nothing from elsewhere: the panel is the extension's, and shows all the same.
    if (pathname === '/spy.html') headers['Content-Security-Policy'] = "default-src 'none'";
    response.writeHead(body ? 200 : 404, headers);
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

// What the content script keeps of its marking, in its own world, where the
// page does not see it: { marks, waited, own } once it placed marks, else
// null. Reached through the DevTools protocol, in the world the browser names
// after the extension.
async function marking(page) {
  if (!page.world) {
    const session = await page.createCDPSession();
    page.world = { session, context: null };
    session.on('Runtime.executionContextsCleared', () => { page.world.context = null; });
    session.on('Runtime.executionContextCreated', ({ context }) => {
      if (context.auxData?.type === 'isolated' && context.name === 'Polldeck') {
        page.world.context = context.id;
      }
    });
    await session.send('Runtime.enable');
  }
  const { session, context } = page.world;
  if (!context) return null;
  try {
    const { result } = await session.send('Runtime.evaluate', {
      contextId: context, returnByValue: true, expression: 'globalThis.polldeckMarked ?? null' });
    return result.value;
  } catch {
    return null;  // the page was going while it was asked
  }
}

// Waits until the page's marks are in place, and what the content script
// keeps of them satisfies done.
async function marked(page, done = () => true, timeout = 10000) {
  for (const until = Date.now() + timeout; Date.now() < until;) {
    const state = await marking(page);
    if (state && done(state)) return state;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the marks were not placed');
}

async function open(pathname, viewport = { width: 1000, height: 800 }) {
  const page = await browser.newPage();
  collectProblems(page);
  await page.setViewport(viewport);
  await page.goto(origin + pathname);
  await marked(page);
  return page;
}

const marksOf = (page) => page.$$eval('[data-polldeck]', (marks) =>
  marks.map((m) => [m.getAttribute('data-polldeck'), m.textContent]));

// The panel is a frame of the extension's own page, out of the page's reach:
// open while its host stands in the page, what it shows read in the frame.
async function panel(page) {
  const open = await page.evaluate(() => document.querySelector('polldeck-panel') !== null);
  const frame = page.frames().find((f) => f.url().startsWith('chrome-extension://'));
  if (!open || !frame) return { hidden: true };
  try {
    return await frame.evaluate(() => {
      const p = document.querySelector('.panel');
      return { hidden: false, text: p.innerText,
               elements: [p, ...p.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()),
               pairs: [...p.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]),
               notes: [...p.querySelectorAll('.note')].map((n) => n.textContent) };
    });
  } catch {
    return { hidden: false, text: '' };  // the frame was loading
  }
}

// The open panel once it shows what was asked for (matching saying).
async function panelShown(page, saying = /\S/) {
  let state;
  for (let i = 0; i < 100; ++i) {
    state = await panel(page);
    if (!state.hidden && saying.test(state.text)) return state;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`the panel did not open saying ${saying}: ${JSON.stringify(state)}`);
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
    await marked(page, ({ marks }) => marks === 2);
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
    const state = await panelShown(page, /Polldeck profile/);
    assert.deepEqual(state.pairs, nativePairs(own));
    assert.match(state.text, /Polldeck profile \(PD001\.cfg\)/);
    assert.match(state.text, /The writer's datastring: \.\.\. PD001:CADADBDAACKCBBBB/);
    await page.mouse.move(5, 5);
    assert.equal((await panel(page)).hidden, true);
    await page.hover('#ann [data-polldeck="quote"]');
    await panelShown(page, /Quoted datastring/);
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
    const state = await panelShown(page, /AAAA/);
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
      await panelShown(page, /Polldeck profile/);
      await page.screenshot({ path: path.join(screenshotDir, `extension-panel-${name}.png`) });
      await page.close();
    }
    console.log(`# Screenshots in ${screenshotDir}`);
  });
});

// The options page, after the questionnaire file at file was added there.
async function optionsWith(file) {
  const options = await browser.newPage();
  await options.goto(`chrome-extension://${extensionId}/options.html`);
  await options.waitForSelector('body[data-ready="yes"]');
  const input = await options.$('#files');
  await input.uploadFile(file);
  await options.waitForFunction(() => document.getElementById('status').textContent !== '',
                                { polling: 50 });
  return options;
}

async function builtInOnly(options) {
  await options.bringToFront();
  await options.click('#reset');
  await options.waitForFunction(() => document.getElementById('list').textContent.includes('PD001') &&
                                !document.getElementById('list').textContent.includes('yours'),
                                { polling: 50 });
}

describe('Questionnaires of the user', () => {
  it('reads with a hostile questionnaire added in the options page, its texts as text', async () => {
    const dir = workFolder({ 'questionnaires/PD042.cfg': hostileCfg, 'PD042.cfg': hostileCfg });
    const options = await optionsWith(path.join(dir, 'PD042.cfg'));
    assert.equal(await options.$eval('#status', (e) => e.textContent), 'PD042.cfg added');
    assert.match(await options.$eval('#list', (e) => e.textContent), /PD042\.cfg: yours, 2 questions/);

    const page = await open('/hostile.html');
    assert.deepEqual(await marksOf(page), [['earlier', '... PD042:AB'], ['own', '... PD077:AB']]);
    await page.hover('[data-polldeck="earlier"]');
    const state = await panelShown(page, /PD042/);
    const expected = nativePairs('... PD042:AB', { 'questionnaires/PD042.cfg': hostileCfg })
      .map((pair) => pair.map((t) => t.replace(/\x1b/g, '\u241b')));
    assert.deepEqual(state.pairs, expected);
    assert.match(state.pairs[0][0], /^<img src=x onerror="window.pwned=3">Question␛\[31m\?$/);
    assert.deepEqual([...new Set(state.elements)].sort(), ['dd', 'div', 'dl', 'dt', 'p']);
    // A questionnaire that is not there: the core's words.
    await page.hover('[data-polldeck="own"]');
    assert.match((await panelShown(page, /PD077/)).text, /questionnaires\/PD077\.cfg/);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.equal(await page.$$eval('img, script', (e) => e.length), 0);
    assert.deepEqual(page.problems, []);

    await builtInOnly(options);
    await page.bringToFront();
    await page.reload();
    await marked(page);
    await page.hover('[data-polldeck="earlier"]');
    assert.match((await panelShown(page, /PD042\.cfg/)).text, /questionnaires\/PD042\.cfg/);
    await options.close();
    await page.close();
  });
});

describe('A hostile page', () => {
  let options;
  before(async () => {
    options = await optionsWith(path.join(workFolder({ 'PD043.cfg': privateCfg }), 'PD043.cfg'));
    assert.equal(await options.$eval('#status', (e) => e.textContent), 'PD043.cfg added');
  });
  after(async () => {
    await builtInOnly(options);
    await options.close();
  });

  // Whether the page finds text anywhere in what it shows, as window.find
  // searches it, closed shadow roots included.
  const finds = (page, text) => page.evaluate((t) => {
    getSelection().removeAllRanges();
    return window.find(t);
  }, text);

  // The panel open beside the mark at selector as the page can tell it,
  // asking the browser what lies at each point of the window: its width and
  // height in pixels.
  const panelBox = (page, selector) => page.evaluate((s) => {
    const over = (x, y) => document.elementFromPoint(x, y)?.localName === 'polldeck-panel';
    const x = document.querySelector(s).getBoundingClientRect().left + 20;
    const rows = [];
    for (let y = 0; y < innerHeight; ++y) if (over(x, y)) rows.push(y);
    const columns = [];
    for (let at = 0; at < innerWidth; ++at) if (over(at, rows[0] + 5)) columns.push(at);
    return [columns.length, rows.length];
  }, selector);

  it('opens nothing for events the page makes up', async () => {
    const page = await open('/spy.html');
    await page.evaluate(() => {
      for (const mark of document.querySelectorAll('[data-polldeck], [tabindex]')) {
        mark.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
        mark.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
        mark.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      }
    });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal((await panel(page)).hidden, true);
    assert.equal(await finds(page, 'Secret question'), false);
    await page.close();
  });

  it('takes a mark the page made for none of its own', async () => {
    const page = await open('/spy.html');
    await page.hover('#fake');
    const state = await panelShown(page, /datastring:/);
    assert.doesNotMatch(state.text, /The writer's datastring/);
    assert.match(state.text, /Quoted datastring: \.\.\. PD043:AAAAA/);
    await page.close();
  });

  it('keeps what the panel says out of the page\'s reach', async () => {
    const page = await open('/spy.html');
    await page.hover('#private');
    const state = await panelShown(page, /Polldeck profile/);
    assert.deepEqual(state.pairs[0], ['Secret question 1?', 'No 1']);
    assert.equal(await finds(page, 'Secret question'), false);
    assert.equal(await finds(page, 'No 1'), false);
    await page.close();
  });

  it('shows a panel of one size, whether the questionnaire is there or not', async () => {
    const page = await open('/spy.html');
    await page.hover('#private');
    await panelShown(page, /Polldeck profile/);
    const there = await panelBox(page, '#private');
    await page.hover('[data-polldeck="own"]');
    await panelShown(page, /PD077/);
    const missing = await panelBox(page, '[data-polldeck="own"]');
    assert.ok(there[1] > 0, 'the page sees the panel standing');
    assert.deepEqual(missing, there);
    await page.close();
  });

  it('leaves no sign of itself on a page beyond its marks', async () => {
    const page = await open('/spy.html');
    assert.deepEqual(await page.evaluate(() => [document.documentElement.getAttributeNames(),
                                                document.body.getAttributeNames()]), [['lang'], []]);
    await page.close();
    // Nor can a page load the panel's page by the extension's address to
    // tell that it is there: only the content script frames it.
    const thread = await open('/thread.html');
    const address = `chrome-extension://${extensionId}/panel.html`;
    assert.equal(await thread.evaluate((url) => fetch(url).then(() => 'read', () => 'refused'), address),
                 'refused');
    await thread.evaluate((url) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.onload = resolve;
      frame.src = url;
      document.body.append(frame);
    }), address);
    assert.deepEqual(thread.frames().map((f) => f.url().split(':')[0]), ['http', 'chrome-error']);
    await thread.close();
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
      if (run) await page.reload();
      const { marks, waited, own: itsOwn } = await marked(page, () => true, 20000);
      assert.equal(marks, 10000);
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
