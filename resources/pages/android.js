// The profile viewer (window.zunaRender), the photo page
// (window.zunaImageRender) and the own-profile editor
// (window.zunaEditorRender): one document, drawn from the models the program
// renders into it. Model strings are only ever set as text.
(function () {
  'use strict';
  const Z = window.zunaPage;

  const kTexts = {
    en: {
      tabs: ['Profile', 'Info', 'Photos'],
      stats: ['Views', 'Presence', 'Talk', 'Bans'],
      fields: ['Real Name', 'Gender', 'Birthdate', 'Nationality', 'Lives in', 'Relationship', 'Work'],
      message: 'My message', empty: 'No photos yet', upload: 'Add photo', back: 'Back', report: 'Report',
      remove: 'Delete', comments: 'Comments', comment: 'Comment on the photo', send: 'Send',
      noComments: 'No comments', closed: 'Comments are only available for registered names', photos: 'Photos',
      reportProfile: 'Report profile',
      editTitle: 'Edit Profile', editTabs: ['Info', 'Social', 'Photos'],
      editFields: ['Real Name', 'Gender', 'Birthdate', 'Birth place', 'Lives in', 'Relationship', 'Work'],
      mood: 'Mood', about: 'About Me', password: 'Password', passwordTitle: 'Change password',
      nameStyle: 'Name background', expiry: 'Expiry Date', cancel: 'Cancel', save: 'Save',
      passwordFields: ['Current Password', 'New Password', 'Confirm New Password', 'Account Code'],
      show: 'Show Characters', photosHint: 'Your album opens in its own window.',
    },
    ar: {
      tabs: ['الملف', 'معلومات', 'الصور'],
      stats: ['مشاهدات', 'التواجد', 'التحدث', 'الحظر'],
      fields: ['الاسم', 'الجنس', 'تاريخ الميلاد', 'الجنسية', 'مكان الاقامة', 'الحالة الاجتماعية', 'العمل'],
      message: 'رسالتي', empty: 'لا توجد صور بعد', upload: 'إضافة صورة', back: 'رجوع', report: 'إبلاغ',
      remove: 'حذف', comments: 'التعليقات', comment: 'تعليق على الصورة', send: 'إرسال',
      noComments: 'لا توجد تعليقات', closed: 'التعليقات متاحة فقط للاسماء المسجلة', photos: 'الصور',
      reportProfile: 'إبلاغ',
      editTitle: 'تعديل ملفي', editTabs: ['معلومات', 'اجتماعي', 'صور'],
      editFields: ['الاسم', 'الجنس', 'تاريخ الميلاد', 'الجنسية', 'مقيم في', 'الحالة الاجتماعية', 'العمل'],
      mood: 'الحالة', about: 'عني', password: 'تغيير كلمة المرور', passwordTitle: 'تغيير كلمة المرور',
      nameStyle: 'خلفية الاسم', expiry: 'تاريخ الانتهاء', cancel: 'الغاء', save: 'حفظ',
      passwordFields: ['كلمة المرور الحالية', 'كلمة المرور الجديدة', 'تأكيد كلمة المرور الجديدة', 'كود الاسم'],
      show: 'اظهار الحروف', photosHint: 'يفتح ألبومك في نافذة خاصة.',
    },
  };
  const kFieldKeys = ['realName', 'gender', 'birthDate', 'nationality', 'location', 'relationship', 'work'];
  const kFieldIcons = ['user', 'venus-mars', 'cake', 'flag', 'location', 'heart', 'briefcase'];
  const kStatKeys = ['views', 'active', 'talking', 'bans'];
  const kStatIcons = ['eye', null, 'microphone', 'ban'];
  const kNetworks = ['Facebook', 'Instagram', 'YouTube', 'X', 'TikTok'];
  const kNetworkEditNames = ['Facebook', 'Instagram', 'Youtube', 'X', 'Tiktok'];
  const kNetworkIcons = ['facebook', 'instagram', 'youtube', 'x', 'tiktok'];
  // The order of the profile's social buttons, by network index.
  const kSocialOrder = [0, 2, 1, 3, 4];
  const kPasswordKeys = ['currentPassword', 'newPassword', 'confirmPassword', 'nameCode'];
  const kLit = '#4caf50';
  const kUnlit = '#d9dbe1';

  const app = document.getElementById('app');
  let texts = kTexts.en;
  let tab = 0;
  let profileModel = null;
  // The editor: the model last rendered, the draft being typed, its tab and
  // whether the password form is shown.
  const editor = { model: null, draft: null, tab: 0, password: false, values: ['', '', '', ''], show: false };
  // The comment being typed on the photo page, kept across renders while the
  // model's draftKey stays the same: its text, caret and focus.
  const commentDraft = { key: null, text: '', start: 0, end: 0, focused: false };

  function applyLook(model) {
    texts = kTexts[Z.applyLook(model)];
  }

  function setMode(mode) {
    app.className = 'app mode-' + mode;
    app.textContent = '';
    document.body.classList.remove('busy');
  }

  // A header bar: back button, brand word and title.
  function header(title, onBack) {
    const bar = Z.el('header', 'bar');
    const back = Z.button('bar-back', null, onBack);
    back.title = texts.back;
    back.setAttribute('aria-label', texts.back);
    back.appendChild(Z.icon(document.documentElement.dir === 'rtl' ? 'arrow-right' : 'arrow-left'));
    bar.appendChild(back);
    const titles = Z.el('div', 'bar-titles');
    titles.appendChild(Z.el('span', 'brand', 'Zuna'));
    titles.appendChild(Z.el('span', 'bar-title', title));
    bar.appendChild(titles);
    return bar;
  }

  // --- Profile viewer ---------------------------------------------------

  function statValue(stats, key) {
    const value = Z.text(stats && stats[key]);
    return value === '' ? '0' : value;
  }

  // The presence meter: four bars, lit up to `level` (0..4).
  function meter(level) {
    const svg = Z.svgNode('svg', { class: 'icon meter', viewBox: '0 0 28 24', 'aria-hidden': 'true' });
    for (let i = 0; i < 4; ++i) {
      const height = 6 + i * 5;
      svg.appendChild(Z.svgNode('rect', {
        x: String(i * 7 + 1), y: String(24 - height), width: '5', height: String(height), rx: '1.5',
        fill: i < level ? kLit : kUnlit,
      }));
    }
    return svg;
  }

  function presenceLevel(stats) {
    const level = parseInt(Z.text(stats && stats.presenceLevel), 10);
    return isNaN(level) ? 0 : Math.max(0, Math.min(4, level));
  }

  function cover(model) {
    const section = Z.el('section', 'cover');
    const backdrop = Z.el('div', 'cover-backdrop');
    const portrait = Z.picture(model.portrait);
    if (portrait) backdrop.style.backgroundImage = 'url("' + portrait + '")';
    section.appendChild(backdrop);
    if (model.own !== true) {
      const report = Z.button('cover-report', null, function () { Z.post('reportProfile'); });
      report.title = texts.reportProfile;
      report.setAttribute('aria-label', texts.reportProfile);
      report.appendChild(Z.icon('exclamation'));
      section.appendChild(report);
    }
    const card = Z.el('div', 'glass');
    const frame = Z.el('div', 'portrait-frame');
    const img = Z.el('img', 'portrait');
    img.alt = '';
    if (portrait) img.src = portrait;
    else frame.classList.add('no-portrait');
    frame.appendChild(img);
    frame.appendChild(Z.icon('user', 'portrait-placeholder'));
    card.appendChild(frame);
    card.appendChild(Z.el('div', 'name', Z.text(model.name)));
    section.appendChild(card);
    return section;
  }

  function tabs(names, current, onSelect, className) {
    const strip = Z.el('nav', className || 'tabs');
    names.forEach(function (label, index) {
      const item = Z.button(index === current ? 'tab active' : 'tab', label, function () { onSelect(index); });
      item.setAttribute('aria-selected', index === current ? 'true' : 'false');
      strip.appendChild(item);
    });
    return strip;
  }

  function profileTab(model) {
    const pane = Z.el('div', 'pane pane-profile');
    const stats = model.stats || {};
    const grid = Z.el('div', 'stats');
    kStatKeys.forEach(function (key, i) {
      const card = Z.el('div', 'stat stat-' + key);
      const badge = Z.el('span', 'stat-icon');
      badge.appendChild(kStatIcons[i] ? Z.icon(kStatIcons[i]) : meter(presenceLevel(stats)));
      card.appendChild(badge);
      card.appendChild(Z.el('strong', null, statValue(stats, key)));
      card.appendChild(Z.el('span', 'stat-label', texts.stats[i]));
      grid.appendChild(card);
    });
    pane.appendChild(grid);

    pane.appendChild(Z.el('h2', 'heading', texts.message));
    const status = Z.text(model.statusLine);
    const mood = Z.el('div', 'mood');
    mood.appendChild(Z.icon('quote', 'mood-quote'));
    mood.appendChild(Z.el('span', 'mood-text', status !== '' ? status : Z.text(model.message)));
    pane.appendChild(mood);

    const social = Array.isArray(model.social) ? model.social : [];
    const row = Z.el('div', 'social');
    kSocialOrder.forEach(function (index) {
      const entry = social[index];
      if (!entry || entry.enabled !== true || Z.text(entry.value) === '') return;
      const link = Z.button('social-button social-' + kNetworkIcons[index], null, function () {
        Z.post('socialOpen', { index: index });
      });
      link.title = kNetworks[index];
      link.setAttribute('aria-label', kNetworks[index]);
      link.appendChild(Z.icon(kNetworkIcons[index]));
      row.appendChild(link);
    });
    if (row.childNodes.length) pane.appendChild(row);
    return pane;
  }

  function infoTab(model) {
    const pane = Z.el('div', 'pane pane-info');
    const list = Z.el('div', 'info-list');
    const fields = model.fields || {};
    kFieldKeys.forEach(function (key, i) {
      const row = Z.el('div', 'info-row info-' + i);
      const badge = Z.el('span', 'info-icon');
      badge.appendChild(Z.icon(kFieldIcons[i]));
      row.appendChild(badge);
      const body = Z.el('div', 'info-body');
      body.appendChild(Z.el('span', 'info-label', texts.fields[i]));
      const value = Z.text(fields[key]).trim();
      body.appendChild(Z.el('span', value === '' ? 'info-value none' : 'info-value', value === '' ? '—' : value));
      row.appendChild(body);
      list.appendChild(row);
    });
    pane.appendChild(list);
    return pane;
  }

  function photosTab(model) {
    const pane = Z.el('div', 'pane pane-photos');
    const album = Array.isArray(model.album) ? model.album : [];
    if (model.own === true) {
      const add = Z.button('primary upload', null, function () { Z.post('uploadPhoto'); });
      add.appendChild(Z.icon('plus'));
      add.appendChild(Z.el('span', null, texts.upload));
      pane.appendChild(add);
    }
    if (!album.length) {
      const empty = Z.el('div', 'empty');
      empty.appendChild(Z.icon('images'));
      empty.appendChild(Z.el('span', null, texts.empty));
      pane.appendChild(empty);
      return pane;
    }
    const grid = Z.el('div', 'photos');
    album.forEach(function (item, index) {
      const cell = Z.button('photo-cell', null, function () { Z.post('photoOpen', { index: index }); });
      const url = Z.picture(item && item.dataUrl);
      if (url) {
        const img = Z.el('img');
        img.alt = '';
        img.src = url;
        cell.appendChild(img);
      } else {
        cell.classList.add('loading');
        cell.appendChild(Z.icon('image'));
      }
      grid.appendChild(cell);
    });
    pane.appendChild(grid);
    return pane;
  }

  function drawProfile() {
    const model = profileModel;
    setMode('profile');
    app.appendChild(cover(model));
    app.appendChild(tabs(texts.tabs, tab, function (index) {
      tab = index;
      Z.post('page', { page: index });
      drawProfile();
    }));
    const body = [profileTab, infoTab, photosTab][tab](model);
    app.appendChild(body);
  }

  window.zunaRender = function (model) {
    model = model || {};
    applyLook(model);
    if (typeof model.page === 'number' && Math.floor(model.page) === model.page)
      tab = Math.max(0, Math.min(2, model.page));
    profileModel = model;
    drawProfile();
  };

  // --- Photo page -------------------------------------------------------

  function comment(entry) {
    const item = Z.el('div', 'comment');
    const head = Z.el('div', 'comment-head');
    head.appendChild(Z.el('b', 'comment-user', Z.text(entry.username)));
    const date = Z.text(entry.createdAt);
    if (date !== '') head.appendChild(Z.el('time', 'comment-date', date));
    item.appendChild(head);
    item.appendChild(Z.el('span', 'comment-text', Z.text(entry.text)));
    if (entry.canDelete === true) {
      const remove = Z.button('link danger', texts.remove, function () {
        Z.post('deleteComment', { commentId: Z.text(entry.id) });
      });
      item.appendChild(remove);
    }
    return item;
  }

  // Notes the comment box's text, caret and focus before the page is drawn
  // again; a new draftKey starts an empty draft.
  function keepCommentDraft(key) {
    const box = app.querySelector('.comment-form textarea');
    if (box) {
      commentDraft.text = box.value;
      commentDraft.start = box.selectionStart;
      commentDraft.end = box.selectionEnd;
      commentDraft.focused = document.activeElement === box;
    }
    if (commentDraft.key !== key) {
      commentDraft.key = key;
      commentDraft.text = '';
      commentDraft.start = commentDraft.end = 0;
      commentDraft.focused = false;
    }
  }

  function commentForm() {
    const form = Z.el('form', 'comment-form');
    const box = Z.el('textarea');
    box.maxLength = 500;
    box.rows = 2;
    box.placeholder = texts.comment;
    box.value = commentDraft.text;
    box.addEventListener('input', function () { commentDraft.text = box.value; });
    form.appendChild(box);
    const send = Z.el('button', 'primary', null);
    send.type = 'submit';
    send.appendChild(Z.icon('send'));
    send.appendChild(Z.el('span', null, texts.send));
    form.appendChild(send);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      const value = box.value.trim();
      if (value !== '') Z.post('submitComment', { text: value });
    });
    return form;
  }

  // The kept draft's caret and focus back in the box just drawn.
  function restoreCommentFocus() {
    const box = app.querySelector('.comment-form textarea');
    if (!box || !commentDraft.focused) return;
    box.focus();
    box.setSelectionRange(commentDraft.start, commentDraft.end);
  }

  window.zunaImageRender = function (model) {
    model = model || {};
    keepCommentDraft(Z.text(model.draftKey));
    applyLook(model);
    setMode('photo');
    const own = model.own === true;
    app.appendChild(header(texts.photos, function () { Z.post('back'); }));
    const page = Z.el('div', 'photo-page');
    const stage = Z.el('div', 'stage');
    const url = Z.picture(model.dataUrl);
    if (url) {
      const img = Z.el('img', 'photo');
      img.alt = '';
      img.src = url;
      stage.appendChild(img);
    } else {
      stage.classList.add('loading');
      stage.appendChild(Z.icon('image'));
    }
    page.appendChild(stage);

    const meta = Z.el('div', 'photo-meta');
    const words = Z.el('div', 'photo-words');
    words.appendChild(Z.el('div', 'caption', Z.text(model.caption)));
    words.appendChild(Z.el('time', 'date', Z.text(model.date)));
    meta.appendChild(words);
    const tools = Z.el('div', 'photo-tools');
    const action = own
      ? Z.button('danger-button', null, function () { Z.post('deletePhoto'); })
      : Z.button('ghost-button', null, function () { Z.post('legacyFlag'); });
    action.appendChild(Z.icon(own ? 'trash' : 'flag'));
    action.appendChild(Z.el('span', null, own ? texts.remove : texts.report));
    tools.appendChild(action);
    meta.appendChild(tools);
    page.appendChild(meta);

    const section = Z.el('section', 'comments');
    const title = Z.el('h2', 'heading');
    title.appendChild(Z.icon('comments'));
    title.appendChild(Z.el('span', null, texts.comments));
    section.appendChild(title);
    const comments = Array.isArray(model.comments) ? model.comments : [];
    if (!comments.length) section.appendChild(Z.el('div', 'note', texts.noComments));
    comments.forEach(function (entry) { section.appendChild(comment(entry || {})); });
    if (model.commentsAllowed === true) section.appendChild(commentForm());
    else section.appendChild(Z.el('div', 'note closed', texts.closed));
    page.appendChild(section);
    app.appendChild(page);
    restoreCommentFocus();
    if (model.busy === true) document.body.classList.add('busy');
  };

  // --- Editor -----------------------------------------------------------

  function draftOf(profile) {
    profile = profile || {};
    const draft = {};
    kFieldKeys.forEach(function (key) { draft[key] = Z.text(profile[key]); });
    draft.aboutMe = Z.text(profile.aboutMe);
    draft.mood = Z.text(profile.mood);
    draft.style = typeof profile.style === 'number' ? profile.style : 0;
    const social = Array.isArray(profile.social) ? profile.social : [];
    draft.social = [0, 1, 2, 3, 4].map(function (i) {
      const entry = social[i] || {};
      return { enabled: entry.enabled === true, value: Z.text(entry.value) };
    });
    return draft;
  }

  function field(label, key, multiline) {
    const wrap = Z.el('label', 'field');
    wrap.appendChild(Z.el('span', 'field-label', label));
    const entry = Z.el(multiline ? 'textarea' : 'input', 'entry');
    if (multiline) entry.rows = 2;
    else entry.type = 'text';
    entry.id = 'field-' + key;
    entry.maxLength = multiline ? 700 : 300;
    entry.value = editor.draft[key];
    entry.addEventListener('input', function () { editor.draft[key] = entry.value; });
    wrap.appendChild(entry);
    return wrap;
  }

  function toggle(className, label, checked, onChange) {
    const wrap = Z.el('label', 'switch ' + className);
    const box = Z.el('input');
    box.type = 'checkbox';
    box.checked = checked;
    box.addEventListener('change', function () { onChange(box.checked); });
    wrap.appendChild(box);
    wrap.appendChild(Z.el('span', 'switch-track'));
    if (label) wrap.appendChild(Z.el('span', 'switch-label', label));
    return wrap;
  }

  function footer(onCancel, onSave) {
    const bar = Z.el('footer', 'footer');
    bar.appendChild(Z.button('ghost-button', texts.cancel, onCancel));
    bar.appendChild(Z.button('primary', texts.save, onSave));
    return bar;
  }

  function editorHeader(title, onBack) {
    const bar = header(title, onBack);
    bar.addEventListener('mousedown', function (event) {
      if (event.button === 0 && !event.target.closest('button')) Z.post('dragWindow');
    });
    return bar;
  }

  function infoEditor(model) {
    const pane = Z.el('div', 'pane edit-info');
    kFieldKeys.forEach(function (key, i) { pane.appendChild(field(texts.editFields[i], key, false)); });
    if (model.premium === true) pane.appendChild(field(texts.mood, 'mood', false));
    pane.appendChild(field(texts.about, 'aboutMe', true));
    const actions = Z.el('div', 'actions');
    const password = Z.button('action', null, function () {
      editor.password = true;
      editor.values = ['', '', '', ''];
      editor.show = false;
      drawEditor();
    });
    password.appendChild(Z.icon('key'));
    password.appendChild(Z.el('span', null, texts.password));
    actions.appendChild(password);
    if (model.premium === true) {
      const style = Z.button('action', null, function () { Z.post('pickNameStyle'); });
      style.appendChild(Z.icon('palette'));
      style.appendChild(Z.el('span', null, texts.nameStyle));
      actions.appendChild(style);
    }
    pane.appendChild(actions);
    const expiry = Z.el('div', 'expiry');
    expiry.appendChild(Z.icon('clock'));
    const value = Z.text(model.expiry);
    expiry.appendChild(Z.el('span', null, texts.expiry + ' : ' + (value === '' ? '—' : value)));
    pane.appendChild(expiry);
    return pane;
  }

  function socialEditor() {
    const pane = Z.el('div', 'pane edit-social');
    editor.draft.social.forEach(function (entry, i) {
      const card = Z.el('div', 'social-card');
      const badge = Z.el('span', 'social-button social-' + kNetworkIcons[i]);
      badge.appendChild(Z.icon(kNetworkIcons[i]));
      card.appendChild(badge);
      const body = Z.el('div', 'social-body');
      body.appendChild(Z.el('span', 'field-label', kNetworkEditNames[i]));
      const input = Z.el('input', 'entry');
      input.type = 'text';
      input.dir = 'ltr';
      input.maxLength = 300;
      input.placeholder = 'https://';
      input.value = entry.value;
      input.addEventListener('input', function () { entry.value = input.value; });
      body.appendChild(input);
      card.appendChild(body);
      card.appendChild(toggle('social-switch', null, entry.enabled, function (on) { entry.enabled = on; }));
      pane.appendChild(card);
    });
    return pane;
  }

  function photosEditor() {
    const pane = Z.el('div', 'pane edit-photos');
    const empty = Z.el('div', 'empty');
    empty.appendChild(Z.icon('images'));
    empty.appendChild(Z.el('span', null, texts.photosHint));
    pane.appendChild(empty);
    return pane;
  }

  function passwordForm() {
    const pane = Z.el('div', 'pane edit-password');
    const inputs = kPasswordKeys.map(function (key, i) {
      const wrap = Z.el('label', 'field');
      wrap.appendChild(Z.el('span', 'field-label', texts.passwordFields[i]));
      const input = Z.el('input', 'entry');
      input.type = editor.show ? 'text' : 'password';
      input.dir = 'ltr';
      input.maxLength = 64;
      input.autocomplete = 'off';
      input.name = key;
      input.value = editor.values[i];
      input.addEventListener('input', function () { editor.values[i] = input.value; });
      wrap.appendChild(input);
      pane.appendChild(wrap);
      return input;
    });
    pane.appendChild(toggle('show-password', texts.show, editor.show, function (on) {
      editor.show = on;
      inputs.forEach(function (input) { input.type = on ? 'text' : 'password'; });
    }));
    return pane;
  }

  function drawEditor() {
    const model = editor.model;
    setMode('editor');
    if (editor.password) {
      const back = function () {
        editor.password = false;
        drawEditor();
      };
      app.appendChild(editorHeader(texts.passwordTitle, back));
      app.appendChild(passwordForm());
      app.appendChild(footer(back, function () {
        const message = {};
        kPasswordKeys.forEach(function (key, i) { message[key] = editor.values[i]; });
        Z.post('savePassword', message);
      }));
      return;
    }
    app.appendChild(editorHeader(texts.editTitle, function () { Z.post('close'); }));
    app.appendChild(tabs(texts.editTabs, editor.tab, function (index) {
      if (index === 2) Z.post('openPhotos');
      editor.tab = index;
      drawEditor();
    }));
    app.appendChild([infoEditor, socialEditor, photosEditor][editor.tab](model));
    app.appendChild(footer(function () { Z.post('close'); }, function () {
      Z.post('saveProfile', { profile: editor.draft });
    }));
  }

  window.zunaEditorRender = function (model) {
    model = model || {};
    applyLook(model);
    const first = editor.draft === null || model.reset === true;
    editor.model = model;
    if (first) {
      editor.draft = draftOf(model.profile);
      editor.tab = 0;
    }
    if (first || model.passwordMode === true) editor.password = model.passwordMode === true;
    drawEditor();
  };

  Z.post('androidProfileReady');
})();
