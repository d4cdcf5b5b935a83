// Marks each datastring in the page a person reads and shows its writer's
// profile in a small panel on hover or focus. Finding and reading datastrings
// is the core's work (worker.js); this script only gathers the page's texts,
// puts marks around what the core found, and draws the core's answers with
// textContent. Nothing from the page or a questionnaire becomes markup.
'use strict';

(() => {
  // Elements whose text a reader does not read as the page's, and what the
  // person is writing: their texts are left alone. The first ones hold only
  // text, so their text nodes are known by the parent alone.
  const hidden = ['script', 'style', 'noscript', 'textarea', 'template', 'option', 'title'];
  const unreadSelector = 'svg, math, code, select, iframe, object, ' +
    '[contenteditable]:not([contenteditable="false"]), [data-polldeck], polldeck-panel';
  // What holds one writer's message: a forum post, a list archive's message
  // body, a webmail message.
  const postSelector = 'article, [role="article"], pre, .post, .message, li, td';
  const quoteSelector = 'blockquote, q, .quote';

  const ask = (message) => chrome.runtime.sendMessage(message);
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

  // The text nodes under root that may hold a datastring. Both of the core's
  // markers start with "... P", and a CR may stand inside one, so a text
  // without either holds none; the browser picks those out itself, which
  // spares a page of thousands of posts a look at each of its texts from here.
  // Those few are then asked whether they stand in a script or the like, which
  // costs less here than in the browser's query.
  const mayHold = ".//text()[contains(., '... P') or contains(., '\r')]";
  const hiddenParents = new Set(hidden);

  function textNodes(root) {
    const found = document.evaluate(mayHold, root, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    const nodes = [];
    for (let i = 0; i < found.snapshotLength; ++i) {
      const node = found.snapshotItem(i);
      if (!hiddenParents.has(node.parentNode.localName)) nodes.push(node);
    }
    return nodes;
  }

  // Where each text's first line is in the text they make one per line.
  function firstLines(texts) {
    const first = new Array(texts.length);
    let line = 0;
    texts.forEach((text, i) => {
      first[i] = line;
      for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) ++line;
      ++line;
    });
    return first;
  }

  function nodeOfLine(first, line) {
    let low = 0;
    let high = first.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (first[middle] <= line) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  function offsetOfLine(data, lines) {
    let at = 0;
    for (let i = 0; i < lines; ++i) at = data.indexOf('\n', at) + 1;
    return at;
  }

  // A mark of each kind as the page gets it: focusable, announced as a
  // button. Copies of these cost the page one change each.
  const markTemplates = {};
  for (const kind of Object.keys(labels)) {
    const mark = document.createElement('span');
    mark.setAttribute('data-polldeck', kind);
    mark.tabIndex = 0;
    mark.setAttribute('role', 'button');
    markTemplates[kind] = mark;
  }

  // Puts the node's marks ({ at, length, kind }, in order) in place at once:
  // the node keeps the text before the first, the rest follows it as text and
  // marks, so the page changes once per node whatever it holds. data is the
  // node's text, as already read from it.
  function markNode(node, data, spots) {
    const parts = [];
    let from = spots[0].at;
    for (const { at, length, kind } of spots) {
      if (at > from) parts.push(data.slice(from, at));
      const mark = markTemplates[kind].cloneNode(false);
      mark.textContent = data.slice(at, at + length);
      parts.push(mark);
      from = at + length;
    }
    if (from < data.length) parts.push(data.slice(from));
    if (spots[0].at === 0) {
      node.replaceWith(...parts);
    } else {
      node.after(...parts);
      node.data = data.slice(0, spots[0].at);
    }
  }

  // Where each of the nodes under root stands: the element it is in, the post
  // that holds it and whether it is in a quote; null where it is not read.
  function placesOf(root, nodes) {
    // Most pages hold no quote, code or editable area: then no text need ask
    // whether it stands in one.
    const either = `${unreadSelector}, ${quoteSelector}`;
    const apart = Boolean(root.querySelector(either) || root.parentElement?.closest(either));
    return nodes.map((node) => {
      const parent = node.parentElement;
      if (!parent || (apart && parent.closest(unreadSelector))) return null;
      return { parent, post: parent.closest(postSelector) || document.body,
               quoted: apart && Boolean(parent.closest(quoteSelector)) };
    });
  }

  // The marks: the last datastring a post's writer wrote is theirs; one in a
  // quote is another writer's, quoted; one before theirs is an earlier one.
  // marks are [line, column, length, quoted] as the worker gives them, in the
  // order of the text. Where the page changed or moved a text while the core
  // looked, its element goes into changed, to be marked anew.
  function placeMarks(nodes, texts, places, marks, changed) {
    const first = firstLines(texts);
    const found = [];
    for (const [line, column, length, quotedLine] of marks) {
      const i = nodeOfLine(first, line);
      const node = nodes[i];
      const place = places[i];
      if (!place) continue;
      if (node.data !== texts[i] || node.parentElement !== place.parent) {
        if (node.parentElement) changed.push(node.parentElement);
        continue;
      }
      const quoted = Boolean(quotedLine) || place.quoted;
      found.push({ node, data: texts[i], at: offsetOfLine(texts[i], line - first[i]) + column, length,
                   quoted, post: place.post });
    }
    const last = new Map();
    for (const f of found) if (!f.quoted) last.set(f.post, f);
    for (let i = 0; i < found.length;) {
      const node = found[i].node;
      const spots = [];
      for (; i < found.length && found[i].node === node; ++i) {
        const f = found[i];
        spots.push({ at: f.at, length: f.length,
                     kind: f.quoted ? 'quote' : last.get(f.post) === f ? 'own' : 'earlier' });
      }
      markNode(node, found[i - 1].data, spots);
    }
    return found.length;
  }

  // How marks look: in a sheet of the extension's own, which the page's
  // Content-Security-Policy lets in as it lets no inline style.
  const markSheet = new CSSStyleSheet();
  markSheet.replaceSync(`
    [data-polldeck] { outline: 1px dashed #718096; outline-offset: 1px; border-radius: 2px; cursor: help; }
    [data-polldeck="own"] { outline: 2px solid #2b6cb0; }
    [data-polldeck]:focus-visible { outline: 3px solid #dd6b20; }`);
  let marked = 0;

  // Adopting the marks' sheet makes the browser look at the page's styles
  // again: done before it first lays out a page that may hold datastrings,
  // it costs that page nothing later.
  function adoptMarkSheet() {
    if (!document.adoptedStyleSheets.includes(markSheet)) {
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, markSheet];
    }
  }

  // When the browser was done drawing the page after from, to leave that out
  // of the extension's time: the end of the next frame it renders (a task
  // queued in a frame's callback runs only after that frame's style, layout
  // and paint), or, where the core's answer can only be taken up after that
  // frame, the moment it is; from itself where no frame came between.
  function drawnAfter(from) {
    const drawn = { framed: false, at: undefined };
    requestAnimationFrame(() => {
      drawn.framed = true;
      setTimeout(() => { drawn.at ??= performance.now(); });
    });
    drawn.by = (now) => drawn.at ?? (drawn.framed ? now : from);
    return drawn;
  }

  // since is when root's text was there: when the browser had read the page,
  // or when the page added root. Besides the time the reader waited from
  // then, the extension's own part of it is kept: its work before the core's
  // answer and from when the page was drawn to the marks in place, which
  // leaves out what the browser does for the page itself meanwhile.
  async function markUnder(root, since) {
    const began = performance.now();
    const nodes = textNodes(root);
    if (!nodes.length) return;
    const texts = nodes.map((n) => n.data);
    const asked = ask({ type: 'marks', text: texts.join('\n') });
    adoptMarkSheet();
    // The core's answer takes a while to come back: meanwhile, where the
    // texts stand.
    const places = placesOf(root, nodes);
    const gathered = performance.now();
    const drawn = drawnAfter(gathered);
    const answer = await asked;
    const answered = performance.now();
    if (!answer || answer.error || !answer.marks.length) return;
    // The marks' own changes are not the page's new messages.
    observer.disconnect();
    const changed = [];
    marked += placeMarks(nodes, texts, places, answer.marks, changed);
    observe();
    markLater(changed);
    // For the reader's tools and the tests: how many marks, how long the
    // reader waited for them, and how much of that was the extension's.
    const done = performance.now();
    const own = gathered - began + done - drawn.by(answered);
    document.documentElement.setAttribute('data-polldeck-marked',
                                          `${marked} ${(done - since).toFixed(1)} ${own.toFixed(1)}`);
  }

  // The panel, in a shadow root of its own so that the page's styles do not
  // reach it and its scripts cannot read it.
  const host = document.createElement('polldeck-panel');
  const shadow = host.attachShadow({ mode: 'closed' });
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(`
    .panel { position: fixed; z-index: 2147483647; box-sizing: border-box;
      max-width: min(26rem, calc(100vw - 16px)); overflow: auto;
      padding: 0.6rem 0.8rem; background: #fff; color: #1a202c; border: 1px solid #4a5568;
      border-radius: 6px; box-shadow: 0 4px 14px rgba(0,0,0,0.25);
      font: 14px/1.4 system-ui, sans-serif; text-align: left; white-space: normal; }
    .panel[hidden] { display: none; }
    .head { font-weight: 600; margin: 0 0 0.3rem; }
    .what { color: #4a5568; font-size: 12px; margin: 0 0 0.4rem; overflow-wrap: anywhere; }
    dl { margin: 0; }
    dt { font-weight: 600; margin-top: 0.35rem; overflow-wrap: anywhere; }
    dd { margin: 0 0 0 1rem; overflow-wrap: anywhere; }
    .note { margin: 0.4rem 0 0; white-space: pre-wrap; overflow-wrap: anywhere; }
    .warn { color: #9b2c2c; }`);
  shadow.adoptedStyleSheets = [sheet];
  const panel = element('div', undefined, 'panel');
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', "Writer's profile");
  panel.hidden = true;
  shadow.append(panel);

  let shownFor = null;
  let asked = 0;

  // Beside the mark, never over it: below it, or above where there is more
  // room, as high as that room.
  function place(mark) {
    const box = mark.getBoundingClientRect();
    const below = window.innerHeight - box.bottom - 14;
    const above = box.top - 14;
    const room = Math.max(below, above, 80);
    panel.style.setProperty('max-height', `${Math.min(room, 480)}px`);
    const width = panel.offsetWidth;
    const height = panel.offsetHeight;
    const left = Math.max(8, Math.min(box.left, window.innerWidth - width - 8));
    const top = height <= below || below >= above ? box.bottom + 6 : box.top - 6 - height;
    panel.style.setProperty('left', `${left}px`);
    panel.style.setProperty('top', `${top}px`);
  }

  function draw(mark, result) {
    const kind = mark.getAttribute('data-polldeck');
    const content = [];
    const profile = result.profile;
    content.push(element('p', profile ? `Polldeck profile (${profile.name})` : 'Polldeck', 'head'));
    content.push(element('p', `${labels[kind][0].toUpperCase()}${labels[kind].slice(1)} datastring: ` +
                              mark.textContent, 'what'));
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
    panel.hidden = false;
    place(mark);
  }

  async function open(mark) {
    if (shownFor === mark && !panel.hidden) return;
    shownFor = mark;
    const ticket = ++asked;
    if (!host.isConnected) document.documentElement.append(host);
    const result = await ask({ type: 'read', datastring: mark.textContent });
    if (ticket !== asked || !result || result.error) return;
    draw(mark, result);
    mark.setAttribute('aria-expanded', 'true');
  }

  function close() {
    ++asked;
    panel.hidden = true;
    if (shownFor) shownFor.setAttribute('aria-expanded', 'false');
    shownFor = null;
  }

  const markOf = (target) => (target instanceof Element ? target.closest('[data-polldeck]') : null);
  document.addEventListener('mouseover', (event) => {
    const mark = markOf(event.target);
    if (mark) open(mark);
  });
  document.addEventListener('mouseout', (event) => {
    const mark = markOf(event.target);
    if (mark && mark === shownFor && mark !== document.activeElement &&
        event.relatedTarget !== host) close();
  });
  host.addEventListener('mouseleave', () => {
    if (shownFor && shownFor !== document.activeElement) close();
  });
  document.addEventListener('focusin', (event) => {
    const mark = markOf(event.target);
    if (mark) open(mark);
    else if (event.target !== host) close();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !panel.hidden) {
      event.stopPropagation();
      close();
    } else if ((event.key === 'Enter' || event.key === ' ') && markOf(event.target)) {
      event.preventDefault();
      open(markOf(event.target));
    }
  }, true);
  window.addEventListener('scroll', () => shownFor && !panel.hidden && place(shownFor), { passive: true });

  // Messages that arrive later (a webmail opening one, a thread loading more)
  // are marked as they come, together with whatever comes within a moment;
  // so is a text the page changed while the core looked at it. The reader
  // waits for their marks from when the first of them came.
  const waiting = new Set();
  let timer = 0;
  let seen = 0;
  function markLater(elements) {
    if (!elements.length) return;
    if (!waiting.size) seen = performance.now();
    for (const e of elements) waiting.add(e);
    if (!timer) {
      timer = setTimeout(() => {
        timer = 0;
        const roots = [...waiting].filter((n) => n.isConnected &&
          ![...waiting].some((other) => other !== n && other.contains(n)));
        waiting.clear();
        for (const root of roots) markUnder(root, seen);
      }, 200);
    }
  }
  const observer = new MutationObserver((records) => {
    const added = [];
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeType === Node.ELEMENT_NODE && node !== host && !node.closest(unreadSelector)) {
          added.push(node);
        }
      }
    }
    markLater(added);
  });
  const observe = () => observer.observe(document.body, { childList: true, subtree: true });

  // The script starts before the page is read, so that its texts are taken
  // up the moment the browser has read the whole page: before it first lays
  // all of it out, which it then does while the core looks. The reader waits
  // for the marks from that moment on.
  function start() {
    if (!document.body) return;
    observe();
    const read = performance.getEntriesByType('navigation')[0]?.domInteractive;
    markUnder(document.body, read ?? performance.now());
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
