// The page: it passes texts to Polldeck's core (the program's own code,
// compiled to WebAssembly, reached through the npm package's module) and draws
// what comes back. Everything that decides what a datastring, a questionnaire
// or a report is happens in the core; every text it returns is put on the page
// with textContent, never as markup.
import { load } from './polldeck.js';

(function () {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();

  // Control characters are shown as the symbols that stand for them, so that
  // nothing in a text can steer the page or hide from the reader.
  function shown(text) {
    return text.replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
      String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0)));
  }

  function setText(element, text) {
    element.textContent = shown(text);
  }

  // ANSI's select graphic rendition codes that the program's reports use (and
  // the rest of the basic set) as classes; every other code is left shown as
  // text. The colours are the page's own, readable on its background.
  const ansiColours = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
  function ansiClasses(codes, classes) {
    for (const code of codes.split(';').map(Number)) {
      if (code === 0) classes.clear();
      else if (code === 1) classes.add('ansi-bold');
      else if (code === 22) classes.delete('ansi-bold');
      else if (code === 39 || (code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        for (const c of classes) if (c.startsWith('ansi-fg-')) classes.delete(c);
        if (code !== 39) classes.add(`ansi-fg-${ansiColours[code % 10]}${code >= 90 ? '-bright' : ''}`);
      }
    }
  }

  // A report drawn line by line: centred lines (the banner) as lines of their
  // own that a narrow screen fits without wrapping them, and in ANSI style the
  // escape codes as colours. The text the element holds stays the report's,
  // escapes taken out.
  function drawReport(target, text, ansi) {
    target.replaceChildren();
    const classes = new Set();
    for (const line of text.match(/[^\n]*\n|[^\n]+$/g) || []) {
      let place = target;
      if (/^ {8,}\S/.test(line)) {
        place = element('span');
        place.className = 'centred';
        target.append(place);
      }
      const pieces = ansi ? line.split(/\x1b\[([0-9;]*)m/) : [line];
      pieces.forEach((piece, i) => {
        if (i % 2) return ansiClasses(piece, classes);
        if (!piece) return;
        if (!classes.size) return place.append(shown(piece));
        const span = element('span', piece);
        span.className = Array.from(classes).join(' ');
        place.append(span);
      });
    }
  }

  function element(tag, text) {
    const e = document.createElement(tag);
    if (text !== undefined) setText(e, text);
    return e;
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  async function copy(text, button) {
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      const area = element('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    const label = button.textContent;
    button.textContent = 'Copied';
    setTimeout(() => (button.textContent = label), 1200);
  }

  const fileBytes = async (file) => new Uint8Array(await file.arrayBuffer());
  const checked = (name) => document.querySelector(`input[name="${name}"]:checked`).value;

  // Tabs: arrows, Home and End move between them, as in any tab list.
  function setUpTabs() {
    const tabs = Array.from(document.querySelectorAll('[role="tab"]'));
    function select(tab) {
      for (const t of tabs) {
        const on = t === tab;
        t.setAttribute('aria-selected', String(on));
        t.tabIndex = on ? 0 : -1;
        $(t.getAttribute('aria-controls')).hidden = !on;
      }
    }
    for (const tab of tabs) {
      tab.addEventListener('click', () => select(tab));
      tab.addEventListener('keydown', (event) => {
        const i = tabs.indexOf(tab);
        const next = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: tabs.length - 1 }[event.key];
        if (next === undefined) return;
        event.preventDefault();
        const target = tabs[(next + tabs.length) % tabs.length];
        select(target);
        target.focus();
      });
    }
  }

  // The questions of a questionnaire as groups of radio buttons, numbered as
  // on the console; onChoice runs whenever an answer is chosen.
  function drawQuestions(form, prefix, questionnaire, choices, onChoice) {
    form.replaceChildren();
    questionnaire.questions.forEach((question, q) => {
      const set = element('fieldset');
      set.append(element('legend', `${q + 1}. ${question.text}`));
      question.answers.forEach((answer, n) => {
        const label = element('label');
        const input = element('input');
        input.type = 'radio';
        input.name = `${prefix}-q${q}`;
        input.value = String(n);
        input.checked = choices[q] === n;
        input.addEventListener('change', onChoice);
        const number = element('span', String(n));
        number.className = 'num';
        label.append(input, number, element('span', answer));
        set.append(label);
      });
      form.append(set);
    });
  }

  function choicesOf(form, prefix, count) {
    const choices = [];
    for (let q = 0; q < count; ++q) {
      const on = form.querySelector(`input[name="${prefix}-q${q}"]:checked`);
      choices.push(on ? Number(on.value) : -1);
    }
    return choices;
  }

  function start(core) {
    let shelf = core.questionnaires();
    const byNumber = (number) => shelf.find((q) => q.number === number);
    // What Read and Edit work on: typed text, or a file's bytes as stored.
    const sources = { read: new Uint8Array(), edit: new Uint8Array() };
    const fileNames = { read: '', edit: '' };
    // Read's files when it was given files: the first is read, the others
    // beside it (a JAM base's files).
    let readFiles = [];
    const pollFiles = [];
    let pollPasted = null;  // the pasted text, taken apart when it is mail

    // A part's message comes from its text box or from a file opened, which
    // then stands in its place; run runs the part again on it.
    function takeMessages(part, verb, run) {
      $(`${part}-message`).addEventListener('input', () => {
        sources[part] = encoder.encode($(`${part}-message`).value);
        fileNames[part] = '';
        if (part === 'read') readFiles = [];
        setText($(`${part}-source`), '');
        run();
      });
      $(`${part}-file`).addEventListener('change', async (event) => {
        const file = event.target.files[0];
        if (!file) return;
        sources[part] = await fileBytes(file);
        fileNames[part] = file.name;
        if (part === 'read') {
          readFiles = [{ name: file.name, bytes: sources.read }];
          for (const other of Array.from(event.target.files).slice(1))
            readFiles.push({ name: other.name, bytes: await fileBytes(other) });
        }
        $(`${part}-message`).value = '';
        setText($(`${part}-source`), `${verb} ${file.name} (${file.size} bytes)`);
        run();
      });
    }

    // The questionnaire folder.
    function drawShelf() {
      const list = $('cfg-list');
      list.replaceChildren();
      for (const q of shelf) {
        const what = q.sound
          ? `${q.questions.length} question${q.questions.length === 1 ? '' : 's'}`
          : q.message;
        list.append(element('li', `${q.name}: ${q.builtin ? 'built in' : 'yours'}, ${what}`));
      }
      const select = $('make-questionnaire');
      const chosen = select.value;
      select.replaceChildren();
      for (const q of shelf.filter((q) => q.sound)) {
        const option = element('option', `${q.name}, ${q.questions.length} questions`);
        option.value = q.number;
        select.append(option);
      }
      if (byNumber(chosen) && byNumber(chosen).sound) select.value = chosen;
    }

    function shelfChanged() {
      shelf = core.questionnaires();
      drawShelf();
      drawMake();
      runRead();
      findEdit();
      runPoll();
    }

    $('cfg-files').addEventListener('change', async (event) => {
      const said = [];
      for (const file of event.target.files) {
        const added = core.addQuestionnaire(file.name, await fileBytes(file));
        said.push(added.added ? `${added.name} added${added.message ? ': ' + added.message : ''}`
                              : `${added.name}: ${added.message}`);
      }
      event.target.value = '';
      setText($('cfg-status'), said.join('; '));
      shelfChanged();
    });
    $('cfg-reset').addEventListener('click', () => {
      core.resetQuestionnaires();
      setText($('cfg-status'), 'Built-in questionnaires only');
      shelfChanged();
    });

    // Read. Mail is read as its reader shows it, once taken apart.
    let readFile = new Uint8Array();
    let readRun = 0;
    function runRead() {
      const run = ++readRun;
      const style = checked('read-style');
      const bytes = sources.read;
      const begun = performance.now();
      // A file is read as the program reads a file of its name (unpacked, a
      // message base by its reader); the mail in it is taken apart here.
      const mailBytes = readFiles.length ? core.fileMail(readFiles)
        : core.looksLikeMail(bytes) && bytes;
      if (bytes.length && mailBytes) {
        core.decodeMail(mailBytes).then((mail) => {
          if (run === readRun) showRead(core.readMail(mail, style), style, begun, mail);
        });
        return;
      }
      if (readFiles.length) return showRead(core.readFiles(readFiles, style), style, begun, null);
      showRead(bytes.length ? core.readText(bytes, style) : { kind: 'empty', text: '', file: null },
               style, begun, null);
    }
    function showRead(result, style, begun, mail) {
      $('read-empty').hidden = result.kind !== 'empty';
      setText($('read-mail'), mail ? `Read as mail: ${result.messages} message` +
        `${result.messages === 1 ? '' : 's'}, decoded as a mail program shows them` : '');
      $('read-report').dataset.mail = mail ? 'yes' : 'no';
      $('read-report').dataset.source = fileNames.read;
      readFile = result.file || new Uint8Array();
      const took = performance.now() - begun;
      drawReport($('read-report'), result.text, style === 'ANSI');
      $('read-report').dataset.kind = result.kind;
      $('read-time').dataset.ms = took.toFixed(2);
      setText($('read-time'), `Read ${sources.read.length} bytes in ${took.toFixed(1)} ms`);
      $('read-download').disabled = !result.file;
    }
    takeMessages('read', 'Reading', runRead);
    $('read-style').addEventListener('change', runRead);
    $('read-copy').addEventListener('click', (e) => copy($('read-report').textContent, e.target));
    $('read-download').addEventListener('click', () => download(readFile, 'profile.txt'));

    // Make.
    let madeFile = new Uint8Array();
    let made = null;
    function drawMake() {
      const q = byNumber($('make-questionnaire').value);
      if (!q) {
        $('make-form').replaceChildren();
        return updateMake();
      }
      drawQuestions($('make-form'), 'make', q, [], updateMake);
      updateMake();
    }
    function updateMake() {
      const q = byNumber($('make-questionnaire').value);
      if (!q) {
        setText($('make-datastring'), '');
        setText($('make-progress'), 'No questionnaire to answer');
        $('make-download').disabled = $('make-copy').disabled = true;
        return;
      }
      const choices = choicesOf($('make-form'), 'make', q.questions.length);
      made = core.make(q.number, choices);
      madeFile = made.file || new Uint8Array();
      setText($('make-datastring'), made.datastring);
      const answered = choices.filter((c) => c >= 0).length;
      setText($('make-progress'), made.complete
        ? 'Done! Your Polldeck datastring has been generated.'
        : `${answered} of ${q.questions.length} questions answered`);
      $('make-download').disabled = $('make-copy').disabled = !made.complete;
    }
    $('make-questionnaire').addEventListener('change', drawMake);
    $('make-copy').addEventListener('click', (e) => copy(made.datastring, e.target));
    $('make-download').addEventListener('click', () => download(madeFile, 'mystring.txt'));

    // Edit.
    let found = null;
    let editedFile = new Uint8Array();
    let edited = null;
    function findEdit() {
      found = core.find(sources.edit);
      const form = $('edit-form');
      // A file EDIT can't rewrite (a compressed one) is refused before any answer is asked.
      if (found.kind === 'found' && core.edit(sources.edit, found.choices).kind === 'unsupported')
        found = core.edit(sources.edit, found.choices);
      if (found.kind !== 'found') {
        form.replaceChildren();
        setText($('edit-status'), sources.edit.length ? found.text : '');
        setText($('edit-datastring'), '');
        $('edit-download').disabled = $('edit-copy').disabled = true;
        return;
      }
      setText($('edit-status'), `Found ${found.datastring} (${found.name})`);
      drawQuestions(form, 'edit', byNumber(found.number), found.choices, updateEdit);
      updateEdit();
    }
    function updateEdit() {
      const q = byNumber(found.number);
      edited = core.edit(sources.edit, choicesOf($('edit-form'), 'edit', q.questions.length));
      editedFile = edited.file || new Uint8Array();
      setText($('edit-datastring'), edited.datastring);
      $('edit-download').disabled = $('edit-copy').disabled = edited.kind !== 'edited';
    }
    takeMessages('edit', 'Editing', findEdit);
    $('edit-copy').addEventListener('click', (e) => copy(edited.datastring, e.target));
    $('edit-download').addEventListener('click', () =>
      download(editedFile, fileNames.edit || 'mystring.txt'));

    // Poll.
    let pollFile = new Uint8Array();
    const pollExtension = { HTML: 'html', CSV: 'csv' };
    function runPoll() {
      const pasted = $('poll-message').value;
      const messages = pollFiles.map((f) => (f.mail ? { mail: f.mail } : { name: f.name, bytes: f.bytes }));
      if (pasted) messages.push(pollPasted && pollPasted.mail ? pollPasted : encoder.encode(pasted));
      const list = $('poll-list');
      list.replaceChildren(...pollFiles.map((f) => element('li', `${f.name} (${f.bytes.length} bytes)`)));
      $('poll-forget').disabled = !pollFiles.length;
      const frame = $('poll-results');
      $('poll-empty').hidden = messages.length > 0;
      if (!messages.length) {
        setText($('poll-status'), '');
        frame.hidden = true;
        $('poll-download').disabled = true;
        return;
      }
      const style = checked('poll-style');
      const results = core.pollText(messages, style);
      pollFile = results.file || new Uint8Array();
      $('poll-download').disabled = !results.file;
      $('poll-status').dataset.kind = results.kind;
      if (results.kind !== 'results') {
        setText($('poll-status'), results.text);
        frame.hidden = true;
        return;
      }
      // What the program says on its console beside the results (a damaged
      // base) stands under the count.
      const said = results.said ? `\n${results.said.trimEnd()}` : '';
      // The bars are the program's own HTML report, drawn in a frame that runs
      // no script and reaches nothing of this page's.
      const html = style === 'HTML' ? results.text : core.pollText(messages, 'HTML').text;
      const plural = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;
      const from = [pollFiles.length ? plural(pollFiles.length, 'file') : '',
                    pasted ? 'the pasted text' : ''].filter(Boolean).join(' and ');
      setText($('poll-status'), `${plural(results.writers, 'writer')} counted from ` +
              `${plural(results.datastrings, 'datastring')} in ${from}` +
              (results.mailMessages ?
                `, ${plural(results.mailMessages, 'mail message')} among them, one vote per sender` : '') +
              said);
      frame.hidden = false;
      frame.srcdoc = html;
    }
    // Files opened one by one or a folder's all at once, each by its own name.
    async function takePollFiles(event) {
      for (const file of event.target.files) {
        const bytes = await fileBytes(file);
        // Mail, compressed or not, is taken apart here; any other file goes to
        // the core as a file of its name.
        const held = core.fileMail({ name: file.name, bytes });
        pollFiles.push({ name: file.name, bytes, mail: held && await core.decodeMail(held) });
      }
      event.target.value = '';
      runPoll();
    }
    $('poll-files').addEventListener('change', takePollFiles);
    $('poll-folder').addEventListener('change', takePollFiles);
    $('poll-forget').addEventListener('click', () => {
      pollFiles.length = 0;
      runPoll();
    });
    let pastedRun = 0;
    $('poll-message').addEventListener('input', () => {
      const run = ++pastedRun;
      const bytes = encoder.encode($('poll-message').value);
      pollPasted = null;
      if (!core.looksLikeMail(bytes)) return runPoll();
      core.decodeMail(bytes).then((mail) => {
        if (run !== pastedRun) return;
        pollPasted = { mail };
        runPoll();
      });
    });
    $('poll-style').addEventListener('change', runPoll);
    $('poll-download').addEventListener('click', () =>
      download(pollFile, `results.${pollExtension[checked('poll-style')] || 'txt'}`));

    drawShelf();
    drawMake();
    runRead();
    findEdit();
    runPoll();
    document.body.dataset.ready = 'yes';
  }

  function failed(error) {
    const said = element('p', `Polldeck could not start: ${error}`);
    said.className = 'failure';
    said.setAttribute('role', 'alert');
    document.querySelector('main').prepend(said);
  }

  // On a web host the page keeps its files for working offline.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol) &&
      document.querySelector('link[rel="manifest"]')) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  setUpTabs();
  load().then(start, failed);
})();
