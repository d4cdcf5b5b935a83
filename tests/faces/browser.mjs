// One headless Chromium for the web faces of the table, with the extension
// loaded: prints its DevTools address and the extension's id once it is up
// (POLLDECK_BROWSER for the faces' scripts), then lives until it is
// ended (SIGTERM), so that each cell opens a tab and not a browser.
//   node browser.mjs EXTENSION-FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { puppeteer } from './webface.mjs';

const extension = process.argv[2];
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'polldeck-faces-chromium-'));
const args = [`--disable-extensions-except=${extension}`, `--load-extension=${extension}`,
              '--no-first-run', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', `--user-data-dir=${profile}`];
// Chromium's sandbox does not start as root, as in a CI container.
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         headless: true, args, protocolTimeout: 60000 });
const end = async () => {
  await browser.close().catch(() => {});
  fs.rmSync(profile, { recursive: true, force: true });
  process.exit(0);
};
process.on('SIGTERM', end);
process.on('SIGINT', end);
const worker = await browser.waitForTarget(
  (t) => t.type() === 'service_worker' && t.url().endsWith('/worker.js'), { timeout: 60000 });
process.stdout.write(`${browser.wsEndpoint()} ${new URL(worker.url()).host}\n`);
