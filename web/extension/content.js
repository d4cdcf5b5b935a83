// Marks each datastring in the page a person reads and shows its writer's
// profile in a small panel on hover or focus. Finding and reading datastrings
// is the core's work (worker.js); this script only gathers the page's texts
// and puts marks around what the core found. The profile is drawn in a page
// of the extension's own (panel.html), framed beside the mark: the page the
// mark stands in never holds its text, and the frame's size is the same
// whatever it shows. Nothing from the page or a questionnaire becomes markup.
'use strict';

(() => {
  // Elements whose text a reader does not read as the page's, and what the
  // person is writing: their texts are left alone. The first ones hold only
  // text, so their text nodes are known by the parent alone.
  const hidden = ['script', 'style', 'noscript', 'textarea', 'template', 'option', 'title'];
  const unreadSelector = 'svg, math, code, select, iframe, object, ' +
    '[contenteditable]:not([contenteditable="false"]), polldeck-panel';
  // What holds one writer's message: a forum post, a list archive's message
  // body, a webmail message.
  const postSelector = 'article, [role="article"], pre, .post, .message, li, td';
  const quoteSelector = 'blockquote, q, .quote';

  const ask = (message) => chrome.runtime.sendMessage(message);

  // The marks this script made, with the kind and the datastring each had
  // then. A page can make an element that looks like a mark, or change one;
  // only these open a panel, and only with what they were made with.
  const ownMarks = new WeakMap();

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
      if (!hiddenParents.has(node.parentNode.localName) && !ownMarks.has(node.parentNode)) nodes.push(node);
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
  for (const kind of ['own', 'quote', 'earlier']) {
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
      const datastring = data.slice(at, at + length);
      mark.textContent = datastring;
      ownMarks.set(mark, { kind, datastring });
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
    // For the tests: how many marks, how long the reader waited for them,
    // and how much of that was the extension's. Kept in this script's own
    // world, which the page does not see: a page learns nothing of the
    // extension but the marks themselves.
    const done = performance.now();
    const own = gathered - began + done - drawn.by(answered);
    globalThis.polldeckMarked = { marks: marked, waited: done - since, own };
  }

  // The panel: a frame of the extension's own page, in a shadow root of its
  // own so that the page's styles do not reach it. The page can see that a
  // panel is open, never what it says: the frame is another origin's, and
  // its size and place come from the mark's place and the window alone.
  const host = document.createElement('polldeck-panel');
  const shadow = host.attachShadow({ mode: 'closed' });
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(`
    iframe { position: fixed; z-index: 2147483647; box-sizing: border-box; margin: 0; padding: 0;
      border: 0; border-radius: 6px; background: #fff; box-shadow: 0 4px 14px rgba(0,0,0,0.25); }`);
  shadow.adoptedStyleSheets = [sheet];
  const frame = document.createElement('iframe');
  frame.title = "Writer's profile";
  shadow.append(frame);
  const panelPage = chrome.runtime.getURL('panel.html');

  let shownFor = null;
  let asked = 0;

  // Beside the mark, never over it: below it, or above where there is more
  // room, as high as that room allows.
  function place(mark) {
    const box = mark.getBoundingClientRect();
    const below = window.innerHeight - box.bottom - 14;
    const above = box.top - 14;
    const width = Math.min(416, window.innerWidth - 16);
    const height = Math.min(Math.max(below, above, 80), 360);
    const left = Math.max(8, Math.min(box.left, window.innerWidth - width - 8));
    const top = height <= below || below >= above ? box.bottom + 6 : box.top - 6 - height;
    for (const [name, value] of [['width', width], ['height', height], ['left', left], ['top', top]]) {
      frame.style.setProperty(name, `${value}px`);
    }
  }

  // The worker keeps what the mark was made with under a ticket of its own;
  // the frame shows what the worker gives it for that ticket.
  async function open(mark) {
    if (shownFor === mark && host.isConnected) return;
    shownFor = mark;
    const turn = ++asked;
    const answer = await ask({ type: 'panel', ...ownMarks.get(mark) });
    if (turn !== asked || !answer?.ticket) return;
    frame.src = `${panelPage}#${answer.ticket}`;
    place(mark);
    if (!host.isConnected) document.documentElement.append(host);
    mark.setAttribute('aria-expanded', 'true');
  }

  function close() {
    ++asked;
    host.remove();
    if (shownFor) shownFor.setAttribute('aria-expanded', 'false');
    shownFor = null;
  }

  // Only what the person does counts, and only on marks of this script's:
  // a page's own events and look-alike marks open nothing.
  function markOf(event) {
    if (!event.isTrusted) return null;
    for (let e = event.target; e instanceof Element; e = e.parentElement) {
      if (ownMarks.has(e)) return e;
    }
    return null;
  }
  document.addEventListener('mouseover', (event) => {
    const mark = markOf(event);
    if (mark) open(mark);
  });
  document.addEventListener('mouseout', (event) => {
    const mark = markOf(event);
    if (mark && mark === shownFor && mark !== document.activeElement &&
        event.relatedTarget !== host) close();
  });
  host.addEventListener('mouseleave', (event) => {
    if (event.isTrusted && shownFor && shownFor !== document.activeElement) close();
  });
  document.addEventListener('focusin', (event) => {
    if (!event.isTrusted) return;
    const mark = markOf(event);
    if (mark) open(mark);
    else if (event.target !== host) close();
  });
  document.addEventListener('keydown', (event) => {
    if (!event.isTrusted) return;
    if (event.key === 'Escape' && host.isConnected) {
      event.stopPropagation();
      close();
    } else if ((event.key === 'Enter' || event.key === ' ') && markOf(event)) {
      event.preventDefault();
      open(markOf(event));
    }
  }, true);
  window.addEventListener('scroll', () => shownFor && host.isConnected && place(shownFor), { passive: true });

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
