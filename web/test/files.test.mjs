// Message files in the page against the native program: message bases made
// by FidoNet's own tools and files packed by gzip, bzip2, xz and zstd
// (web/test/make-files.sh) give the page's Read and Poll what build/polldeck
// gives for the same files, and a zip archive, which the page has no reader
// for, is refused by name.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, native, openPage, repo, scratch, shownText, uploadTo, workFolder } from './support.mjs';

let browser;
let made;
before(async () => {
  browser = await launch();
  made = scratch('polldeck-files-');
  const run = spawnSync(path.join(repo, 'web', 'test', 'make-files.sh'), [made], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
});
after(async () => {
  await browser?.close();
});

const packings = ['gz', 'bz2', 'xz', 'zst'];
const jam = ['msg/POLLS.jhr', 'msg/POLLS.jdt', 'msg/POLLS.jdx'];

// Each case's files, given together, as the page and the program get them:
// side by side under their own names.
const polls = [
  { what: 'a JAM base with its companions', files: jam },
  { what: 'a JAM base, its header file last', files: [...jam].reverse() },
  { what: 'stored messages', files: ['msg/CHAT/2.msg', 'msg/CHAT/3.msg', 'msg/CHAT/4.msg'] },
  { what: 'FidoNet packets', files: ['01', '02', '03', '04', '05', '06', '07', '08'].map((n) => `packets/${n}.pkt`) },
  ...packings.map((p) => ({ what: `a mailbox packed as .${p}`, files: [`packed/mailbox.mbox.${p}`] })),
  ...packings.map((p) => ({ what: `plain text packed as .${p}`, files: [`packed/echo-area.txt.${p}`] })),
  { what: 'a packet packed with gzip beside a JAM base', files: ['packed/02.pkt.gz', ...jam] },
  { what: 'a JAM base whose text file is cut short', files: ['cut/POLLS.jhr', 'cut/POLLS.jdt', 'cut/POLLS.jdx'] },
  { what: 'a gzip file cut short', files: ['packed/cut.mbox.gz'] },
];

// The case's files in a folder beside the questionnaires; their names there.
function caseFolder(files) {
  const named = Object.fromEntries(files.map((f) => [path.basename(f), fs.readFileSync(path.join(made, f))]));
  return { dir: workFolder(named), names: Object.keys(named) };
}

async function pollInPage(page, dir, names) {
  await page.click('#poll-forget');
  await uploadTo(page, '#poll-files', ...names.map((n) => path.join(dir, n)));
  await page.waitForFunction((count) => document.querySelectorAll('#poll-list li').length === count,
                             {}, names.length);
  return page.evaluate(() => ({
    kind: document.getElementById('poll-status').dataset.kind,
    status: document.getElementById('poll-status').textContent,
    html: document.getElementById('poll-results').srcdoc,
  }));
}

async function readInPage(page, dir, names) {
  // Typing forgets the file read before, whose name may be the same.
  await page.$eval('#read-message', (e) => {
    e.value = ' ';
    e.dispatchEvent(new Event('input'));
  });
  await uploadTo(page, '#read-file', ...names.map((n) => path.join(dir, n)));
  await page.waitForFunction((n) => document.getElementById('read-report').dataset.source === n,
                             {}, names[0]);
  return page.$eval('#read-report', (e) => ({ kind: e.dataset.kind, text: e.textContent }));
}

describe('Message files', () => {
  it('polls bases and compressed files as the native program does', async () => {
    const page = await openPage(browser);
    await page.click('#tab-poll');
    for (const { what, files } of polls) {
      const { dir, names } = caseFolder(files);
      const expected = native(dir, ['POLL', 'questionnaires/', 'results.html', 'HTML', ...names],
                              { output: 'results.html' });
      const shown = await pollInPage(page, dir, names);
      if (expected.status === 0) {
        assert.equal(shown.kind, 'results', `${what}: ${shown.status}`);
        assert.equal(shown.html, expected.file.toString().replace(/\r\n/g, '\n'), what);
        // What the program says on its console stands under the count.
        const said = expected.err.trimEnd();
        assert.equal(shown.status.split('\n').slice(1).join('\n'), said, what);
      } else {
        assert.equal(shown.kind, 'unreadable', what);
        assert.equal(shown.status, expected.err, what);
      }
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('reads bases and compressed files as the native program does', async () => {
    const page = await openPage(browser);
    const reads = [
      jam, ['msg/POLLS.jdx', 'msg/POLLS.jhr', 'msg/POLLS.jdt'], ['packets/08.pkt'], ['msg/CHAT/4.msg'],
      ...packings.map((p) => [`packed/mailbox.mbox.${p}`]), ['packed/echo-area.txt.xz'],
      ['packed/02.pkt.gz'], ['packed/cut.mbox.gz'],
    ];
    for (const files of reads) {
      const { dir, names } = caseFolder(files);
      const expected = native(dir, ['READ', 'questionnaires/', names[0], 'report.txt', 'NOANSI'],
                              { output: 'report.txt' });
      const shown = await readInPage(page, dir, names);
      assert.equal(shown.text, shownText(expected.file), files.join(' '));
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('refuses to edit a compressed file, as the program refuses it', async () => {
    const page = await openPage(browser);
    await page.click('#tab-edit');
    const { dir, names } = caseFolder(['packed/echo-area.txt.gz']);
    await uploadTo(page, '#edit-file', path.join(dir, names[0]));
    await page.waitForFunction(() => /compressed/.test(document.getElementById('edit-status').textContent));
    const status = await page.$eval('#edit-status', (e) => e.textContent);
    assert.equal(status, '"message" is compressed with gzip; EDIT can\'t rewrite a compressed file ' +
                 'in place. Unpack it first (gzip -d), then edit it.\n');
    assert.equal(await page.$$eval('#edit-form fieldset', (f) => f.length), 0);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('refuses a zip archive by name, in Read and in Poll', async () => {
    const page = await openPage(browser);
    const { dir, names } = caseFolder(['MYBBS.QWK']);
    const refusal = 'Can\'t read "MYBBS.QWK": this Polldeck reads no zip archives.\n';
    const read = await readInPage(page, dir, names);
    assert.deepEqual(read, { kind: 'unsupported', text: refusal });
    await page.click('#tab-poll');
    const poll = await pollInPage(page, dir, names);
    assert.deepEqual([poll.kind, poll.status], ['unsupported', refusal]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
