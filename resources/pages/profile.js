// The profile reference page: head with portrait and name, three tabs
// (profile with statistics and message, information, photos), drawn by
// window.zunaRender. Model strings are only ever set as text.
(function () {
  'use strict';
  const Z = window.zunaPage;
  const kPanels = ['main', 'info', 'offc'];
  const kStats = [['views', 'fa-eye', 'مشاهدات'], ['active', 'fa-signal', 'التواجد'],
    ['talking', 'fa-microphone', 'التحدث'], ['bans', 'fa-ban', 'الحظر']];
  const kFields = [['realName', 'الاسم'], ['gender', 'الجنس'], ['birthDate', 'تاريخ الميلاد'],
    ['nationality', 'الجنسية'], ['location', 'مكان الاقامة'], ['relationship', 'الحالة الاجتماعية'], ['work', 'العمل']];
  let page = 0;
  let model = {};

  function showPage(index) {
    page = index;
    document.querySelectorAll('[data-page]').forEach(function (link) {
      link.classList.toggle('active', Number(link.getAttribute('data-page')) === index);
    });
    kPanels.forEach(function (id, i) {
      const panel = document.getElementById(id);
      panel.classList.toggle('active', i === index);
      panel.classList.toggle('show', i === index);
    });
  }

  function icon(name) {
    const node = Z.el('i', 'fa-solid ' + name);
    node.setAttribute('aria-hidden', 'true');
    return node;
  }

  // The fields as [label, value] pairs: from a list of pairs, or from an
  // object of the viewer's seven keys.
  function fieldPairs(fields) {
    if (Array.isArray(fields)) {
      return fields.map(function (pair) { return Array.isArray(pair) ? [Z.text(pair[0]), Z.text(pair[1])] : ['', '']; });
    }
    fields = fields || {};
    return kFields.map(function (field) { return [field[1], Z.text(fields[field[0]])]; });
  }

  function draw() {
    const portrait = Z.picture(model.portrait);
    const img = document.querySelector('.portrait');
    if (portrait) img.src = portrait;
    else img.removeAttribute('src');
    document.querySelector('.head-backdrop').style.backgroundImage = portrait ? 'url("' + portrait + '")' : '';
    document.querySelector('[data-slot="name"]').textContent = Z.text(model.name);
    document.querySelector('[data-slot="status"]').textContent = Z.text(model.statusLine);
    document.querySelector('[data-slot="message"]').textContent = Z.text(model.message);

    const stats = document.querySelector('.stats');
    stats.textContent = '';
    kStats.forEach(function (stat) {
      const column = Z.el('div', 'col-3');
      const card = Z.el('div', 'card stat');
      card.appendChild(icon(stat[1]));
      const value = Z.text((model.stats || {})[stat[0]]);
      card.appendChild(Z.el('strong', null, value === '' ? '0' : value));
      card.appendChild(Z.el('small', 'text-muted', stat[2]));
      column.appendChild(card);
      stats.appendChild(column);
    });

    const list = document.querySelector('.fields');
    list.textContent = '';
    fieldPairs(model.fields).forEach(function (pair) {
      const row = Z.el('li', 'list-group-item d-flex justify-content-between');
      row.appendChild(Z.el('span', 'text-muted', pair[0]));
      row.appendChild(Z.el('strong', null, pair[1] === '' ? '—' : pair[1]));
      list.appendChild(row);
    });

    const images = document.getElementById('imagesContainer');
    images.textContent = '';
    const album = Array.isArray(model.album) ? model.album : [];
    album.forEach(function (item, index) {
      const cell = Z.el('a', 'col-4 album-item');
      cell.setAttribute('role', 'button');
      cell.addEventListener('click', function () { Z.post('photoOpen', { index: index }); });
      const picture = Z.el('img', 'album-photo');
      picture.alt = '';
      const url = Z.picture(item && item.dataUrl);
      if (url) picture.src = url;
      cell.appendChild(picture);
      images.appendChild(cell);
    });
    document.querySelector('.empty').hidden = album.length > 0;
  }

  window.zunaRender = function (next) {
    model = next || {};
    Z.applyLook(model);
    document.documentElement.lang = 'ar';
    document.documentElement.dir = 'rtl';
    if (typeof model.page === 'number' && Math.floor(model.page) === model.page) page = Math.max(0, Math.min(2, model.page));
    draw();
    showPage(page);
  };

  document.querySelectorAll('[data-page]').forEach(function (link) {
    link.addEventListener('click', function () {
      const index = Number(link.getAttribute('data-page'));
      showPage(index);
      Z.post('page', { page: index });
    });
  });
  showPage(0);
})();
