// The chat page's side of the bridge to the program. The program calls
// zunaChatSync (which also brings each picture of a picture line once, and
// lets go of those no row names any more), zunaChatBottom, zunaChatStatus and
// zunaChatForget; the page posts "chat-state", "chat-context" and
// "chat-sender" messages back, each a JSON text.
(function () {
  'use strict';

  // Tab id (text) -> { box: its container, scroll: saved scroll position }.
  const tabs = new Map();
  let active = null;
  // Picture key (text) -> data URL: the pictures of picture lines, sent once;
  // a row names its picture by key in the data-picture of its img.
  const pictures = new Map();

  function post(message) {
    if (window.chrome && chrome.webview) chrome.webview.postMessage(JSON.stringify(message));
  }

  function hasSelection() {
    return getSelection().toString() !== '';
  }

  function atBottom() {
    return window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 2;
  }

  function reportState() {
    post({ action: 'chat-state', bottom: atBottom(), selected: hasSelection() });
  }

  function showPictures(node) {
    for (const img of node.querySelectorAll('img[data-picture]')) {
      const url = pictures.get(img.dataset.picture);
      if (url !== undefined) img.src = url;
    }
  }

  function setRow(node, html) {
    node.innerHTML = html;
    node.zunaHtml = html;
    showPictures(node);
  }

  function showTab(id) {
    let tab = tabs.get(id);
    if (!tab) {
      tab = { box: document.createElement('div'), scroll: 0 };
      tabs.set(id, tab);
      document.body.appendChild(tab.box);
    }
    if (active !== tab) {
      if (active) {
        active.scroll = window.scrollY;
        active.box.hidden = true;
      }
      getSelection().removeAllRanges();
      tab.box.hidden = false;
      active = tab;
      window.scrollTo(0, tab.scroll);
    }
    return tab;
  }

  window.zunaChatSync = function (id, rows, font, size, added, dropped) {
    for (const picture of added || []) pictures.set(picture.id, picture.url);
    const tab = showTab(id);
    document.body.style.fontFamily = font;
    document.body.style.fontSize = size + 'pt';

    const wanted = new Set(rows.map(function (row) { return row.id; }));
    const nodes = new Map();
    for (const node of Array.from(tab.box.children)) {
      if (wanted.has(node.dataset.id)) nodes.set(node.dataset.id, node);
      else node.remove();
    }
    for (const row of rows) {
      let node = nodes.get(row.id);
      if (!node) {
        node = document.createElement('div');
        node.dataset.id = row.id;
        node.style.display = 'flow-root';
        setRow(node, row.html);
        tab.box.appendChild(node);
        nodes.set(row.id, node);
      } else if (node.zunaHtml !== row.html) {
        setRow(node, row.html);
      }
    }
    for (const key of dropped || []) pictures.delete(key);
    reportState();
  };

  window.zunaChatBottom = function () {
    window.scrollTo(0, document.documentElement.scrollHeight);
    reportState();
  };

  window.zunaChatStatus = reportState;

  window.zunaChatForget = function (id) {
    const tab = tabs.get(id);
    if (!tab) return;
    if (tab === active) {
      getSelection().removeAllRanges();
      active = null;
    }
    tab.box.remove();
    tabs.delete(id);
    reportState();
  };

  window.addEventListener('scroll', reportState);
  document.addEventListener('selectionchange', reportState);
  document.addEventListener('load', reportState, true);
  document.addEventListener('dragstart', function (event) { event.preventDefault(); });
  document.addEventListener('contextmenu', function (event) {
    event.preventDefault();
    event.stopPropagation();
    post({ action: 'chat-context', selected: hasSelection() });
  });
  document.addEventListener('click', function (event) {
    const sender = event.target instanceof Element ? event.target.closest('[data-sender]') : null;
    if (sender) post({ action: 'chat-sender', id: sender.getAttribute('data-sender') });
  });
})();
