// Mail in the page against the native program: the mail fixtures of the
// program's tests and a few hundred mails written by Python's email package
// in every shape (web/test/make-mails.py) give the same READ report and the
// same POLL results in the page as from build/polldeck.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, native, openPage, repo, scratch, shownText, uploadTo, workFolder } from './support.mjs';

const count = Number(process.env.POLLDECK_MAILS || 300);

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The fixtures and the generated mails, copied into one folder beside the
// questionnaires.
function mails() {
  const dir = workFolder();
  const fixtures = path.join(repo, 'tests', 'mail');
  const names = [];
  for (const name of fs.readdirSync(fixtures).sort()) {
    fs.copyFileSync(path.join(fixtures, name), path.join(dir, name));
    names.push(name);
  }
  const generated = scratch('polldeck-mails-');
  const made = spawnSync('python3', [path.join(repo, 'web', 'test', 'make-mails.py'), generated,
                                     String(count)], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  console.log(`# Generated mails: ${made.stdout.trim()}`);
  for (const name of fs.readdirSync(generated).sort()) {
    fs.copyFileSync(path.join(generated, name), path.join(dir, name));
    names.push(name);
  }
  return { dir, names };
}

async function readInPage(page, file) {
  await uploadTo(page, '#read-file', file);
  const name = path.basename(file);
  await page.waitForFunction((n) => document.getElementById('read-report').dataset.source === n,
                             {}, name);
  return page.$eval('#read-report', (e) => ({ kind: e.dataset.kind, mail: e.dataset.mail,
                                              text: e.textContent }));
}

async function pollInPage(page, file) {
  await page.click('#poll-forget');
  await uploadTo(page, '#poll-files', file);
  const name = path.basename(file);
  await page.waitForFunction((n) => {
    const first = document.querySelector('#poll-list li');
    return first && first.textContent.startsWith(`${n} (`);
  }, {}, name);
  return page.evaluate(() => ({
    kind: document.getElementById('poll-status').dataset.kind,
    status: document.getElementById('poll-status').textContent,
    html: document.getElementById('poll-results').srcdoc,
  }));
}

describe('Mail', () => {
  it('reads and polls every mail as the native program does', async () => {
    const { dir, names } = mails();
    const page = await openPage(browser);
    const differ = [];
    let asMail = 0;
    for (const name of names) {
      const file = path.join(dir, name);
      const read = native(dir, ['READ', 'questionnaires/', name, 'report.txt', 'NOANSI'],
                          { output: 'report.txt' });
      const shown = await readInPage(page, file);
      if (shown.mail === 'yes') ++asMail;
      const expected = read.file ? shownText(read.file) : read.err;
      if (shown.text !== expected) differ.push(`READ ${name}: ${shown.kind}`);
    }
    await page.click('#tab-poll');
    for (const name of names) {
      const file = path.join(dir, name);
      const poll = native(dir, ['POLL', 'questionnaires/', 'results.html', 'HTML', name],
                          { output: 'results.html' });
      const shown = await pollInPage(page, file);
      const same = poll.status === 0
        ? shown.kind === 'results' && shown.html === poll.file.toString().replace(/\r\n/g, '\n')
        : shown.kind !== 'results';
      if (!same) differ.push(`POLL ${name}: ${shown.kind} ${shown.status}`);
    }
    const differing = new Set(differ.map((d) => d.split(' ')[1].replace(/:$/, '')));
    console.log(`# Mail in the page against the native program: ${names.length} files ` +
                `(${asMail} read as mail), READ and POLL the same for ` +
                `${names.length - differing.size} of them`);
    assert.deepEqual(differ, []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('reads mail pasted into the box as the program reads the same text', async () => {
    // The box holds text with LF line ends, as the program's input here.
    const mail = fs.readFileSync(path.join(repo, 'tests', 'mail', 'base64.eml'), 'latin1')
      .replace(/\r\n/g, '\n');
    const dir = workFolder({ 'pasted.eml': mail });
    const page = await openPage(browser);
    await page.$eval('#read-message', (e, v) => {
      e.value = v;
      e.dispatchEvent(new Event('input', { bubbles: true }));
    }, mail);
    await page.waitForFunction(() => document.getElementById('read-report').dataset.mail === 'yes');
    const expected = native(dir, ['READ', 'questionnaires/', 'pasted.eml', 'report.txt', 'NOANSI'],
                            { output: 'report.txt' });
    // Its signature's datastring is a short one, which only the decoded text shows.
    assert.equal(await page.$eval('#read-report', (e) => e.dataset.kind), 'short');
    assert.equal(await page.$eval('#read-report', (e) => e.textContent), shownText(expected.file));
    assert.match(await page.$eval('#read-mail', (e) => e.textContent), /^Read as mail: 1 message/);
    await page.close();
  });
});
