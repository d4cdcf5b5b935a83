// Mail on the page: postal-mime takes a message apart as a browser's mail
// parser; which of its parts a reader sees, and how each one shows, is
// decided as the program's mail reader decides, the text itself made by the
// core (HTML reduced to text, format=flowed joined). Built into one module
// with postal-mime by the page's build.
import PostalMime from 'postal-mime';

// As deep as the program's reader walks a message's parts.
const deepest = 1024;

const typeOf = (node) => (node.contentType?.parsed?.value || 'text/plain').toLowerCase();
const parameter = (node, name) => String(node.contentType?.parsed?.params?.[name] || '').toLowerCase();
const isAttachment = (node) =>
  (node.contentDisposition?.parsed?.value || '').toLowerCase() === 'attachment';
const isMultipart = (node) => typeOf(node).startsWith('multipart/');
const isMessage = (node) => typeOf(node) === 'message/rfc822';
const bytesOf = (node) => (node.content ? new Uint8Array(node.content) : new Uint8Array());

// The part of a multipart/alternative a reader shows: its plain text, else the
// first other part that can be shown.
function shownAlternative(node) {
  let instead = null;
  for (const part of node.childNodes) {
    if (isAttachment(part)) continue;
    if (typeOf(part) === 'text/plain') return part;
    if (!instead && (typeOf(part).startsWith('text/') || isMultipart(part) || isMessage(part))) {
      instead = part;
    }
  }
  return instead;
}

function kindOf(node) {
  if (typeOf(node) === 'text/html') return 'html';
  if (typeOf(node) === 'text/plain' && parameter(node, 'format') === 'flowed') {
    return parameter(node, 'delsp') === 'yes' ? 'flowed-delsp' : 'flowed';
  }
  return 'plain';
}

async function parse(bytes) {
  const parser = new PostalMime({ rfc822Attachments: true });
  const email = await parser.parse(bytes);
  return { root: parser.root, email };
}

function senderOf(email) {
  const from = email.from;
  if (!from) return '';
  if (from.address) return from.address;
  for (const member of from.group || []) if (member.address) return member.address;
  return '';
}

function dateOf(email) {
  const time = email.date ? Date.parse(email.date) : NaN;
  return Number.isNaN(time) ? 0 : Math.floor(time / 1000);
}

// One message's messages (a digest's are its writers') with their parts as
// shown: [{sender, date, parts: [{bytes, kind}]}].
async function messagesOf(bytes, out, depth = 0) {
  const { root, email } = await parse(bytes);
  const message = { sender: senderOf(email), date: dateOf(email), parts: [] };
  out.push(message);
  let current = message;
  async function walk(node, level) {
    if (!node || level > deepest || isAttachment(node)) return;
    const type = typeOf(node);
    if (isMessage(node)) {
      const inner = [];
      await messagesOf(bytesOf(node), inner, level + 1);
      for (const m of inner) current.parts.push(...m.parts);
    } else if (isMultipart(node)) {
      if (type === 'multipart/alternative') {
        await walk(shownAlternative(node), level + 1);
      } else if (type === 'multipart/digest') {
        const holder = current;
        let met = false;
        for (const part of node.childNodes) {
          if (!isMessage(part) || isAttachment(part)) {
            await walk(part, level + 1);
            continue;
          }
          const inner = [];
          await messagesOf(bytesOf(part), inner, level + 2);
          out.push(...inner);
          current = inner[inner.length - 1] || current;
          met = true;
        }
        if (met) {
          current = { sender: holder.sender, date: holder.date, parts: [] };
          out.push(current);
        }
      } else {
        for (const part of node.childNodes) await walk(part, level + 1);
      }
    } else if (type.startsWith('text/')) {
      current.parts.push({ bytes: bytesOf(node), kind: kindOf(node) });
    }
  }
  await walk(root, depth);
  return out;
}

// The mail in a message file's bytes, message by message, as the core takes
// it; null when the bytes are no mail by the program's own rule.
export async function decodeMail(core, bytes) {
  if (!core.looksLikeMail(bytes)) return null;
  const messages = [];
  const cuts = core.mailboxMessages(bytes);
  if (cuts.length) {
    for (const [start, end] of cuts) await messagesOf(bytes.subarray(start, end), messages);
  } else {
    await messagesOf(bytes, messages);
  }
  return messages;
}
