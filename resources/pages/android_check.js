// The phases of the viewer and editor page's self-test, run inside the page
// by the program (and by scripts/page-check in Chromium): the host runs this
// file followed by "zunaAndroidCheck.run(N);", and phase N renders its
// fixture, acts as a user and posts {"action":"android-check","phase":N,...}
// with what it found. Page errors during a phase post "android-error".
window.zunaAndroidCheck = (function () {
  'use strict';
  const kPixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  const kLit = '#4caf50';
  // The password step's values; phase 2 hands them to the host as "expect",
  // which compares them with the "savePassword" that phase 3 brings.
  const fixture = { currentPassword: 'old-Fixture-7', newPassword: 'new-Fixture-8', nameCode: 'code-Fixture-9' };
  const kLiteralName = 'Fixture <img src=x>';

  function post(fields) {
    chrome.webview.postMessage(JSON.stringify(Object.assign({ action: 'android-check' }, fields)));
  }

  function settled() {
    return Promise.all([document.fonts.load('500 17px Tajawal', 'aب'), document.fonts.load('700 17px Tajawal', 'aب')])
      .then(function () { return document.fonts.ready; })
      .then(function () { return window.zunaPage.frames(2); });
  }

  function profile(page, album) {
    return {
      language: 'ar', accent: '#3F51B5', name: kLiteralName, portrait: kPixel, cover: kPixel,
      message: 'About', statusLine: 'Android mood',
      fields: { realName: 'اسم تجريبي', gender: 'Male', birthDate: '2000-01-02', nationality: 'Fixture land',
        location: 'Fixture city', relationship: 'Single', work: 'Tester' },
      stats: { views: '12', active: '25', talking: '7', bans: '2', presenceLevel: '2' },
      social: [{ enabled: true, value: '/fixture' }, { enabled: false, value: '' }, { enabled: false, value: '' },
        { enabled: false, value: '' }, { enabled: false, value: '' }],
      album: album, own: false, page: page,
    };
  }

  function input(element, value) {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }

  function literal(selector, text) {
    const node = document.querySelector(selector);
    return !!node && node.textContent === text && !document.querySelector('img[src="x"]');
  }

  const phases = [
    function () {
      window.zunaRender(profile(0, []));
      return settled().then(function () {
        const portrait = document.querySelector('.portrait').getBoundingClientRect();
        const cards = Array.from(document.querySelectorAll('.stat'));
        const bars = cards.length > 1 ? Array.from(cards[1].querySelectorAll('rect')) : [];
        post({
          phase: 0,
          circle: portrait.width > 0 && Math.abs(portrait.width - portrait.height) <= 1,
          inside: cards.length === 4 && cards.every(function (card) { return card.scrollWidth <= card.clientWidth; }),
          rtl: getComputedStyle(document.documentElement).direction === 'rtl' && document.documentElement.dir === 'rtl',
          font: document.fonts.check('500 17px Tajawal') && Array.from(document.fonts).some(function (face) {
            return face.family.replace(/["']/g, '') === 'Tajawal' && face.status === 'loaded';
          }),
          literal: literal('.name', kLiteralName),
          stats: cards.length === 4 && cards[2].querySelector('strong').textContent === '7',
          presence: bars.length === 4 && bars.filter(function (bar) { return bar.getAttribute('fill') === kLit; }).length === 2,
          mood: !!document.querySelector('.mood') && document.querySelector('.mood').textContent === 'Android mood',
          tabs: document.querySelectorAll('.tabs button').length === 3,
          local: window.zunaPage.onlyLocalAddresses(),
        });
      });
    },
    function () {
      window.zunaRender(profile(1, []));
      const values = Array.from(document.querySelectorAll('.info-list .info-value')).map(function (node) {
        return node.textContent;
      });
      window.zunaRender(profile(2, [{ dataUrl: kPixel }]));
      return settled().then(function () {
        post({
          phase: 1,
          info: values.length === 7 && values[0] === 'اسم تجريبي' && values[1] === 'Male',
          photos: document.querySelectorAll('.photos img').length === 1,
        });
      });
    },
    function () {
      window.zunaEditorRender({
        language: 'en', accent: '#3F51B5', premium: true, expiry: '3 days', reset: true, passwordMode: false,
        profile: { realName: 'Fixture', gender: '', birthDate: '', nationality: '', location: '', relationship: '',
          work: '', aboutMe: 'About', mood: 'Mood', style: 0, social: [] },
      });
      const fields = document.querySelectorAll('.field .entry').length;
      input(document.getElementById('field-realName'), 'Edited name');
      const buttons = document.querySelectorAll('.footer button');
      buttons[buttons.length - 1].click();
      const text = document.body.innerText;
      return settled().then(function () {
        post({
          phase: 2,
          expect: fixture,
          fields: fields === 9,
          expiry: document.querySelector('.expiry').textContent.indexOf('3 days') >= 0,
          labels: ['Info', 'Social', 'Photos'].every(function (word) { return text.indexOf(word) >= 0; }),
        });
      });
    },
    function () {
      document.querySelector('.action').click();
      const inputs = Array.from(document.querySelectorAll('.edit-password input.entry'));
      [fixture.currentPassword, fixture.newPassword, fixture.newPassword, fixture.nameCode].forEach(function (value, i) {
        input(inputs[i], value);
      });
      document.querySelector('.show-password input').click();
      const visible = inputs.length === 4 && inputs.every(function (node) { return node.type === 'text'; });
      const buttons = document.querySelectorAll('.footer button');
      buttons[buttons.length - 1].click();
      return settled().then(function () { post({ phase: 3, fields: inputs.length === 4, visible: visible }); });
    },
    function () {
      window.zunaImageRender({
        language: 'en', accent: '#3F51B5', dataUrl: kPixel, caption: 'Fixture caption', date: '2000-01-02 03:04',
        own: true, commentsAllowed: true,
        comments: [{ id: 'comment-1', username: 'Writer', text: 'Literal <img src=x>', createdAt: '2000-01-02 03:05',
          canDelete: true }],
        busy: false, capabilities: { deletePhoto: true, submitComment: false, legacyFlag: false },
      });
      const safe = literal('.comment span', 'Literal <img src=x>');
      document.querySelector('.comment button').click();
      input(document.querySelector('.comment-form textarea'), '   A real comment  ');
      document.querySelector('.comment-form button').click();
      return settled().then(function () { post({ phase: 4, safe: safe }); });
    },
    function () {
      window.zunaImageRender({
        language: 'en', accent: '#3F51B5', dataUrl: kPixel, caption: '', date: '', own: false,
        commentsAllowed: false, comments: [], busy: false,
        capabilities: { deletePhoto: false, submitComment: false, legacyFlag: true },
      });
      return settled().then(function () {
        const tools = Array.from(document.querySelectorAll('.photo-tools button'));
        post({
          phase: 5,
          restricted: !document.querySelector('.comment-form') &&
            !tools.some(function (button) { return button.textContent.trim() === 'Delete'; }),
        });
      });
    },
  ];

  function run(phase) {
    try {
      Promise.resolve(phases[phase]()).catch(function (error) { fail(error); });
    } catch (error) {
      fail(error);
    }
  }

  function fail(error) {
    chrome.webview.postMessage(JSON.stringify({ action: 'android-error', message: String(error && error.message || error) }));
  }

  return { run: run };
})();
