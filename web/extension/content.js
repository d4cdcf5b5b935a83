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
  const hidden = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'TEMPLATE', 'OPTION', 'TITLE']);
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

  // The page's text nodes under root that hold more than blanks.
  function textNodes(root) {
    const nodes = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!hidden.has(n.parentNode.nodeName) && /\S/.test(n.data)) nodes.push(n);
    }
    return nodes;
  }

  // Where each node's first line is in the text the nodes make one per line.
  function firstLines(nodes) {
    const first = new Array(nodes.length);
    let line = 0;
    nodes.forEach((node, i) => {
      first[i] = line;
      for (let at = node.data.indexOf('\n'); at !== -1; at = node.data.indexOf('\n', at + 1)) ++line;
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

  // The marks: the last datastring a post's writer wrote is theirs; one in a
  // quote is another writer's, quoted; one before theirs is an earlier one.
  // marks are [line, column, length, quoted] as the worker gives them.
  function placeMarks(nodes, marks) {
    const first = firstLines(nodes);
    const found = [];
    for (const [line, column, length, quotedLine] of marks) {
      const i = nodeOfLine(first, line);
      const node = nodes[i];
      const parent = node.parentElement;
      if (!parent || parent.closest(unreadSelector)) continue;
      const quoted = Boolean(quotedLine) || Boolean(parent.closest(quoteSelector));
      const post = parent.closest(postSelector) || document.body;
      found.push({ node, at: offsetOfLine(node.data, line - first[i]) + column, length, quoted, post });
    }
    const last = new Map();
    for (const f of found) if (!f.quoted) last.set(f.post, f);
    // From the end, so that splitting a node leaves the places before intact.
    for (let i = found.length - 1; i >= 0; --i) {
      const f = found[i];
      const kind = f.quoted ? 'quote' : last.get(f.post) === f ? 'own' : 'earlier';
      const string = f.node.splitText(f.at);
      string.splitText(f.length);
      const span = document.createElement('span');
      span.setAttribute('data-polldeck', kind);
      span.tabIndex = 0;
      span.setAttribute('role', 'button');
      string.parentNode.insertBefore(span, string);
      span.appendChild(string);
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

  async function markUnder(root) {
    const begun = performance.now();
    const nodes = textNodes(root);
    if (!nodes.length) return;
    const answer = await ask({ type: 'marks', text: nodes.map((n) => n.data).join('\n') });
    if (!answer || answer.error || !answer.marks.length) return;
    if (!marked) document.adoptedStyleSheets = [...document.adoptedStyleSheets, markSheet];
    // The marks' own changes are not the page's new messages.
    observer.disconnect();
    marked += placeMarks(nodes, answer.marks);
    observe();
    // For the reader's tools and the tests: how many marks, how long it took.
    document.documentElement.setAttribute('data-polldeck-marked',
                                          `${marked} ${(performance.now() - begun).toFixed(1)}`);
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
  // are marked as they come.
  const waiting = new Set();
  let timer = 0;
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeType === Node.ELEMENT_NODE && node !== host && !node.closest(unreadSelector)) {
          waiting.add(node);
        }
      }
    }
    if (waiting.size && !timer) {
      timer = setTimeout(() => {
        timer = 0;
        const roots = [...waiting].filter((n) => n.isConnected &&
          ![...waiting].some((other) => other !== n && other.contains(n)));
        waiting.clear();
        for (const root of roots) markUnder(root);
      }, 200);
    }
  });
  const observe = () => observer.observe(document.body, { childList: true, subtree: true });
  observe();

  markUnder(document.body);
})();
