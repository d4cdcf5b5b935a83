// The browser extension as a face of tests/faces/run: the message's text on
// a web page served from 127.0.0.1, as a site shows it (plain text as text,
// mail as a mail reader's page shows it: its HTML, or its plain text), the
// questionnaire folder's files added on the options page, the pointer on the
// mark of the datastring READ reads, and the panel's profile printed as its questions and
// answers (run compares them with READ's report: NAME:pairs=COMMAND).
// Only texts a web page shows are a face's kinds here.
//   node extension.mjs read FOLDER MESSAGE STYLE
// POLLDECK_BROWSER is what browser.mjs prints: the DevTools address of its
// Chromium and the extension's id; POLLDECK_NPM the npm package, whose rule
// tells mail from other text.
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { filesOf, main, NotAFace, puppeteer, questionnaireFiles, web } from './webface.mjs';

const [address, extension] = (process.env.POLLDECK_BROWSER || '').split(' ');
if (!extension || !process.env.POLLDECK_NPM) throw new Error('POLLDECK_BROWSER and POLLDECK_NPM are needed');
const { load } = await import(pathToFileURL(path.join(process.env.POLLDECK_NPM, 'polldeck.js')).href);
const { default: PostalMime } =
  await import(pathToFileURL(path.join(web, 'node_modules', 'postal-mime', 'dist', 'esm', 'postal-mime.js')).href);

const notShown = 'the extension reads what a web page shows: plain text, and mail as a mail reader shows it';
const escaped = (text) => text.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

// The page a site would make of the message's bytes, or why there is none.
async function pageOf(bytes) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new NotAFace(notShown);
  }
  if (/[\u0000-\u0008\u000b\u000c\u000e-\u001f]/.test(text)) throw new NotAFace(notShown);
  const core = await load();
  if (!core.looksLikeMail(bytes)) return `<pre>${escaped(text)}</pre>`;
  if (core.mailboxMessages(bytes).length) throw new NotAFace(`${notShown}; a mailbox is many messages`);
  const mail = await new PostalMime().parse(bytes);
  return mail.html ?? `<pre>${escaped(mail.text ?? '')}</pre>`;
}

const browser = await puppeteer.connect({ browserWSEndpoint: address, protocolTimeout: 60000 });
let server = null;

// The panel beside the mark once it shows a profile or the core's words.
async function panel(tab) {
  for (let i = 0; i < 600; ++i) {
    const frame = tab.frames().find((f) => f.url().startsWith('chrome-extension://'));
    const state = frame && await frame.evaluate(() => {
      const p = document.querySelector('.panel');
      if (!p || !p.textContent.trim()) return null;
      return { pairs: [...p.querySelectorAll('dt')].map((dt) => `${dt.textContent}\n${dt.nextElementSibling.textContent}`),
               notes: [...p.querySelectorAll('.note')].map((n) => n.textContent),
               profile: p.querySelector('dl') !== null };
    }).catch(() => null);
    if (state) return state;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the panel did not open');
}

main({
  async run(mode, folder, style, messages) {
    if (mode !== 'read') throw new NotAFace('the extension reads datastrings on a page; it does not poll');
    if (filesOf(messages[0]).length !== 1) throw new NotAFace(notShown);
    const html = await pageOf(filesOf(messages[0])[0].bytes);
    server = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(`<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Message</title></head>` +
                   `<body><article class="post">${html}</article></body></html>`);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

    const options = await browser.newPage();
    await options.goto(`chrome-extension://${extension}/options.html`);
    await options.waitForSelector('body[data-ready="yes"]', { timeout: 60000 });
    const cfgs = questionnaireFiles(folder).map(({ name }) => path.join(folder, name));
    if (cfgs.length) {
      await (await options.$('#files')).uploadFile(...cfgs);
      await options.waitForFunction(() => document.getElementById('status').textContent !== '',
                                    { polling: 50, timeout: 60000 });
    }
    await options.close();

    const tab = await browser.newPage();
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    // READ reads the message's last datastring, quoted or not: its mark.
    await tab.waitForSelector('[data-polldeck]', { timeout: 60000 })
      .catch(() => { throw new Error('the extension marked no datastring'); });
    const marks = await tab.$$('[data-polldeck]');
    await marks[marks.length - 1].hover();
    const shown = await panel(tab);
    await tab.close();
    if (!shown.profile) return { kind: 'short', text: `${shown.notes.join('\n').trim()}\n` };
    return { kind: 'profile', text: `${[...shown.pairs, ...shown.notes].join('\n\n')}\n` };
  },
  async close() {
    server?.close();
    await browser.disconnect();
  },
});
