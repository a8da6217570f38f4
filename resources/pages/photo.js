// The photo page: one photo of an album with its caption and date, the owner's
// Delete or a visitor's report flag, and the comment box, which opens only
// when comments are allowed and the program supports sending them.
(function () {
  'use strict';
  const Z = window.zunaPage;
  const kBlank = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
  const state = { own: false, deletable: false, flaggable: false, editable: false };

  const photo = document.getElementById('detail-photo');
  const deleteButton = document.getElementById('deleteBtn');
  const flagButton = document.getElementById('flagBtn');
  const form = document.getElementById('comment-form');
  const box = document.getElementById('comment-box');
  const send = document.getElementById('send-button');

  function slot(name, value) {
    document.querySelector('[data-slot="' + name + '"]').textContent = Z.text(value);
  }

  window.zunaImageRender = function (model) {
    model = model || {};
    Z.applyLook(model);
    document.documentElement.lang = 'ar';
    document.documentElement.dir = 'rtl';
    const capabilities = model.capabilities || {};
    state.own = model.own === true;
    state.deletable = state.own && capabilities.deletePhoto === true;
    state.flaggable = !state.own && capabilities.legacyFlag === true;
    state.editable = model.commentsAllowed === true && capabilities.submitComment === true;
    const url = Z.picture(model.dataUrl);
    photo.src = url || kBlank;
    photo.classList.toggle('blank', !url);
    slot('caption', model.caption);
    slot('date', model.date);
    deleteButton.hidden = !state.own;
    flagButton.hidden = state.own;
    box.disabled = !state.editable;
    send.disabled = !state.editable;
  };
  window.zunaRender = window.zunaImageRender;

  function act(action) {
    if (action === 'back') Z.post('back');
    else if (action === 'deletePhoto' && state.deletable) Z.post('deletePhoto');
    else if (action === 'legacyFlag' && state.flaggable) Z.post('legacyFlag', { sourceDiscriminator: 'DLC:' });
  }

  document.querySelectorAll('[data-action]').forEach(function (link) {
    const action = link.getAttribute('data-action');
    link.addEventListener('click', function (event) {
      event.preventDefault();
      act(action);
    });
    link.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') act(action);
    });
  });

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    if (!state.editable) return;
    const text = box.value.trim();
    if (text !== '') Z.post('submitComment', { text: text });
  });
})();
