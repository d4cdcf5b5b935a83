// Polldeck's core (the program's own code, compiled to WebAssembly) behind
// plain functions: texts and bytes in, plain objects out. The WebAssembly is
// libpolldeck, its C functions (src/lib/polldeck.h) called one by one; every
// rule about datastrings, questionnaires, mail and reports is theirs. This
// file only moves bytes in and makes the results into objects.
import createPolldeck from './core.js';
import { decodeMail } from './mail.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// A message or a questionnaire file: bytes as stored, or a text taken as UTF-8.
function bytesOf(value, what) {
  if (typeof value === 'string') return encoder.encode(value);
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new TypeError(`${what} must be a string, a Uint8Array or an ArrayBuffer`);
}

// One answer number per question; anything but a whole number from 0 is none.
function answersOf(choices) {
  if (!Array.isArray(choices)) throw new TypeError('choices must be an array of answer numbers');
  return Int32Array.from(choices, (c) => (Number.isInteger(c) && c >= 0 && c <= 0x7fffffff ? c : -1));
}

// polldeck_status and polldeck_result, as polldeck.h numbers them.
const OK = 0;
const NOT_FOUND = 1;
const BAD_ANSWER = 6;
const UNPLACED = 10;
const failures = { 1: 'notfound', 2: 'missing', 3: 'malformed', 4: 'unreadable', 9: 'unsupported' };
const verdicts = ['profile', 'short', 'tampered'];
const FROM = { mailbox: 0, group: 1, member: 2 };

// A file the program writes, as the text it holds.
const textOf = (file) => decoder.decode(file).replace(/\r\n/g, '\n');

// A message file given by its name and bytes ({ name, bytes }), read as the
// program reads a file of that name; and one or several of them, the first
// the one read (a JAM base's files are given together).
const isFile = (message) =>
  message !== null && typeof message === 'object' && 'name' in message && 'bytes' in message;
const filesOf = (message) =>
  Array.isArray(message) && message.length && message.every(isFile) ? message
    : isFile(message) ? [message] : null;
// A file's name as it stands in the core's file system: its last part.
function fileName(name) {
  const last = String(name).split(/[/\\]/).pop();
  return last && last !== '.' && last !== '..' ? last : 'file';
}

function polldeckOf(m) {
  const heap = () => m.HEAPU8;
  const u32 = (at) => new DataView(heap().buffer).getUint32(at, true);
  const cText = (at) => (at ? m.UTF8ToString(at) : null);
  // Three places for what a call hands back through pointers.
  const out = m._malloc(12);
  const outAt = (i) => out + 4 * i;

  function withBytes(bytes, use) {
    const at = m._malloc(bytes.length + 1);
    heap().set(bytes, at);
    heap()[at + bytes.length] = 0;
    try {
      return use(at, bytes.length);
    } finally {
      m._free(at);
    }
  }
  const withText = (text, use) =>
    text === null || text === undefined ? use(0) : withBytes(encoder.encode(String(text)), (at) => use(at));
  function withInts(ints, use) {
    const at = m._malloc(4 * ints.length + 4);
    new Int32Array(heap().buffer, at, ints.length).set(ints);
    try {
      return use(at, ints.length);
    } finally {
      m._free(at);
    }
  }
  // A string or a file the library handed out, copied and freed.
  function taken(i) {
    const at = u32(outAt(i));
    const text = cText(at);
    m._polldeck_free(at);
    return text;
  }
  function takenFile(i, sizeAt) {
    const at = u32(outAt(i));
    if (!at) return null;
    const file = heap().slice(at, at + u32(outAt(sizeAt)));
    m._polldeck_free(at);
    return file;
  }
  // A list the library fills into a buffer of the caller's: how many first.
  function listed(count, fill, width) {
    const n = count();
    if (!n) return [];
    const at = m._malloc(4 * n * width);
    try {
      fill(at, n);
      return Array.from(new Uint32Array(heap().buffer, at, n * width));
    } finally {
      m._free(at);
    }
  }
  const styleOf = (word) => withText(word ?? 'NOANSI', (w) => m._polldeck_style_named(w));

  let set = 0;
  function startSet() {
    if (set) m._polldeck_set_free(set);
    set = m._polldeck_set_new();
    if (!set || m._polldeck_set_add_builtin(set) !== OK) throw new Error('Polldeck could not start: not enough memory');
  }
  startSet();
  const setError = () => m.UTF8ToString(m._polldeck_set_error(set));
  // A failure as the program says it; one only a face has (a kind it cannot
  // read) as the library names it.
  const said = () => m.UTF8ToString(m._polldeck_set_error_console(set)) || `${setError()}\n`;
  const refused = (status, error) => {
    throw new Error(`${m.UTF8ToString(m._polldeck_status_text(status))}: ${error}`);
  };

  function profileOf(profile) {
    const number = m.UTF8ToString(m._polldeck_profile_number(profile));
    const answers = [];
    for (let i = 0, n = m._polldeck_profile_count(profile); i < n; ++i) {
      answers.push({
        question: m._polldeck_profile_question(profile, i),
        answer: m._polldeck_profile_answer(profile, i),
        questionText: m.UTF8ToString(m._polldeck_profile_question_text(profile, i)),
        answerText: m.UTF8ToString(m._polldeck_profile_answer_text(profile, i)),
      });
    }
    const registration = cText(m._polldeck_profile_registration(profile));
    const result = m._polldeck_profile_result(profile);
    return {
      datastring: m.UTF8ToString(m._polldeck_profile_datastring(profile)),
      number,
      name: withText(number, (n) => m.UTF8ToString(m._polldeck_set_name(set, n))),
      answers,
      registered: registration !== null,
      registration: registration ?? '',
      short: verdicts[result] === 'short',
      tampered: verdicts[result] === 'tampered',
    };
  }

  // READ's result for what polldeck_read (or polldeck_mail_read) gave.
  function readResult(status, style) {
    if (status === OK) {
      const profile = u32(outAt(0));
      try {
        const chosen = styleOf(style);
        if (m._polldeck_profile_file(profile, chosen, outAt(1), outAt(2)) !== OK ||
            m._polldeck_profile_report(profile, chosen, outAt(0)) !== OK) {
          throw new Error('Polldeck ran out of memory');
        }
        const file = takenFile(1, 2);
        const kind = verdicts[m._polldeck_profile_result(profile)];
        return { kind, text: taken(0), file, profile: profileOf(profile) };
      } finally {
        m._polldeck_profile_free(profile);
      }
    }
    if (!failures[status]) refused(status, setError());
    const file = m._polldeck_set_error_file(set, outAt(1), outAt(2)) === OK ? takenFile(1, 2) : null;
    return { kind: failures[status], text: file ? textOf(file) : said(), file, profile: null };
  }

  // Mail taken apart (see MailMessage in polldeck.d.ts) given to a mail
  // handle as its parser took it apart; the library numbers the parts it
  // takes and says which of them it wants more of. use(mail, parts) runs
  // while the handle lives.
  function withMail(messages, use) {
    const mail = m._polldeck_mail_new();
    if (!mail) throw new Error('Polldeck ran out of memory');
    const parts = [];
    function givePart(part, into) {
      const n = withText(part.type || '', (t) => withText(part.format || '', (f) =>
        withText(part.delsp || '', (d) => withText(part.disposition || '', (c) =>
          m._polldeck_mail_part(mail, into, t, f, d, c)))));
      if (n < 0) return;
      parts[n] = part;
      for (const inner of part.parts || []) givePart(inner, n);
      if (part.message) giveMessage(part.message, n);
    }
    const giveFrom = (entry, address) =>
      withText(address || '', (a) => m._polldeck_mail_from(mail, entry, a));
    function giveMessage(message, into) {
      for (const address of message.from || []) {
        if (!address.group) {
          giveFrom(FROM.mailbox, address.address);
          continue;
        }
        giveFrom(FROM.group, '');
        for (const member of address.group) giveFrom(FROM.member, member.address);
      }
      const n = m._polldeck_mail_message(mail, into, message.date ?? NaN);
      if (n >= 0 && message.body) givePart(message.body, n);
    }
    try {
      for (const message of messages) giveMessage(message, -1);
      return use(mail, parts);
    } finally {
      m._polldeck_mail_free(mail);
    }
  }
  const wantedParts = (mail, list) =>
    listed(() => list(mail, 0, 0), (at, n) => list(mail, at, n), 1);
  // The same with the contents a reader sees given too.
  function withShownMail(messages, use) {
    return withMail(messages, (mail, parts) => {
      for (const n of wantedParts(mail, m._polldeck_mail_contents)) {
        const content = parts[n].content;
        withBytes(content ? bytesOf(content, 'a part\'s content') : new Uint8Array(),
                  (b, size) => m._polldeck_mail_content(mail, n, b, size));
      }
      return use(mail);
    });
  }

  // Files given together, side by side in a folder of their own in the core's
  // file system, under their own names, which the library's readers open as
  // the program opens the files it is given (a message base's find each other
  // there); gone again after use. use gets their names there.
  let folders = 0;
  function withFiles(files, use) {
    const folder = `/files-${++folders}`;
    m.FS.mkdir(folder);
    const names = files.map((f) => fileName(f.name));
    try {
      files.forEach((f, i) => m.FS.writeFile(`${folder}/${names[i]}`, bytesOf(f.bytes, 'a file')));
      m.FS.chdir(folder);
      return use(names);
    } finally {
      m.FS.chdir('/');
      for (const name of m.FS.readdir(folder)) {
        if (name !== '.' && name !== '..') m.FS.unlink(`${folder}/${name}`);
      }
      m.FS.rmdir(folder);
    }
  }
  // The bytes of the mail a file holds (compressed or not), which the face
  // takes apart itself; null when it holds none.
  function mailIn(name) {
    if (m._pd_file_bytes(name, outAt(1), outAt(2)) !== OK) return null;
    const bytes = takenFile(1, 2);
    return core.looksLikeMail(bytes) ? bytes : null;
  }
  const notices = (at) => m.UTF8ToString(at);

  // POLL over messages, the files among them named as names says.
  function pollAll(all, names, style) {
    const tally = m._polldeck_tally_new(set);
    if (!tally) throw new Error('Polldeck ran out of memory');
    try {
      const tallyError = () => `${m.UTF8ToString(m._polldeck_tally_error(tally))}\n`;
      let mailMessages = null;
      let said = '';
      for (const message of all) {
        let status;
        if (message.mail) {
          status = withShownMail(message.mail, (handle) => {
            mailMessages = (mailMessages || 0) + m._polldeck_mail_shown(handle);
            return m._polldeck_tally_add_mail(tally, handle);
          });
        } else if (names.has(message)) {
          status = withText(names.get(message), (n) => m._polldeck_tally_add_file(tally, n));
          // What the reading says beside the count (a damaged base), as the
          // program says it on its console.
          said += notices(m._polldeck_tally_notices(tally));
        } else {
          status = withBytes(message, (b, size) => m._polldeck_tally_add(tally, b, size));
        }
        // A message the core cannot read here is refused by name, one it
        // cannot read at all (cut short) says so; a malformed questionnaire
        // stops the count, as the results say.
        if (status === 9 || status === 4) return { kind: failures[status], text: tallyError(), file: null };
        if (status !== OK && !failures[status]) refused(status, tallyError());
      }
      const chosen = styleOf(style);
      const status = m._polldeck_tally_file(tally, chosen, outAt(1), outAt(2));
      let results;
      if (status === OK) {
        const file = takenFile(1, 2);
        m._polldeck_tally_report(tally, chosen, outAt(0));
        let writers = 0;
        for (let i = 0, n = m._polldeck_tally_count(tally); i < n; ++i) {
          writers += m._polldeck_tally_figure(tally, i, 0);
        }
        results = { kind: 'results', text: taken(0), file,
                    datastrings: m._polldeck_tally_datastrings(tally), writers };
      } else {
        if (!failures[status]) refused(status, tallyError());
        results = { kind: failures[status], text: tallyError(), file: null };
      }
      const more = { ...(said && { said }), ...(mailMessages !== null && { mailMessages }) };
      return { ...results, ...more };
    } finally {
      m._polldeck_tally_free(tally);
    }
  }

  const core = {
    questionnaires: () => {
      const all = [];
      for (let i = 0, n = m._polldeck_set_count(set); i < n; ++i) {
        const at = m._polldeck_set_number(set, i);
        const number = m.UTF8ToString(at);
        const problem = cText(m._polldeck_set_problem(set, at));
        const questions = [];
        for (let q = 0, count = m._polldeck_set_questions(set, at); q < count; ++q) {
          const answers = [];
          for (let a = 0, many = m._polldeck_set_answers(set, at, q); a < many; ++a) {
            answers.push(m.UTF8ToString(m._polldeck_set_answer_text(set, at, q, a)));
          }
          questions.push({ text: m.UTF8ToString(m._polldeck_set_question_text(set, at, q)), answers });
        }
        all.push({ name: m.UTF8ToString(m._polldeck_set_name(set, at)), number,
                   builtin: m._polldeck_set_builtin(set, at) === 1, sound: problem === null,
                   message: problem ?? '', questions });
      }
      return all;
    },
    addQuestionnaire: (name, bytes) => {
      const data = bytesOf(bytes, 'a questionnaire');
      return withText(String(name), (n) => {
        if (m._polldeck_file_number(n, outAt(0)) !== OK) {
          return { added: false, number: '', name: String(name),
                   message: m.UTF8ToString(m._polldeck_status_text(5)) };
        }
        const number = taken(0);
        withBytes(data, (b, size) => m._polldeck_set_add(set, n, b, size));
        const problem = withText(number, (at) => cText(m._polldeck_set_problem(set, at)));
        return { added: true, number,
                 name: withText(number, (at) => m.UTF8ToString(m._polldeck_set_name(set, at))),
                 message: problem ?? '' };
      });
    },
    resetQuestionnaires: startSet,
    readText: (message, style = 'NOANSI') =>
      withBytes(bytesOf(message, 'a message'), (b, size) =>
        readResult(m._polldeck_read(set, b, size, outAt(0)), style)),
    readMail: (mail, style = 'NOANSI') =>
      withShownMail(mail, (handle) => ({
        ...readResult(m._polldeck_mail_read(set, handle, outAt(0)), style),
        messages: m._polldeck_mail_shown(handle),
      })),
    readFiles: (files, style = 'NOANSI') =>
      withFiles(files, ([name]) => withText(name, (n) => {
        const result = readResult(m._polldeck_read_file(set, n, outAt(0)), style);
        const said = notices(m._polldeck_set_notices(set));
        return said ? { ...result, said } : result;
      })),
    fileMail: (files) =>
      withFiles(filesOf(files), ([name]) => withText(name, (n) => mailIn(n))),
    read: async (message, style = 'NOANSI') => {
      const files = filesOf(message);
      if (files) {
        const held = core.fileMail(files);
        const mail = held && await decodeMail(core, held);
        return mail ? core.readMail(mail, style) : core.readFiles(files, style);
      }
      const bytes = bytesOf(message, 'a message');
      const mail = await decodeMail(core, bytes);
      return mail ? core.readMail(mail, style) : core.readText(bytes, style);
    },
    make: (number, choices) => {
      const answers = answersOf(choices);
      return withText(number, (n) => withInts(answers, (a, count) => {
        const status = m._polldeck_make_file(set, n, a, count, outAt(0), outAt(1), outAt(2));
        if (status !== OK && status !== BAD_ANSWER) {
          if (!failures[status]) refused(status, setError());
          return { kind: failures[status], text: `${setError()}\n`, file: null, datastring: '',
                   complete: false };
        }
        const datastring = taken(0);
        const file = takenFile(1, 2);
        return { kind: 'made', text: textOf(file), file, datastring, complete: status === OK };
      }));
    },
    find: (message) =>
      withBytes(bytesOf(message, 'a message'), (b, size) => {
        const status = m._polldeck_read(set, b, size, outAt(0));
        if (status !== OK) {
          if (!failures[status]) refused(status, setError());
          return { kind: failures[status], text: said(), file: false };
        }
        const profile = u32(outAt(0));
        try {
          const datastring = m.UTF8ToString(m._polldeck_profile_datastring(profile));
          const { number, name } = profileOf(profile);
          const choices = [];
          for (let q = 0, n = m._polldeck_profile_questions(profile); q < n; ++q) {
            choices.push(m._polldeck_profile_choice(profile, q));
          }
          return { kind: 'found', text: datastring, file: false, datastring, number, name, choices };
        } finally {
          m._polldeck_profile_free(profile);
        }
      }),
    edit: (message, choices) => {
      const answers = answersOf(choices);
      // EDIT starts by finding the datastring as READ does: a message the core
      // cannot read here (mail) is refused as find refuses it.
      const start = core.find(message);
      if (start.kind !== 'found') return { ...start, file: null, datastring: '' };
      return withBytes(bytesOf(message, 'a message'), (b, size) => withInts(answers, (a, count) => {
        const status = m._polldeck_edit_file(set, b, size, a, count, outAt(0), outAt(1), outAt(2));
        if (status === OK) {
          const datastring = taken(0);
          const file = takenFile(1, 2);
          return { kind: 'edited', text: textOf(file), file, datastring };
        }
        if (status === UNPLACED) {
          return { kind: 'unplaced', text: said(), file: null, datastring: taken(0) };
        }
        if (!failures[status]) refused(status, setError());
        return { kind: failures[status], text: said(), file: null, datastring: '' };
      }));
    },
    pollText: (messages, style = 'NOANSI') => {
      // A message is its bytes, mail already taken apart ({ mail }), or a file
      // ({ name, bytes }); the files are read side by side, as the program is
      // given them.
      const all = Array.from(messages, (message) =>
        (message && message.mail) || isFile(message) ? message : bytesOf(message, 'a message'));
      const files = all.filter(isFile);
      return withFiles(files, (names) => pollAll(all, new Map(files.map((f, i) => [f, names[i]])), style));
    },
    poll: async (messages, style = 'NOANSI') => {
      const all = [];
      for (const message of messages) {
        if (message && message.mail) {
          all.push(message);
          continue;
        }
        const held = isFile(message) ? core.fileMail(message) : bytesOf(message, 'a message');
        const mail = held && await decodeMail(core, held);
        all.push(mail ? { mail } : isFile(message) ? message : held);
      }
      return core.pollText(all, style);
    },
    decodeMail: (bytes) => decodeMail(core, bytesOf(bytes, 'a message')),
    looksLikeMail: (bytes) =>
      withBytes(bytesOf(bytes, 'a message'), (b, size) => m._polldeck_is_mail(b, size) === 1),
    mailboxMessages: (bytes) =>
      withBytes(bytesOf(bytes, 'a message'), (b, size) => {
        const bounds = listed(() => m._polldeck_mailbox_messages(b, size, 0, 0),
                              (at, n) => m._polldeck_mailbox_messages(b, size, at, n), 2);
        const messages = [];
        for (let i = 0; i < bounds.length; i += 2) messages.push([bounds[i], bounds[i + 1]]);
        return messages;
      }),
    unreadMessages: (mail) =>
      withMail(mail, (handle, parts) => wantedParts(handle, m._polldeck_mail_unread).map((n) => parts[n])),
    marks: (text) =>
      withBytes(bytesOf(text, 'a text'), (b, size) => {
        if (m._polldeck_marks_find(b, size, outAt(0)) !== OK) throw new Error('Polldeck ran out of memory');
        const marks = u32(outAt(0));
        try {
          const all = [];
          for (let i = 0, n = m._polldeck_marks_count(marks); i < n; ++i) {
            all.push({
              line: m._polldeck_marks_line(marks, i) >>> 0,
              column: m._polldeck_marks_column(marks, i) >>> 0,
              length: m._polldeck_marks_length(marks, i) >>> 0,
              datastring: m.UTF8ToString(m._polldeck_marks_datastring(marks, i)),
              number: m.UTF8ToString(m._polldeck_marks_number(marks, i)),
              quoted: m._polldeck_marks_quoted(marks, i) === 1,
            });
          }
          return all;
        } finally {
          m._polldeck_marks_free(marks);
        }
      }),
  };
  return core;
}

// A core of its own: its questionnaires are its own, whatever other cores do.
async function load() {
  return polldeckOf(await createPolldeck());
}

let shared = null;
const core = () => (shared ??= load());

// The same on one core shared by every caller of these functions.
const questionnaires = async () => (await core()).questionnaires();
const addQuestionnaire = async (name, bytes) => (await core()).addQuestionnaire(name, bytes);
const resetQuestionnaires = async () => (await core()).resetQuestionnaires();
const read = async (message, style) => (await core()).read(message, style);
const make = async (number, choices) => (await core()).make(number, choices);
const find = async (message) => (await core()).find(message);
const edit = async (message, choices) => (await core()).edit(message, choices);
const poll = async (messages, style) => (await core()).poll(messages, style);
const marks = async (text) => (await core()).marks(text);

export { load, questionnaires, addQuestionnaire, resetQuestionnaires, read, make, find, edit, poll, marks };
