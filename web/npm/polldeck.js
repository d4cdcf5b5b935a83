// Polldeck's core (the program's own code, compiled to WebAssembly) behind
// plain functions: texts and bytes in, plain objects out. Every rule about
// datastrings, questionnaires and reports is the core's; this file only moves
// bytes in and JSON out (see src/web/polldeck_web.h).
import createPolldeck from './core.js';

const encoder = new TextEncoder();

// A message or a questionnaire file: bytes as stored, or a text taken as UTF-8.
function bytesOf(value, what) {
  if (typeof value === 'string') return encoder.encode(value);
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new TypeError(`${what} must be a string, a Uint8Array or an ArrayBuffer`);
}

function choicesText(choices) {
  if (!Array.isArray(choices)) throw new TypeError('choices must be an array of answer numbers');
  return choices.map((c) => (Number.isInteger(c) && c >= 0 ? String(c) : '-1')).join(',');
}

function polldeckOf(m) {
  function withBytes(bytes, use) {
    const at = m._malloc(bytes.length + 1);
    m.HEAPU8.set(bytes, at);
    m.HEAPU8[at + bytes.length] = 0;
    try {
      return use(at, bytes.length);
    } finally {
      m._free(at);
    }
  }
  const withText = (text, use) => withBytes(encoder.encode(String(text)), (at) => use(at));
  const json = (at) => JSON.parse(m.UTF8ToString(at));
  // The file the last call wrote, copied out of the core's memory.
  const file = () => m.HEAPU8.slice(m._pd_file(), m._pd_file() + m._pd_file_size());
  const withFile = (result) => ({ ...result, file: result.file ? file() : null });
  // Mail taken apart ([{sender, date, parts: [{bytes, kind}]}]) handed to the
  // core, which makes each part's text as a mail reader shows it.
  function giveMail(mail) {
    m._pd_mail_start();
    for (const message of mail) {
      withText(message.sender || '', (s) => m._pd_mail_message(s, message.date || 0));
      for (const part of message.parts) {
        withBytes(part.bytes, (b, size) => withText(part.kind, (k) => m._pd_mail_part(b, size, k)));
      }
    }
  }

  return {
    questionnaires: () => json(m._pd_questionnaires()).questionnaires,
    addQuestionnaire: (name, bytes) =>
      withText(name, (n) =>
        withBytes(bytesOf(bytes, 'a questionnaire'), (b, size) => json(m._pd_add_cfg(n, b, size)))),
    resetQuestionnaires: () => m._pd_reset_cfgs(),
    read: (message, style = 'NOANSI') =>
      withFile(withBytes(bytesOf(message, 'a message'), (b, size) =>
        withText(style, (s) => json(m._pd_read_profile(b, size, s))))),
    make: (number, choices) =>
      withFile(withText(number, (n) =>
        withText(choicesText(choices), (c) => json(m._pd_make(n, c))))),
    find: (message) =>
      withBytes(bytesOf(message, 'a message'), (b, size) => json(m._pd_find(b, size))),
    edit: (message, choices) =>
      withFile(withBytes(bytesOf(message, 'a message'), (b, size) =>
        withText(choicesText(choices), (c) => json(m._pd_edit(b, size, c))))),
    poll: (messages, style = 'NOANSI') => {
      // A message is its bytes, or mail already taken apart ({ mail }).
      const all = Array.from(messages, (message) =>
        message && message.mail ? message : bytesOf(message, 'a message'));
      m._pd_poll_start();
      for (const message of all) {
        if (message.mail) {
          giveMail(message.mail);
          m._pd_poll_add_mail();
        } else {
          withBytes(message, (b, size) => m._pd_poll_add(b, size));
        }
      }
      return withFile(withText(style, (s) => json(m._pd_poll_results(s))));
    },
    looksLikeMail: (bytes) =>
      withBytes(bytesOf(bytes, 'a message'), (b, size) => m._pd_looks_like_mail(b, size) === 1),
    mailboxMessages: (bytes) =>
      withBytes(bytesOf(bytes, 'a message'), (b, size) => json(m._pd_mailbox(b, size))).messages,
    readMail: (mail, style = 'NOANSI') => {
      giveMail(mail);
      return withFile(withText(style, (s) => json(m._pd_read_mail(s))));
    },
    marks: (text) =>
      withBytes(bytesOf(text, 'a text'), (b, size) => json(m._pd_marks(b, size))).marks,
  };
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
