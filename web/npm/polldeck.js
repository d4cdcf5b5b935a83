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
  // Texts handed over together, each valid while use runs.
  const withTexts = (texts, use, at = []) =>
    at.length === texts.length
      ? use(...at)
      : withText(texts[at.length] || '', (t) => withTexts(texts, use, [...at, t]));
  // Mail taken apart (see MailMessage in polldeck.d.ts) handed to the core as
  // its parser took it apart. The core decides which parts a reader sees; it
  // numbers the parts it takes, and says which of them it wants more of.
  function giveMail(mail) {
    m._pd_mail_start();
    const parts = [];
    function givePart(part, into) {
      const n = withTexts([part.type, part.format, part.delsp, part.disposition],
                          (t, f, d, c) => m._pd_mail_part(into, t, f, d, c));
      if (n < 0) return;
      parts[n] = part;
      for (const inner of part.parts || []) givePart(inner, n);
      if (part.message) giveMessage(part.message, n);
    }
    const giveAddress = (entry, address) => withText(address || '', (a) => m._pd_mail_from(entry, a));
    function giveMessage(message, into) {
      for (const address of message.from || []) {
        if (!address.group) {
          giveAddress(0, address.address);
          continue;
        }
        giveAddress(1, '');
        for (const member of address.group) giveAddress(2, member.address);
      }
      const n = m._pd_mail_message(into, message.date ?? NaN);
      if (n >= 0 && message.body) givePart(message.body, n);
    }
    for (const message of mail) giveMessage(message, -1);
    const wanted = json(m._pd_mail_wanted());
    return { contents: wanted.contents.map((n) => [n, parts[n]]),
             messages: wanted.messages.map((n) => parts[n]) };
  }
  // The same with the contents a reader sees.
  function giveShownMail(mail) {
    for (const [n, part] of giveMail(mail).contents) {
      withBytes(bytesOf(part.content || new Uint8Array(), 'a part\'s content'),
                (b, size) => m._pd_mail_content(n, b, size));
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
      let mailMessages = null;
      for (const message of all) {
        if (message.mail) {
          giveShownMail(message.mail);
          mailMessages = (mailMessages || 0) + m._pd_poll_add_mail();
        } else {
          withBytes(message, (b, size) => m._pd_poll_add(b, size));
        }
      }
      const results = withFile(withText(style, (s) => json(m._pd_poll_results(s))));
      return mailMessages === null ? results : { ...results, mailMessages };
    },
    looksLikeMail: (bytes) =>
      withBytes(bytesOf(bytes, 'a message'), (b, size) => m._pd_looks_like_mail(b, size) === 1),
    mailboxMessages: (bytes) =>
      withBytes(bytesOf(bytes, 'a message'), (b, size) => json(m._pd_mailbox(b, size))).messages,
    unreadMessages: (mail) => giveMail(mail).messages,
    readMail: (mail, style = 'NOANSI') => {
      giveShownMail(mail);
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
