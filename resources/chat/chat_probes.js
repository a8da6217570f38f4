// The checks of the chat page self-test, run inside the chat page.
// zunaProbe.run(stage) looks at the page after the program's changes for that
// stage and posts {action: "test-" + stage, checks: [{label, pass, host}]};
// `host` names a part of the check that only the host can see ("routing":
// the sender click and the context menu reached its callbacks once each;
// "copy": the host's copy completed with true).
window.zunaProbe = window.zunaProbe || (function () {
  'use strict';

  const seen = { copies: [], firstText: null, range: null };

  function visibleTab() {
    return document.querySelector('body>div:not([hidden])');
  }
  function rows() {
    const tab = visibleTab();
    return tab ? Array.from(tab.children) : [];
  }
  function row(i) {
    const all = rows();
    return all[i < 0 ? all.length + i : i] || null;
  }
  function body(node) {
    return node && (node.querySelector('.t2') || node.querySelector('p'));
  }
  function anchor(node) {
    return node && node.querySelector('[data-sender]');
  }
  function firstTextNode(node) {
    const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    return walker.nextNode();
  }
  function style(node) {
    return node ? getComputedStyle(node) : {};
  }
  function px(value) {
    return parseFloat(value);
  }
  function atBottom() {
    return window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 2;
  }
  function literal(node, text) {
    return !!node && node.textContent.indexOf(text) >= 0;
  }
  function noInjectedImage() {
    return !document.querySelector('img[src="x"]');
  }
  function badges(node) {
    return node ? node.querySelectorAll('.sender-identity') : [];
  }
  function emoji(node, id) {
    return node ? node.querySelector('img.room-emoji[data-emoji="' + id + '"]') : null;
  }
  function classOf(node) {
    return node && node.firstElementChild ? node.firstElementChild.className : '';
  }
  function frames(n) {
    return new Promise(function (done) {
      (function step(left) {
        if (left === 0) done();
        else requestAnimationFrame(function () { step(left - 1); });
      })(n);
    });
  }

  const stages = {
    initial: function () {
      const first = row(0);
      const text = firstTextNode(body(first));
      if (text) {
        seen.firstText = text;
        const range = document.createRange();
        range.setStart(text, 6);
        range.setEnd(text, 10);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        seen.range = range;
      }
      document.addEventListener('copy', function () { seen.copies.push(getSelection().toString()); });
      const sender = anchor(first);
      if (sender) sender.click();
      const clicked = !!sender;
      const target = body(first);
      if (target)
        target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));

      const firstAnchor = anchor(first);
      const lastFixture = row(30);
      const pictures = first ? Array.from(first.querySelectorAll('img.room-emoji')) : [];
      const e209 = emoji(first, 209);
      const e326 = emoji(first, 326);
      const e321 = emoji(first, 321);
      return [
        ['Android premium sender badge takes precedence over protected inside sender target',
          !!firstAnchor && !!firstAnchor.querySelector('.sender-identity[data-file="P"]') &&
          !firstAnchor.querySelector('[data-file="R"]') && !!lastFixture && badges(lastFixture).length === 0],
        ['Browser selects characters inside a body without adding sender/time',
          getSelection().toString() === 'beta'],
        ['User markup is escaped and remains literal message text',
          literal(body(first), 'alpha beta gamma <img src=x>') && noInjectedImage()],
        ['Original inline emoji uses local raster data',
          pictures.length === 5 && pictures.every(function (img) { return img.src.indexOf('data:image/') === 0; })],
        ['Android raw animated assets retain fixed fifth-group sizes and only accept supported IDs',
          !!e209 && e209.src.indexOf('data:image/gif') === 0 && e209.getBoundingClientRect().width === 28 &&
          !!e326 && e326.getBoundingClientRect().width === 52 &&
          !!e321 && style(e321).animationName === 'roomEmojiBob' && literal(body(first), '[e193]')],
        ['Initial log scrolls to bottom with all messages',
          atBottom() && rows().length === 31 && rows().every(function (r) { return /^Q[0-6]$/.test(classOf(r)); })],
        ['Sender and body context route to distinct native actions', clicked && !!target, 'routing'],
      ];
    },
    append: function () {
      const text = firstTextNode(body(row(0)));
      const range = getSelection().rangeCount ? getSelection().getRangeAt(0) : null;
      return [
        ['Appending preserves existing DOM nodes and exact selection',
          !!text && text === seen.firstText && !!range && range.startContainer === text &&
          range.startOffset === 6 && range.endOffset === 10 && getSelection().toString() === 'beta'],
      ];
    },
    copy: function () {
      return [
        ['Browser copy event contains only selected substring',
          seen.copies.length > 0 && seen.copies.every(function (c) { return c === 'beta'; })],
        ['Context Copy invokes browser copy for the real selected range', seen.copies.length > 0, 'copy'],
      ];
    },
    private: function () {
      const all = rows();
      const tabs = document.querySelectorAll('body>div');
      return [
        ['Private tab is isolated and clears old selection',
          all.length === 1 && literal(all[0], 'Private fixture only') && tabs.length === 2 &&
          getSelection().toString() === ''],
      ];
    },
    return: function () {
      return [['Returning to public tab restores the existing log',
        rows().length === 32 && firstTextNode(body(row(0))) === seen.firstText]];
    },
    classic: function () {
      const all = rows();
      const first = row(0);
      const lastFixture = row(30);
      return [
        ['Classic mode uses original inline sender badges without modern headers/time',
          all.length === 32 && all.every(function (r) { return /^e[0-6]$/.test(classOf(r)); }) &&
          !document.querySelector('body>div:not([hidden]) .Q0, body>div:not([hidden]) .n2, ' +
            'body>div:not([hidden]) .ti, body>div:not([hidden]) .t2') &&
          all.every(function (r) { return r.querySelectorAll('span').length === 1; }) &&
          badges(anchor(first)).length === 1 && badges(lastFixture).length === 0],
        ['Classic inherits original e* spacing and escaped inline body',
          literal(body(first), '<img src=x>') && noInjectedImage() &&
          style(first.firstElementChild).marginTop === '8px' && style(body(first)).display === 'inline'],
      ];
    },
    sizes: function () {
      const firstSize = px(style(row(0).firstElementChild).fontSize);
      const lastSize = px(style(row(-1).firstElementChild).fontSize);
      return [['Message point size is captured per row; changing composer does not resize old rows',
        firstSize >= 13 && firstSize <= 14 && lastSize === 24]];
    },
    special: function () {
      const all = rows();
      const modern = all.filter(function (r) { return /^Q[0-6]$/.test(classOf(r)); });
      const broadcast = row(-2);
      const welcome = row(-1);
      const pb3 = broadcast && broadcast.querySelector('.pb1 .pb3');
      const pb4 = broadcast && broadcast.querySelector('.pb1 .pb4');
      const blue = 'rgb(223, 232, 255)';
      return [
        ['Public announcement uses recovered pb* HTML and blue background',
          modern.length === 33 && !!pb3 && !!pb4 && style(pb3).backgroundColor === blue &&
          style(pb4).backgroundColor === blue && literal(pb3, 'Broadcast fixture') &&
          literal(pb4, 'Public <safe>') && !!pb4.querySelector('img.room-emoji') && !!broadcast.querySelector('.pb2')],
        ['Modern welcome uses original compact wl3/wl4 and line breaks',
          !!welcome && !!welcome.querySelector('.wl3>.wl4') && !welcome.querySelector('.n2, .ti, .pb3') &&
          !!welcome.querySelector('.wl4 br') && literal(welcome, 'Welcome <safe>') &&
          literal(welcome, 'Second line')],
      ];
    },
    'modern-notice': function () {
      const notice = row(-1);
      const text = notice && notice.querySelector('.AA2>.t3');
      return [['Modern alert retains original yellow AA2/t3 presentation and escaped text',
        !!text && text.textContent === 'Notice <safe>' && noInjectedImage() &&
        style(text).backgroundColor === 'rgb(255, 255, 217)']];
    },
    'classic-welcome': function () {
      const all = rows();
      const broadcast = row(-3);
      const welcome = row(-2);
      const before = all[all.length - 4];
      const table = broadcast && broadcast.querySelector('table.tb3');
      const beforeBox = before ? before.getBoundingClientRect() : null;
      return [
        ['Classic broadcast uses the recovered white al2/al3 blocks inside the gray framed table',
          !!table && !!table.querySelector('.al1 .al2') && !!table.querySelector('.al1 .al3') &&
          style(table).backgroundColor === 'rgb(255, 255, 255)' &&
          style(table.querySelector('.al2')).backgroundColor === 'rgb(255, 255, 255)' &&
          style(table.querySelector('.al1')).backgroundColor === 'rgb(240, 240, 240)' &&
          !broadcast.querySelector('.pb1')],
        ['Classic welcome uses the original centered tb2/wl1/wl2 table',
          !!welcome && !!welcome.querySelector('table.tb2[align="center"] .wl1 .wl2') &&
          !welcome.querySelector('.wl3')],
        ['Classic floated rows retain their height and never overlap a public announcement background',
          !!beforeBox && beforeBox.height > 0 && !!broadcast &&
          broadcast.getBoundingClientRect().top >= beforeBox.bottom - 0.5],
      ];
    },
    'classic-notice': function () {
      const notice = row(-1);
      const table = notice && notice.querySelector('table.tx1');
      return [['Classic alert uses recovered gray tx1 table without the modern yellow icon strip',
        !!table && !!table.querySelector('th>span') && table.textContent === 'Notice <safe>' &&
        !notice.querySelector('.AA2, .t3') && style(table).backgroundColor === 'rgb(240, 240, 240)']];
    },
    master: function () {
      const sender = anchor(row(0));
      const s = style(sender);
      return [['Classic master keeps original bold role color and a single sender badge',
        !!sender && s.fontWeight === '700' && !sender.querySelector('span') &&
        s.color === 'rgb(202, 4, 4)' && badges(sender).length === 1]];
    },
  };

  return {
    run: function (stage) {
      const probe = stages[stage];
      if (!probe) return;
      frames(2).then(function () {
        const checks = probe().map(function (c) { return { label: c[0], pass: !!c[1], host: c[2] || '' }; });
        chrome.webview.postMessage(JSON.stringify({ action: 'test-' + stage, checks: checks }));
      });
    },
  };
})();
