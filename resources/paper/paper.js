// Behaviour of the newspaper pages, run once at the end of every page under the
// page's nonce. Templates carry data attributes instead of inline handlers:
// data-read-key/data-read-link on item links (mark read), data-toggle on the
// tree's switches, data-popup on the title list's blocks. "count" below 2 means
// a single-item page; "scrollRead" is set by the program before this text.
(function () {
  'use strict';
  var single = (typeof count === 'undefined' ? 2 : count) < 2;
  var marked = {};

  function setRead(link, key) {
    if (marked[key]) return;
    marked[key] = true;
    var host = window.external;
    if (host && typeof host.SetRead === 'function') host.SetRead(link, key);
  }

  function readLink(element) {
    return element && element.querySelector ? element.querySelector('a[data-read-key]') : null;
  }

  function markByLink(a) {
    setRead(a.getAttribute('data-read-link'), Number(a.getAttribute('data-read-key')));
  }

  function box(n) { return document.getElementById('i' + n); }

  function toggle(n) {
    var b = box(n), t = document.getElementById('t' + n);
    if (!b) return;
    var open = b.style.display === 'none';
    b.style.display = open ? 'block' : 'none';
    if (t) t.textContent = open ? '\uFF0D' : '\uFF0B';
  }

  document.addEventListener('click', function (event) {
    var target = event.target;
    if (!target || !target.closest) return;
    var a = target.closest('a[data-read-key]');
    if (a) markByLink(a);
    var t = target.closest('[data-toggle]');
    if (t) toggle(t.getAttribute('data-toggle'));
  }, true);

  var blocks = document.querySelectorAll('[data-popup]');
  Array.prototype.forEach.call(blocks, function (block) {
    var n = block.getAttribute('data-popup');
    block.addEventListener('mouseover', function () { var b = box(n); if (b) b.style.display = 'block'; });
    block.addEventListener('mouseout', function () {
      var b = box(n);
      if (b && !(single && n === '0')) b.style.display = 'none';
    });
  });

  function fitImages() {
    var limit = document.body.clientWidth * 0.4;
    Array.prototype.forEach.call(document.images, function (img) {
      if (img.width > limit && img.width > 0) {
        img.height = Math.round(img.height * limit / img.width);
        img.width = Math.round(limit);
      }
    });
  }

  function onLoad() {
    if (single) {
      if (document.querySelector('[data-popup]')) { var b = box('0'); if (b) b.style.display = 'block'; }
      if (document.querySelector('[data-toggle]')) toggle('0');
    }
    if (document.body.getAttribute('data-columns') !== null) {
      if (single) { var first = document.getElementById('block'); if (first) first.style.width = '100%'; }
      fitImages();
    }
  }

  // Marks an item read once its block has left the view upward.
  function scrollCheck() {
    var all = document.querySelectorAll('[id="block"]');
    for (var i = 0; i < all.length; ++i) {
      var rect = all[i].getBoundingClientRect();
      if (rect.bottom > 0) break;
      var a = readLink(all[i]);
      if (a) markByLink(a);
    }
  }
  if (typeof scrollRead !== 'undefined' && scrollRead) window.addEventListener('scroll', scrollCheck);

  if (document.readyState === 'complete') onLoad(); else window.addEventListener('load', onLoad);
})();
