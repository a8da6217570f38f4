// The steps of the photo-page self-test, run inside the reference pages by
// the program (and by scripts/page-check in Chromium): the host runs this
// file followed by "zunaPhotoCheck.run(STEP);". "verify" and "nonowner" drive
// the photo page and post "photo-verified" and "photo-nonowner" (the latter
// then clicks Back); "returned" drives the profile page's Photos tab and posts
// "photo-returned".
window.zunaPhotoCheck = (function () {
  'use strict';
  const kPixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  const kCaption = 'Fixture <img src=x>';
  const kDate = '2000-01-02T03:04:05Z';
  const kLabels = ['حذف', 'اضافة تعليق', 'اضافة', 'التعليقات', 'No comments', 'رجوع'];

  function post(message) {
    chrome.webview.postMessage(JSON.stringify(message));
  }

  function model(own) {
    return {
      dataUrl: kPixel, caption: kCaption, date: kDate, own: own, commentsAllowed: false,
      capabilities: { deletePhoto: true, submitComment: false, legacyFlag: !own },
    };
  }

  function decoded(images) {
    return Promise.all(images.map(function (image) {
      return image.decode ? image.decode().catch(function () {}) : null;
    }));
  }

  function shown(node) {
    return !!node && !node.hidden && getComputedStyle(node).display !== 'none' && node.getClientRects().length > 0;
  }

  function click(selector) {
    const node = document.querySelector(selector);
    if (node) node.click();
  }

  const steps = {
    verify: function () {
      window.zunaImageRender(model(true));
      const photo = document.getElementById('detail-photo');
      return Promise.all([document.fonts.load('18px "Noto Kufi Arabic"', 'اب'), document.fonts.load('900 14px "Font Awesome 6 Free"', '\uf1f8')])
        .then(function () { return document.fonts.ready; })
        .then(function () { return decoded([photo]); })
        .then(function () { return window.zunaPage.frames(2); })
        .then(function () {
          click('[data-action="legacyFlag"]');
          click('#deleteBtn');
          const text = document.body.textContent + ' ' + document.getElementById('comment-box').placeholder;
          const caption = document.querySelector('[data-slot="caption"]');
          const date = document.querySelector('[data-slot="date"]');
          post({
            action: 'photo-verified',
            font: document.fonts.check('18px "Noto Kufi Arabic"') && Array.from(document.fonts).some(function (face) {
              return face.family.replace(/["']/g, '') === 'Noto Kufi Arabic' && face.status === 'loaded';
            }),
            icons: document.fonts.check('900 14px "Font Awesome 6 Free"') && Array.from(document.fonts).some(function (face) {
              return face.family.replace(/["']/g, '') === 'Font Awesome 6 Free' && face.weight === '900' && face.status === 'loaded';
            }),
            labels: kLabels.every(function (label) { return text.indexOf(label) >= 0; }),
            own: shown(document.getElementById('deleteBtn')) && !shown(document.getElementById('flagBtn')),
            draft: document.getElementById('comment-box').disabled && document.getElementById('send-button').disabled,
            literal: !!caption && caption.textContent === kCaption && !document.querySelector('img[src="x"]'),
            photo: photo.getAttribute('src').indexOf('data:image/png') === 0 && photo.complete && photo.naturalWidth === 1,
            date: !!date && date.textContent === kDate,
            local: window.zunaPage.onlyLocalAddresses(),
          });
        });
    },
    nonowner: function () {
      window.zunaImageRender(model(false));
      click('[data-action="legacyFlag"]');
      document.getElementById('comment-form').dispatchEvent(new Event('submit', { cancelable: true, bubbles: true }));
      post({
        action: 'photo-nonowner',
        visibility: !shown(document.getElementById('deleteBtn')) && shown(document.getElementById('flagBtn')),
        draft: document.getElementById('comment-box').disabled,
      });
      click('[data-action="back"]');
    },
    returned: function () {
      window.zunaRender({ page: 2, album: [{ dataUrl: kPixel }] });
      const images = Array.from(document.querySelectorAll('#imagesContainer img'));
      return decoded(images).then(function () { return window.zunaPage.frames(2); }).then(function () {
        const panel = document.getElementById('offc');
        const links = Array.from(document.querySelectorAll('.nav-link'));
        const first = images[0];
        post({
          action: 'photo-returned',
          photos: !!panel && panel.classList.contains('active') && panel.classList.contains('show') && shown(panel),
          tabs: document.querySelectorAll('[data-page]').length,
          pageIndex: links.findIndex(function (link) { return link.classList.contains('active'); }),
          albumReady: !!first && first.getAttribute('src') === kPixel && first.complete && first.naturalWidth === 1,
        });
      });
    },
  };

  function run(step) {
    Promise.resolve().then(steps[step]).catch(function (error) {
      post({ action: 'photo-error', message: String(error && error.message || error) });
    });
  }

  return { run: run };
})();
