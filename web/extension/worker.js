// The extension's core: Polldeck compiled to WebAssembly (the npm package's
// module), with the built-in questionnaires and the user's, kept in the
// extension's own storage. Pages' texts come here from the content script and
// only answers go back; nothing is sent anywhere else.
import { load } from './polldeck.js';

let core = null;

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function base64Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// The user's questionnaires by number, as the core numbered them.
async function stored() {
  const { questionnaires = {} } = await chrome.storage.local.get('questionnaires');
  return questionnaires;
}

function ready() {
  core ??= (async () => {
    const polldeck = await load();
    for (const { name, bytes } of Object.values(await stored())) {
      polldeck.addQuestionnaire(name, bytesOf(bytes));
    }
    return polldeck;
  })();
  return core;
}

// Another of the extension's pages may change them: start again from storage.
chrome.storage.onChanged.addListener((changes, area) => {
  if (area === 'local' && changes.questionnaires) core = null;
});

const handlers = {
  // Each line's datastring in a page's texts, as [line, column, length,
  // quoted], short for a page of thousands.
  marks: (polldeck, { text }) => ({
    marks: polldeck.marks(String(text)).map((m) => [m.line, m.column, m.length, m.quoted ? 1 : 0]),
  }),
  // A mark's panel, asked for by the content script: what the mark was made
  // with, kept under a ticket that only the panel's frame is given.
  panel: (polldeck, { kind, datastring }) => {
    const ticket = crypto.randomUUID();
    panels.set(ticket, { kind: String(kind), datastring: String(datastring) });
    while (panels.size > 16) panels.delete(panels.keys().next().value);
    return { ticket };
  },
  // The panel's frame: the datastring's profile, as READ reads a message
  // holding just that line.
  shown: (polldeck, { ticket }) => {
    const asked = panels.get(ticket);
    if (!asked) return { error: 'no such panel' };
    panels.delete(ticket);
    const { kind, text, profile } = polldeck.readText(asked.datastring, 'NOANSI');
    return { ...asked, result: { kind, text, profile } };
  },
  questionnaires: (polldeck) => ({ questionnaires: polldeck.questionnaires() }),
  add: async (polldeck, { files }) => {
    const mine = await stored();
    const said = [];
    for (const { name, bytes } of files) {
      const data = bytesOf(bytes);
      const added = polldeck.addQuestionnaire(String(name), data);
      if (added.added) mine[added.number] = { name: added.name, bytes: base64Of(data) };
      said.push(added);
    }
    await chrome.storage.local.set({ questionnaires: mine });
    return { added: said };
  },
  reset: async () => {
    await chrome.storage.local.remove('questionnaires');
    core = null;
    return {};
  },
};

// The panels asked for and not yet shown, by ticket; each is shown once.
const panels = new Map();

// Only the extension's own pages and content script can reach this; the
// questionnaires change only from its options page, and a profile goes only
// to the panel's frame.
const onlyFrom = { add: 'options.html', reset: 'options.html', shown: 'panel.html' };

function fromPage(sender, name) {
  if (sender.id !== chrome.runtime.id || !sender.url) return false;
  const url = new URL(sender.url);
  return url.protocol === 'chrome-extension:' && url.pathname === `/${name}`;
}

chrome.runtime.onMessage.addListener((message, sender, reply) => {
  const handler = handlers[message?.type];
  const page = onlyFrom[message?.type];
  if (!handler || (page && !fromPage(sender, page))) return false;
  ready()
    .then((polldeck) => handler(polldeck, message))
    .then(reply, (error) => reply({ error: String(error) }));
  return true;
});
