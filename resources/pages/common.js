// What the profile, photo and editor pages share: the message bridge to the
// program, picture addresses, elements with literal text, icons and the
// accent colours.
window.zunaPage = (function () {
  'use strict';
  const kIcons = /*@icons*/{};
  const kPicture = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/]*={0,2}$/;
  const kAccent = /^#[0-9a-fA-F]{6}$/;
  const kDefaultAccent = '#54545D';
  const kSvg = 'http://www.w3.org/2000/svg';

  // Posts {action, ...fields} to the program as JSON text.
  function post(action, fields) {
    const message = Object.assign({ action: action }, fields || {});
    if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(JSON.stringify(message));
  }

  // The address when it is a base64 data URL of a PNG, JPEG, GIF or WebP
  // picture, else ''.
  function picture(url) {
    return typeof url === 'string' && kPicture.test(url) ? url : '';
  }

  // A model value as text: strings as they are, numbers printed, else ''.
  function text(value) {
    if (typeof value === 'string') return value;
    if (typeof value === 'number' && isFinite(value)) return String(value);
    return '';
  }

  // An element with a class and, when given, a text that stays text.
  function el(tag, className, content) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (content !== undefined && content !== null) node.textContent = content;
    return node;
  }

  function button(className, content, onClick) {
    const node = el('button', className, content);
    node.type = 'button';
    if (onClick) node.addEventListener('click', onClick);
    return node;
  }

  // An icon of the page's table as an inline SVG element.
  function icon(name, className) {
    const shape = kIcons[name];
    const svg = document.createElementNS(kSvg, 'svg');
    svg.setAttribute('class', 'icon' + (className ? ' ' + className : ''));
    svg.setAttribute('aria-hidden', 'true');
    if (!shape) return svg;
    svg.setAttribute('viewBox', '0 0 ' + shape[0] + ' ' + shape[1]);
    const p = document.createElementNS(kSvg, 'path');
    p.setAttribute('d', shape[2]);
    p.setAttribute('fill', 'currentColor');
    svg.appendChild(p);
    return svg;
  }

  function svgNode(tag, attributes) {
    const node = document.createElementNS(kSvg, tag);
    for (const name in attributes) node.setAttribute(name, attributes[name]);
    return node;
  }

  function channels(hex) {
    return [1, 3, 5].map(function (i) { return parseInt(hex.substr(i, 2), 16); });
  }

  function mix(rgb, target, amount) {
    return 'rgb(' + rgb.map(function (c, i) { return Math.round(c + (target[i] - c) * amount); }).join(',') + ')';
  }

  // The accent's colours: `#rrggbb` or the default; a light accent (luma
  // above 0.66) gives dark greys, so that white text stays readable.
  function accent(value) {
    const hex = typeof value === 'string' && kAccent.test(value) ? value : kDefaultAccent;
    const rgb = channels(hex);
    const luma = (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255;
    if (luma > 0.66) return { base: '#4a4a52', light: '#6b6b75', dark: '#2e2e34', soft: '#ececf0' };
    return {
      base: hex,
      light: mix(rgb, [255, 255, 255], 0.22),
      dark: mix(rgb, [0, 0, 0], 0.35),
      soft: mix(rgb, [255, 255, 255], 0.88),
    };
  }

  // Sets the document's language and direction ("ar" right to left) and the
  // accent's colours as CSS variables; returns the language.
  function applyLook(model) {
    const language = model && model.language === 'ar' ? 'ar' : 'en';
    const root = document.documentElement;
    root.lang = language;
    root.dir = language === 'ar' ? 'rtl' : 'ltr';
    const colours = accent(model && model.accent);
    root.style.setProperty('--accent', colours.base);
    root.style.setProperty('--accent-light', colours.light);
    root.style.setProperty('--accent-dark', colours.dark);
    root.style.setProperty('--accent-soft', colours.soft);
    return language;
  }

  // Resolves after `n` animation frames have been drawn.
  function frames(n) {
    return new Promise(function (resolve) {
      (function next(left) {
        if (!left) resolve();
        else requestAnimationFrame(function () { next(left - 1); });
      })(n);
    });
  }

  // True when no element's src or href leads outside the page (http:,
  // https: or a scheme-relative "//" address, in any case).
  function onlyLocalAddresses() {
    return !Array.from(document.querySelectorAll('[src],[href]')).some(function (node) {
      const value = (node.getAttribute('src') || node.getAttribute('href') || '').trim().toLowerCase();
      return value.indexOf('http:') === 0 || value.indexOf('https:') === 0 || value.indexOf('//') === 0;
    });
  }

  return {
    frames: frames, onlyLocalAddresses: onlyLocalAddresses,
    post: post, picture: picture, text: text, el: el, button: button, icon: icon, svgNode: svgNode,
    accent: accent, applyLook: applyLook,
  };
})();
