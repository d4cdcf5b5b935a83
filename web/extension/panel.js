// The panel's contents: a writer's profile as the core read it. The panel is
// a page of the extension's own, framed beside the mark, so that the page it
// stands in can neither read it nor tell what it holds. The content script
// only names it a ticket (after the #); the worker, which alone knows what the
// ticket stands for, answers with the profile. Everything is drawn with
// textContent.
'use strict';

const panel = document.querySelector('.panel');
const labels = { own: "the writer's", quote: 'quoted', earlier: 'an earlier one of the writer' };

function shown(text) {
  return text.replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
    String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0)));
}

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = shown(text);
  if (className) e.className = className;
  return e;
}

function draw({ kind, datastring, result }) {
  const content = [];
  const profile = result.profile;
  content.push(element('p', profile ? `Polldeck profile (${profile.name})` : 'Polldeck', 'head'));
  const label = labels[kind] || labels.earlier;
  content.push(element('p', `${label[0].toUpperCase()}${label.slice(1)} datastring: ${datastring}`,
                       'what'));
  if (result.kind === 'profile') {
    const list = element('dl');
    for (const a of profile.answers) list.append(element('dt', a.questionText), element('dd', a.answerText));
    content.push(list);
    if (profile.registered) content.push(element('p', `Registration #${profile.registration}`, 'note'));
  } else {
    // The core's own words: a short or tampered string, a questionnaire
    // missing or malformed.
    const words = result.text.split('\n').filter((l) => !/^\s*-\+-.*-\+-\s*$/.test(l)).join('\n').trim();
    content.push(element('p', words, 'note warn'));
  }
  panel.replaceChildren(...content);
  panel.scrollTop = 0;
}

// The content script names each new mark's panel by changing the ticket.
async function fill() {
  const ticket = location.hash.slice(1);
  panel.replaceChildren();
  const answer = await chrome.runtime.sendMessage({ type: 'shown', ticket });
  if (ticket === location.hash.slice(1) && answer && !answer.error) draw(answer);
}

window.addEventListener('hashchange', fill);
fill();
