// What the page's tests share: a headless Chromium, the page in it, its
// downloads, and the native program run on the same input in a folder of its
// own.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = process.env.POLLDECK_PAGE_DIR || path.join(repo, 'build-web', 'page');
export const nativeProgram = process.env.POLLDECK_NATIVE || path.join(repo, 'build', 'polldeck');
export const screenshotDir =
  process.env.POLLDECK_SCREENSHOTS || path.join(repo, 'build-web', 'screenshots');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

for (const [what, file] of [['the page', path.join(pageDir, 'polldeck.html')],
                            ['the native program', nativeProgram], ['Chromium', chromium]]) {
  if (!fs.existsSync(file)) {
    throw new Error(`${what} is missing: ${file} (build it with cmake --workflow --preset web, ` +
                    'cmake --workflow --preset test, or apt-get install chromium)');
  }
}

export function scratch(prefix = 'polldeck-web-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export async function launch() {
  const profile = scratch('polldeck-chromium-');
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium's sandbox does not start as root, as in a CI container.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Collects the failures of page's scripts and any dialog (which is dismissed)
// in page.problems, which a test expects to stay empty.
export function collectProblems(page) {
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('dialog', async (d) => {
    page.problems.push(`dialog: ${d.message()}`);
    await d.dismiss();
  });
}

// The page in a fresh tab, ready; failures of its scripts, errors on its
// console and any dialog are collected in page.problems.
export async function openPage(browser, url = 'file://' + path.join(pageDir, 'polldeck.html'),
                               viewport = { width: 1000, height: 900 }) {
  const page = await browser.newPage();
  collectProblems(page);
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push(`console: ${m.text()}`);
  });
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 10000 });
  const session = await browser.target().createCDPSession();
  page.downloads = scratch('polldeck-downloads-');
  await session.send('Browser.setDownloadBehavior',
                     { behavior: 'allowAndName', downloadPath: page.downloads, eventsEnabled: true });
  page.browserSession = session;
  return page;
}

// Clicks what starts a download (or runs start) and returns the downloaded
// file's bytes.
// Headless Chromium holds back a tab's eleventh download, so a test opens a
// fresh page before it gets there.
export async function download(page, selector, start = () => page.click(selector)) {
  page.downloadCount = (page.downloadCount || 0) + 1;
  if (page.downloadCount > 10) throw new Error('a tab downloads ten files at most: open a fresh page');
  const done = new Promise((resolve, reject) => {
    const listener = (event) => {
      if (event.state === 'completed') {
        page.browserSession.off('Browser.downloadProgress', listener);
        resolve(event.guid);
      } else if (event.state === 'canceled') {
        reject(new Error(`download from ${selector} canceled`));
      }
    };
    page.browserSession.on('Browser.downloadProgress', listener);
  });
  await start();
  const guid = await done;
  return fs.readFileSync(path.join(page.downloads, guid));
}

// A folder with the shipped questionnaires in questionnaires/, as the page
// names its own, and more files.
export function workFolder(files = {}) {
  const dir = scratch();
  fs.mkdirSync(path.join(dir, 'questionnaires'));
  for (const name of fs.readdirSync(path.join(repo, 'questionnaires'))) {
    fs.copyFileSync(path.join(repo, 'questionnaires', name), path.join(dir, 'questionnaires', name));
  }
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  return dir;
}

// Runs the native program in dir; its output file's bytes when it wrote one.
// The output file is removed first, unless it is kept as the program's input.
export function native(dir, args, { input = '', output, keep = false } = {}) {
  if (output && !keep) fs.rmSync(path.join(dir, output), { force: true });
  const run = spawnSync(nativeProgram, args, { cwd: dir, input });
  const file = output && fs.existsSync(path.join(dir, output))
    ? fs.readFileSync(path.join(dir, output)) : null;
  return { status: run.status, out: run.stdout.toString('latin1'), err: run.stderr.toString(), file };
}

// Text as the page shows it: LF line ends, control characters as symbols.
export function shownText(bytes) {
  return Buffer.from(bytes).toString('utf8').replace(/\r\n/g, '\n')
    .replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
      String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0)));
}

export async function uploadTo(page, selector, ...files) {
  const input = await page.$(selector);
  await input.uploadFile(...files);
}

export async function screenshot(page, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, `${name}.png`), fullPage: true });
}

// The page folder over HTTP, as a static web host serves it.
export function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                  '.svg': 'image/svg+xml', '.png': 'image/png' };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    const file = path.join(dir, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'text/plain' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}
