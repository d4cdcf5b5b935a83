// Mail for the package's core: postal-mime takes a message apart as a
// browser's mail parser, and the core is handed its parts as postal-mime took
// them. Which of them a reader sees, and how each one shows, is the core's to
// decide, as the program's mail reader decides. Built into one module with
// postal-mime by the web build, so that the package, the page and the
// extension fetch and depend on nothing.
import PostalMime, { addressParser } from 'postal-mime';

// A part of postal-mime's parse as the core takes it (MailPart in
// polldeck.d.ts).
const partOf = (node) => ({
  type: node.contentType?.parsed?.value || '',
  format: node.contentType?.parsed?.params?.format || '',
  delsp: node.contentType?.parsed?.params?.delsp || '',
  disposition: node.contentDisposition?.parsed?.value || '',
  parts: node.childNodes.map(partOf),
  content: node.content ? new Uint8Array(node.content) : null,
});

// From's entries as postal-mime takes the field apart, every one of them: the
// core chooses the writer among them.
function fromOf(email) {
  const field = email.headers.find((header) => header.key === 'from');
  return field && field.value ? addressParser(field.value) : [];
}

// A message's bytes taken apart: {from, date, body}, date in seconds as
// Date.parse reads the field (NaN when it cannot). A forwarded message stays
// whole in its part's content, to be taken apart once the core wants it.
async function messageOf(bytes) {
  const parser = new PostalMime({ rfc822Attachments: true });
  const email = await parser.parse(bytes);
  return { from: fromOf(email), date: Date.parse(email.date) / 1000, body: partOf(parser.root) };
}

// The mail in a message file's bytes, message by message, as the core takes
// it; null when the bytes are no mail by the program's own rule.
export async function decodeMail(core, bytes) {
  if (!core.looksLikeMail(bytes)) return null;
  const cuts = core.mailboxMessages(bytes);
  const mail = [];
  for (const [start, end] of cuts.length ? cuts : [[0, bytes.length]]) {
    mail.push(await messageOf(bytes.subarray(start, end)));
  }
  // The forwarded messages a reader sees, taken apart in turn; one that
  // postal-mime cannot read shows nothing.
  for (let unread = core.unreadMessages(mail); unread.length; unread = core.unreadMessages(mail)) {
    for (const part of unread) {
      part.message = await messageOf(part.content || new Uint8Array())
        .catch(() => ({ from: [], date: NaN, body: null }));
    }
  }
  return mail;
}
