// The page as a face of tests/faces/run, driven in Chromium as a user drives
// it: the questionnaire folder's files given to its questionnaire input, the
// message file (a poll's files) to Read's (Poll's) file input, the style
// chosen, and the file its download button saves read back (CR LF, as the
// program writes it), or the words it shows for a failure.
//   node page.mjs read FOLDER MESSAGE STYLE | poll FOLDER STYLE MESSAGE...
// POLLDECK_PAGE names the built page (build-web/page/polldeck.html),
// POLLDECK_BROWSER what browser.mjs prints (its Chromium's DevTools address).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { filesOf, main, puppeteer, questionnaireFiles } from './webface.mjs';

const page = process.env.POLLDECK_PAGE;
const address = (process.env.POLLDECK_BROWSER || '').split(' ')[0];
if (!page || !address) throw new Error('POLLDECK_PAGE and POLLDECK_BROWSER name the page and the browser');

const browser = await puppeteer.connect({ browserWSEndpoint: address, protocolTimeout: 60000 });
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'polldeck-faces-page-'));
const context = await browser.createBrowserContext({
  downloadBehavior: { policy: 'allow', downloadPath: downloads } });

// The file a click on the button saves, once it is there whole.
async function saved(tab, button, name) {
  await tab.click(button);
  const file = path.join(downloads, name);
  for (let i = 0; i < 600 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
  return fs.readFileSync(file);
}

// What the page shows in element once it has run on what it was given.
async function shown(tab, selector, done) {
  await tab.waitForFunction(done, { polling: 50, timeout: 60000 }, selector);
  return tab.$eval(selector, (e) => ({ kind: e.dataset.kind, text: e.textContent }));
}

main({
  folderless: "the page's Read takes a message file, not a folder: open a file of it",
  async run(mode, folder, style, messages) {
    const tab = await context.newPage();
    const problems = [];
    tab.on('pageerror', (e) => problems.push(e.message));
    await tab.goto(`file://${path.resolve(page)}`);
    await tab.waitForSelector('body[data-ready="yes"]', { timeout: 60000 });
    const cfgs = questionnaireFiles(folder).map(({ name }) => path.join(folder, name));
    if (cfgs.length) {
      await (await tab.$('#cfg-files')).uploadFile(...cfgs);
      await tab.waitForFunction(() => document.getElementById('cfg-status').textContent !== '',
                                { polling: 50 });
    }
    const part = mode === 'read' ? 'read' : 'poll';
    await tab.click(`#tab-${part}`);
    await tab.click(`#${part}-style input[value="${style}"]`);
    let result;
    if (mode === 'read') {
      await (await tab.$('#read-file')).uploadFile(...filesOf(messages[0]).map((f) => f.path));
      result = await shown(tab, '#read-report', (s) => {
        const e = document.querySelector(s);
        return e.dataset.source !== '' && e.dataset.kind && e.dataset.kind !== 'empty';
      });
      if (['profile', 'short', 'tampered'].includes(result.kind)) {
        result.text = await saved(tab, '#read-download', 'profile.txt');
      }
    } else {
      // A folder is opened as one, through the folder input.
      for (const message of messages) {
        const folder = fs.statSync(message).isDirectory();
        await (await tab.$(folder ? '#poll-folder' : '#poll-files'))
          .uploadFile(...(folder ? [message] : filesOf(message).map((f) => f.path)));
      }
      result = await shown(tab, '#poll-status', (s) => document.querySelector(s).dataset.kind);
      if (result.kind === 'results') {
        const extension = { HTML: 'html', CSV: 'csv' }[style] || 'txt';
        result.text = await saved(tab, '#poll-download', `results.${extension}`);
      }
    }
    if (problems.length) throw new Error(`the page failed: ${problems.join('; ')}`);
    return result;
  },
  async close() {
    await context.close().catch(() => {});
    await browser.disconnect();
    fs.rmSync(downloads, { recursive: true, force: true });
  },
});
