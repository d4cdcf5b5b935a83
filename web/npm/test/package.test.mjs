// The packed npm package, installed from its tarball into a project of its
// own, against the native program: for the same input, the same files.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';

import * as polldeck from 'polldeck';

const repo = process.env.POLLDECK_REPO;
const program = process.env.POLLDECK_NATIVE;
const example = (name) => fs.readFileSync(path.join(repo, 'examples', name));
const ageSmoke = '/002/002/0006@\r\nWhat is your age?\r\nUnder 20\r\n20 or over\r\n@\r\n' +
                 'Do you smoke?\r\nYes\r\nNo\r\n@\r\n';

// A folder with the shipped questionnaires in questionnaires/, as the core
// names its own, and the files given.
function folder(files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'polldeck-npm-'));
  fs.cpSync(path.join(repo, 'questionnaires'), path.join(dir, 'questionnaires'), { recursive: true });
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  return dir;
}

function native(dir, args, { input = '', output, keep = false } = {}) {
  if (output && !keep) fs.rmSync(path.join(dir, output), { force: true });
  const run = spawnSync(program, args, { cwd: dir, input });
  const file = output && fs.existsSync(path.join(dir, output))
    ? new Uint8Array(fs.readFileSync(path.join(dir, output))) : null;
  return { status: run.status, err: run.stderr.toString(), file };
}

// Mail of our own as a mail program writes it: what plain text shows of each
// is not what a mail reader shows.
const header = (type, encoding = '7bit', from = 'Hanna <hanna@lantern.example>',
                date = 'Mon, 13 Mar 2023 08:00:00 +0000') =>
  `From: ${from}\r\nTo: list@lantern.example\r\nSubject: my string\r\nDate: ${date}\r\n` +
  `MIME-Version: 1.0\r\nContent-Type: ${type}\r\nContent-Transfer-Encoding: ${encoding}\r\n\r\n`;
const base64 = (text) => Buffer.from(text).toString('base64').replace(/.{76}/g, '$&\r\n');
const mails = {
  'soft-break.eml': header('text/plain; charset=utf-8', 'quoted-printable') +
    'Hello all,\r\n... PD001:CADADBDAAC=\r\nKCBBBB\r\n',
  'base64.eml': header('text/plain; charset=utf-8', 'base64') +
    base64('Hello all,\n... PD001:CADADBDAACKCBBBA\nHanna\n') + '\r\n',
  'html-only.eml': header('text/html; charset=utf-8', 'base64') +
    base64('<html><body><p>Hello all,</p><p>... PD001:CADADBDAACKCBBBB</p></body></html>') + '\r\n',
  'alternative.eml': header('multipart/alternative; boundary="b1"') +
    '--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello all,\r\n... PD001:CADADBDAACKCBBBB\r\n' +
    '--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n' +
    '<p>Hello all,</p><p>... PD001:CADADBDA=\r\nACKCBBBB</p>\r\n--b1--\r\n',
};
// A mailbox with two messages of Hanna's, the later one counting, and Tom's.
const mailbox = [
  ['Mon, 13 Mar 2023 08:00:00 +0000', 'Hanna <hanna@lantern.example>', '... PD001:AAAAAAAAAAAAAAAA'],
  ['Mon, 13 Mar 2023 09:00:00 +0000', 'Tom <tom@harbour.example>', '... PD001:CADADBDAACKCBBBB'],
  ['Tue, 14 Mar 2023 08:00:00 +0000', 'Hanna <hanna@lantern.example>', '... PD001:BBBBBBBBBBBBBBBB'],
].map(([date, from, vote]) => `From someone@example Mon Mar 13 08:00:00 2023\n` +
  header('text/plain', 'quoted-printable', from, date).replace(/\r\n/g, '\n') +
  `${vote.slice(0, 14)}=\n${vote.slice(14)}\n\n`).join('');

// The shipped examples and mail; the core reads mail as the program's mail
// reader shows it.
const messages = {
  'mail.eml': example('mail.eml'),
  ...mails,
  'message.txt': example('message.txt'),
  'old-message.txt': example('old-message.txt'),
  'echo-area.txt': example('echo-area.txt'),
  'short.txt': '... PD001:CADA\n',
  'tampered.txt': '... PD001:CADADBDAACKCBBBZ\n',
  'registered.txt': 'Hi\r\n... PD002:B0AB12\r\n',
  'quoted.txt': '> ... PD001:CADADBDAACKCBBBB\r\nMine:\r\n... PD002:AB\r\n',
  'both-formats.txt': '... PD001:AAAA\r\n... Polldeck1.00:ABCABAA\r\n',
  'ctrl-z.txt': '... Polldeck1.00:ABCABAA\x1a... PD001:AAAA',
  'none.txt': 'Nothing here.\n',
  'missing.txt': '... PD007:AB\n',
};

describe('read', () => {
  it('gives READ\'s report file and its profile for every message, in every style', async () => {
    const dir = folder({ 'questionnaires/PD002.cfg': ageSmoke, ...messages });
    const core = await polldeck.load();
    assert.equal(core.addQuestionnaire('PD002.cfg', ageSmoke).added, true);
    for (const name of Object.keys(messages)) {
      for (const style of ['ANSI', 'MAIL', 'NOANSI']) {
        const what = `${name} ${style}`;
        const expected = native(dir, ['READ', 'questionnaires/', name, 'report.txt', style],
                                { output: 'report.txt' });
        const result = await core.read(fs.readFileSync(path.join(dir, name)), style);
        assert.deepEqual(result.file, expected.file, what);
        assert.equal(result.text, new TextDecoder().decode(expected.file).replace(/\r\n/g, '\n'),
                     what);
        assert.equal(result.profile !== null, ['profile', 'short', 'tampered'].includes(result.kind),
                     what);
      }
    }
  });

  it('gives the profile as data: answers, registration, short and tampered', async () => {
    const core = await polldeck.load();
    core.addQuestionnaire('PD002.cfg', ageSmoke);
    const registered = core.readText(messages['registered.txt']);
    assert.equal(registered.kind, 'profile');
    assert.deepEqual(registered.profile, {
      datastring: '... PD002:B0AB12', number: '002', name: 'PD002.cfg',
      answers: [{ question: 0, answer: 1, questionText: 'What is your age?', answerText: '20 or over' }],
      registered: true, registration: 'AB12', short: false, tampered: false,
    });
    const full = core.readText(example('message.txt')).profile;
    assert.equal(full.answers.length, core.questionnaires().find((q) => q.number === '001').questions.length);
    const short = core.readText(messages['short.txt']);
    assert.deepEqual([short.kind, short.profile.short, short.profile.tampered], ['short', true, false]);
    const tampered = core.readText(messages['tampered.txt']);
    assert.deepEqual([tampered.kind, tampered.profile.short, tampered.profile.tampered],
                     ['tampered', false, true]);
    // The answers it holds up to the one that names none.
    assert.equal(tampered.profile.answers.length, 15);
    for (const name of ['none.txt', 'missing.txt']) {
      const result = core.readText(messages[name]);
      assert.equal(result.profile, null, name);
    }
  });

  it('reads mail as a mail reader shows it, and plain text as it stands', async () => {
    const core = await polldeck.load();
    for (const [name, mail] of Object.entries(mails)) {
      const read = await core.read(mail);
      assert.deepEqual([read.kind, read.messages], ['profile', 1], name);
      assert.match(read.profile.datastring, /^\.\.\. PD001:CADADBDAACKCBB/, name);
      // Read at once, and so found and edited, mail is refused by name, never
      // taken for plain text.
      for (const refused of [core.readText(mail), core.find(mail), core.edit(mail, [1])]) {
        assert.deepEqual([refused.kind, refused.file || null], ['unsupported', null], name);
        assert.match(refused.text, /Internet mail/, name);
      }
    }
    const text = 'From: is not a header here\n... PD001:CADA\n';
    assert.deepEqual(await core.read(text), core.readText(text));
  });
});

describe('make and edit', () => {
  it('gives MAKE\'s file for the answers chosen', async () => {
    const dir = folder();
    const answers = [1, 0, 2, 3, 1, 0, 1, 2, 2, 1, 11, 1, 0, 2, 0, 4];
    const expected = native(dir, ['MAKE', 'questionnaires/PD001.cfg', 'made.txt'],
                            { input: answers.map((n) => `${n}\n`).join(''), output: 'made.txt' });
    const made = await polldeck.make('001', answers);
    assert.deepEqual([made.kind, made.complete, made.datastring],
                     ['made', true, '... PD001:BACDBABCCBLBACAE']);
    assert.deepEqual(made.file, expected.file);
    const partial = await polldeck.make('001', [1, 0, null, 3]);
    assert.deepEqual([partial.complete, partial.datastring], [false, '... PD001:BA']);
    assert.equal((await polldeck.make('042', [])).kind, 'missing');
  });

  it('gives EDIT\'s file for a file MAKE wrote, the registration tail kept', async () => {
    // A file as MAKE and EDIT write it, with a tail put in by hand.
    const made = await polldeck.make('001', [2, 0, 3, 0, 3, 1, 3, 0, 0, 2, 10, 2, 1, 1, 1, 1]);
    const message = new TextDecoder().decode(made.file)
      .replace('... PD001:CADADBDAACKCBBBB', '... PD001:CADADBDAACKCBBB0REG-42');
    const dir = folder({ 'edit.txt': message });
    const found = await polldeck.find(message);
    assert.equal(found.kind, 'found');
    assert.deepEqual(found.choices, [2, 0, 3, 0, 3, 1, 3, 0, 0, 2, 10, 2, 1, 1, 1, -1]);
    const choices = found.choices.slice();
    choices[6] = 2;
    const expected = native(dir, ['EDIT', 'questionnaires/', 'edit.txt'],
                            { input: '7\n2\nn\n', output: 'edit.txt', keep: true });
    const edited = await polldeck.edit(message, choices);
    assert.equal(edited.datastring, '... PD001:CADADBCAACKCBBB0REG-42');
    assert.deepEqual(edited.file, expected.file);
    // Any other message keeps every byte but its answers.
    const mail = 'Thanks!\r\n... PD001:CADADBDAACKCBBB0REG-42 see you\r\n-- \r\nTom\r\n';
    fs.writeFileSync(path.join(dir, 'mail.txt'), mail);
    const saved = native(dir, ['EDIT', 'questionnaires/', 'mail.txt'],
                         { input: '7\n2\nn\n', output: 'mail.txt', keep: true });
    const inPlace = await polldeck.edit(mail, choices);
    assert.equal(inPlace.kind, 'edited');
    assert.deepEqual(inPlace.file, saved.file);
    fs.writeFileSync(path.join(dir, 'none.txt'), 'Nothing here\n');
    const none = native(dir, ['EDIT', 'questionnaires/', 'none.txt']);
    const result = await polldeck.edit('Nothing here\n', []);
    assert.deepEqual([result.kind, result.text, result.file], ['notfound', none.err, null]);
  });
});

describe('edit of a compressed message', () => {
  it('is refused as the program refuses it', async () => {
    // Named "message", as the package names the bytes it is given.
    const packed = new Uint8Array(spawnSync('gzip', ['-c'], { input: '... PD001:CADA\r\n' }).stdout);
    const dir = folder({ message: packed });
    const expected = native(dir, ['EDIT', 'questionnaires/', 'message']);
    assert.equal(expected.status, 1);
    assert.deepEqual(await polldeck.edit(packed, [1]),
                     { kind: 'unsupported', text: expected.err, file: null, datastring: '' });
  });
});

describe('poll', () => {
  it('gives POLL\'s results file in every style', async () => {
    const files = {
      'echo-area.txt': example('echo-area.txt'),
      'more.txt': '... PD001:CADADBDAACKCBBBA\r\n... PD001:CA\r\n... PD001:ZZZZZZZZZZZZZZZZ\r\n' +
                  '... PD042:AB\r\n... PD100:ABCABAA\r\n',
    };
    const dir = folder(files);
    for (const style of ['HTML', 'NOANSI', 'MAIL', 'ANSI', 'CSV']) {
      const expected = native(dir, ['POLL', 'questionnaires/', 'results.txt', style,
                                    ...Object.keys(files)], { output: 'results.txt' });
      const results = await polldeck.poll(Object.values(files), style);
      assert.equal(results.kind, 'results');
      assert.deepEqual(results.file, expected.file, style);
    }
    assert.equal((await polldeck.poll(['nothing'])).kind, 'notfound');
  });

  it('counts mail as POLL does: one vote per sender, their latest', async () => {
    const files = { 'votes.mbox': mailbox, 'base64.eml': mails['base64.eml'] };
    const dir = folder(files);
    const expected = native(dir, ['POLL', 'questionnaires/', 'results.txt', 'CSV',
                                  ...Object.keys(files)], { output: 'results.txt' });
    const results = await polldeck.poll(Object.values(files), 'CSV');
    assert.deepEqual([results.kind, results.writers, results.datastrings, results.mailMessages],
                     ['results', 2, 4, 4]);
    assert.deepEqual(results.file, expected.file);
  });
});

// Message bases made by FidoNet's own tools and compressed files, made as the
// page's tests make them, given as files by name.
describe('files', () => {
  const made = fs.mkdtempSync(path.join(os.tmpdir(), 'polldeck-npm-files-'));
  const run = spawnSync(path.join(repo, 'web', 'test', 'make-files.sh'), [made], { encoding: 'utf8' });
  const given = (files) =>
    files.map((f) => ({ name: path.basename(f), bytes: new Uint8Array(fs.readFileSync(path.join(made, f))) }));
  const nativeOn = (named, args, output) => {
    const dir = folder(Object.fromEntries(named.map((f) => [f.name, f.bytes])));
    return native(dir, [...args, ...named.map((f) => f.name)], { output });
  };
  const jam = ['msg/POLLS.jhr', 'msg/POLLS.jdt', 'msg/POLLS.jdx'];
  const packed = ['gz', 'bz2', 'xz', 'zst'];

  it('polls them as the program polls the same files', async () => {
    assert.equal(run.status, 0, run.stderr);
    const cases = [jam, ['msg/CHAT/2.msg', 'msg/CHAT/3.msg', 'msg/CHAT/4.msg'],
      ['packets/01.pkt', 'packets/04.pkt', 'packets/05.pkt'],
      ...packed.map((p) => [`packed/echo-area.txt.${p}`]), ...packed.map((p) => [`packed/mailbox.mbox.${p}`]),
      ['packed/02.pkt.gz', ...jam], ['cut/POLLS.jhr', 'cut/POLLS.jdt'], ['packed/cut.mbox.gz']];
    for (const files of cases) {
      const named = given(files);
      const expected = nativeOn(named, ['POLL', 'questionnaires/', 'results.csv', 'CSV'], 'results.csv');
      const results = await polldeck.poll(named, 'CSV');
      if (expected.status === 0) {
        assert.deepEqual(results.file, expected.file, files.join(' '));
        assert.equal(results.said ?? '', expected.err, files.join(' '));
      } else {
        assert.deepEqual([results.kind, results.text], ['unreadable', expected.err], files.join(' '));
      }
    }
  });

  it('reads them as the program reads the same files', async () => {
    for (const files of [jam, ['packets/08.pkt'], ...packed.map((p) => [`packed/echo-area.txt.${p}`]),
      ['packed/mailbox.mbox.xz'], ['packed/cut.mbox.gz']]) {
      const named = given(files);
      const dir = folder(Object.fromEntries(named.map((f) => [f.name, f.bytes])));
      const expected = native(dir, ['READ', 'questionnaires/', named[0].name, 'report.txt', 'MAIL'],
                              { output: 'report.txt' });
      const result = await polldeck.read(named, 'MAIL');
      assert.equal(result.text, new TextDecoder().decode(expected.file).replace(/\r\n/g, '\n'),
                   files.join(' '));
    }
  });

  it('refuses a zip archive by name', async () => {
    const result = await polldeck.poll(given(['MYBBS.QWK']));
    assert.deepEqual([result.kind, result.text],
                     ['unsupported', 'Can\'t read "MYBBS.QWK": this Polldeck reads no zip archives.\n']);
  });
});

describe('questionnaires', () => {
  it('keeps each core\'s questionnaires its own', async () => {
    const [one, two] = [await polldeck.load(), await polldeck.load()];
    assert.deepEqual(one.addQuestionnaire('pd002.cfg', new TextEncoder().encode(ageSmoke)),
                     { added: true, number: '002', name: 'PD002.cfg', message: '' });
    assert.deepEqual(one.questionnaires().map((q) => q.name), ['PD001.cfg', 'PD002.cfg', 'PD100.cfg']);
    assert.deepEqual(two.questionnaires().map((q) => q.name), ['PD001.cfg', 'PD100.cfg']);
    assert.equal(two.readText('... PD002:AB').kind, 'missing');
    assert.deepEqual(one.questionnaires()[1].questions[1], { text: 'Do you smoke?', answers: ['Yes', 'No'] });
    assert.equal(one.addQuestionnaire('notes.txt', '').added, false);
    assert.equal(one.addQuestionnaire('PD003.cfg', '/003-002/0006@\nbroken\n').message,
                 'Wrong CFG file!');
    one.resetQuestionnaires();
    assert.deepEqual(one.questionnaires().map((q) => q.name), ['PD001.cfg', 'PD100.cfg']);
  });

  it('shows a questionnaire written on DOS in its letters, and keeps its bytes in files', async () => {
    // In code page 437, 0x82 is e acute.
    const dos = Buffer.from('/004/001/0003@\r\nCaf\x82 or tea?\r\nCaf\x82\r\nTea\r\n@\r\n', 'latin1');
    const dir = folder({ 'questionnaires/PD004.cfg': dos, 'm.txt': '... PD004:A\r\n' });
    const core = await polldeck.load();
    core.addQuestionnaire('PD004.cfg', dos);
    const [question] = core.questionnaires().find((q) => q.number === '004').questions;
    assert.deepEqual(question, { text: 'Caf\u00e9 or tea?', answers: ['Caf\u00e9', 'Tea'] });
    const read = core.readText('... PD004:A\r\n');
    assert.match(read.text, /Caf\u00e9 or tea\?\nCaf\u00e9\n/);
    const expected = native(dir, ['READ', 'questionnaires/', 'm.txt', 'report.txt', 'NOANSI'],
                            { output: 'report.txt' });
    assert.deepEqual(read.file, expected.file);
    assert.ok(read.file.includes(0x82));
  });

  it('shows every letter of code page 437 in POLL\'s HTML results as the program does', async () => {
    // Each byte from 0x80 up, sixteen to an answer.
    const upper = Array.from({ length: 8 }, (_, row) =>
      Buffer.from(Array.from({ length: 16 }, (_, i) => 0x80 + 16 * row + i)));
    const dos = Buffer.concat([Buffer.from('/005/001/0008@\r\nLetters\r\n', 'latin1'),
      ...upper.map((answer) => Buffer.concat([answer, Buffer.from('\r\n')])), Buffer.from('@\r\n')]);
    const dir = folder({ 'questionnaires/PD005.cfg': dos, 'm.txt': '... PD005:A\r\n' });
    const core = await polldeck.load();
    core.addQuestionnaire('PD005.cfg', dos);
    const expected = native(dir, ['POLL', 'questionnaires/', 'results.html', 'HTML', 'm.txt'],
                            { output: 'results.html' });
    assert.deepEqual(core.pollText(['... PD005:A\r\n'], 'HTML').file, expected.file);
  });

  it('refuses what is neither text nor bytes', async () => {
    const core = await polldeck.load();
    assert.throws(() => core.readText(42), TypeError);
    await assert.rejects(core.read(42), TypeError);
    assert.throws(() => core.make('001', 'CADA'), TypeError);
  });
});

describe('marks', () => {
  it('finds each line\'s datastring where a browser counts it', async () => {
    const text = 'Tom wrote:\n> ... PD001:CADA\n\u00e9\u{1F600} mine: ... PD100:ABCABAA -- sig\n';
    assert.deepEqual(await polldeck.marks(text), [
      { line: 1, column: 2, length: 14, datastring: '... PD001:CADA', number: '001', quoted: true },
      { line: 2, column: 10, length: 17, datastring: '... PD100:ABCABAA', number: '100', quoted: false },
    ]);
    const [, second] = await polldeck.marks(text);
    assert.equal(text.split('\n')[2].substr(second.column, second.length), '... PD100:ABCABAA');
  });
});
