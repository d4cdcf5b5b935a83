// The extension's options: the questionnaires it reads with. Files go to its
// core (worker.js), which says what each one is and keeps the user's.
'use strict';

const $ = (id) => document.getElementById(id);
const ask = (message) => chrome.runtime.sendMessage(message);

function shown(text) {
  return text.replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
    String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0)));
}

function base64Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

async function drawList() {
  const { questionnaires } = await ask({ type: 'questionnaires' });
  $('list').replaceChildren(...questionnaires.map((q) => {
    const item = document.createElement('li');
    const what = q.sound
      ? `${q.questions.length} question${q.questions.length === 1 ? '' : 's'}` : q.message;
    item.textContent = shown(`${q.name}: ${q.builtin ? 'built in' : 'yours'}, ${what}`);
    return item;
  }));
  document.body.dataset.ready = 'yes';
}

$('files').addEventListener('change', async (event) => {
  const files = [];
  for (const file of event.target.files) {
    files.push({ name: file.name, bytes: base64Of(new Uint8Array(await file.arrayBuffer())) });
  }
  event.target.value = '';
  const { added } = await ask({ type: 'add', files });
  $('status').textContent = shown(added.map((a) => (a.added
    ? `${a.name} added${a.message ? ': ' + a.message : ''}` : `${a.name}: ${a.message}`)).join('; '));
  await drawList();
});

$('reset').addEventListener('click', async () => {
  await ask({ type: 'reset' });
  $('status').textContent = 'Built-in questionnaires only';
  await drawList();
});

drawList();
