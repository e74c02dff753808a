// controls.js -- the reader's controls as real buttons beside the picture:
// the issue's pages and the music switch under their menu titles, the two
// scroll arrows, full screen, the ticker's pause, the whole picture on
// demand, and leaving
//
// Each acts through the viewer as its key or menu row does: a page opens
// through the view, the music through the viewer's switch as F11, a scroll button
// glides one text window as Page Down and Page Up do, and leaving is the quit
// mark's request. On a touch screen they stand beside or under the picture,
// each at least 44 x 44 CSS pixels; on a desk they show only while one has
// the keyboard focus, so the picture looks as it always has.
//
// In the reading edition of a narrow screen they stand in a bar at the foot
// of the screen, always in reach: Pages (opening the drawer with the
// issue's pages and the rest), Find, the music switch and Leave; the scroll buttons
// scroll the reading text there.
//
// Find opens a field of the page's own: what is typed there is looked for
// in all the issue's pages as the find line does, Enter (or Next) goes on, and the
// status ("3 of 17") is said by a live region.
//
// Keys: f (or F) goes in and out of full screen, except while the find line
// takes the typed characters.
'use strict';

qvRead.controls = (function() {
  var nav = document.getElementById('controls');
  var windowGlide = 32 * 12;  // one text window of whole lines, in frame pixels
  var buttons = {};

  var drawer = document.createElement('div');
  drawer.className = 'drawer closed';
  drawer.id = 'drawer';

  function reading() { return qvRead.layout.state.mode === 'read'; }

  function add(id, label, action, pressed, parent) {
    var button = document.createElement('button');
    button.type = 'button';
    button.id = id;
    button.textContent = label;
    if (pressed !== undefined) button.setAttribute('aria-pressed', pressed ? 'true' : 'false');
    button.addEventListener('click', function(event) {
      event.preventDefault();
      if (qvRead.phase() !== 'reading') return;
      action();
      refresh();
    });
    (parent || drawer).appendChild(button);
    buttons[id] = button;
    return button;
  }

  function fullScreen() { return !!document.fullscreenElement; }

  // The whole document goes full screen, so the controls and the text come
  // along; the layout then sizes the picture to the screen.
  function toggleFullScreen() {
    if (fullScreen()) {
      if (document.exitFullscreen) document.exitFullscreen().catch(function() {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function() {});
    }
  }

  // On a touch screen Yes puts the whole page in full screen rather than the
  // canvas alone, so the controls and the large text come along. The request
  // is made first, inside the same tap; the canvas's own request after it
  // then finds the tap used and is refused.
  document.addEventListener('click', function(event) {
    if (!event.target || event.target.id !== 'answer-yes') return;
    if (!qvRead.layout.touchScreen() || fullScreen() || !document.documentElement.requestFullscreen) return;
    document.documentElement.requestFullscreen().catch(function() {});
  }, true);

  function openDrawer(open) {
    drawer.classList.toggle('closed', !open);
    buttons.pages.setAttribute('aria-expanded', open ? 'true' : 'false');
  }

  // The find field: the viewer looks, the page says where.
  var find = document.createElement('div');
  find.className = 'find';
  find.hidden = true;
  var field = document.createElement('input');
  field.type = 'search';
  field.id = 'find-text';
  field.setAttribute('aria-label', 'Find in the issue');
  field.setAttribute('enterkeyhint', 'search');
  field.autocomplete = 'off';
  var status = document.createElement('output');
  status.id = 'find-status';
  status.setAttribute('aria-live', 'polite');
  function findStep(direction) {
    if (qvRead.phase() !== 'reading') return;
    qvRead.call('find_step', direction);
    showStatus();
  }
  function showStatus() { status.textContent = UTF8ToString(qvRead.call('find_status')); }
  field.addEventListener('input', function() {
    if (qvRead.phase() !== 'reading') return;
    // Into the viewer's buffer for it, cut at a whole character.
    var bytes = new TextEncoder().encode(field.value), room = qvRead.call('find_room');
    var length = Math.min(bytes.length, room - 1);
    while (length > 0 && length < bytes.length && (bytes[length] & 0xc0) === 0x80) --length;
    var at = qvRead.call('find_buffer');
    Module.HEAPU8.set(bytes.subarray(0, length), at);
    Module.HEAPU8[at + length] = 0;
    qvRead.call('find', at);
    showStatus();
  });
  function fieldKey(event) {
    if (event.key === 'Enter') {
      event.preventDefault();
      findStep(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      openFind(false);
    }
  }
  // What is typed into the field is the field's: the viewer's keys (the
  // digits, n, Space) do not see it.
  ['keydown', 'keyup', 'keypress'].forEach(function(type) {
    window.addEventListener(type, function(event) {
      if (event.target !== field) return;
      if (type === 'keydown') fieldKey(event);
      event.stopImmediatePropagation();
    }, true);
  });

  // In the reading edition "/" opens the page's find field: the viewer's
  // find line lies in the picture, which is not shown there.
  window.addEventListener('keydown', function(event) {
    if (event.key !== '/' || event.target === field || !reading() || qvRead.phase() !== 'reading') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    openFind(true);
  }, true);

  function openFind(open) {
    find.hidden = !open;
    buttons.find.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (open) {
      openDrawer(false);
      field.focus();
      field.select();
    } else if (reading()) {
      document.getElementById('reading').focus({preventScroll: true});
    }
  }

  add('pages', 'Pages', function() { openDrawer(drawer.classList.contains('closed')); }, undefined, nav);
  buttons.pages.setAttribute('aria-expanded', 'false');
  buttons.pages.setAttribute('aria-controls', 'drawer');
  buttons.pages.hidden = true;
  nav.appendChild(drawer);
  add('find', 'Find', function() { openFind(find.hidden); }, undefined, nav);
  buttons.find.setAttribute('aria-expanded', 'false');
  // The pages (in the drawer, first) and the music switch (in the bar, before
  // Leave) come under the menu's titles, once the module has told them
  // (read.js), before the question shows.
  qvRead.onIssue(function() {
    var first = drawer.firstChild, pages = qvRead.pageCount();
    qvRead.titles.slice(0, pages).forEach(function(title, i) {
      drawer.insertBefore(add('page-' + (i + 1), title, function() {
                            qvRead.call('open', i + 1, 0);
                            openDrawer(false);
                          }), first);
    });
    var music = add('music', qvRead.titles[pages], function() { qvRead.call('music_switch'); }, true, nav);
    // In the reading edition's bar the switch says its first word alone
    // ("Music"), on one line: whether it is on is its aria-pressed and its colour.
    var words = /^(\S+)(\s.*)$/.exec(music.textContent);
    if (words) {
      music.textContent = words[1];
      var rest = document.createElement('span');
      rest.className = 'rest';
      rest.textContent = words[2];
      music.appendChild(rest);
    }
    if (buttons.leave) nav.insertBefore(music, buttons.leave);
  });
  // A screen of the reading text, or one text window of the picture.
  function scroll(direction) {
    if (reading())
      window.scrollBy({top: direction * Math.round(window.innerHeight * 0.8), behavior: 'smooth'});
    else
      qvRead.call('glide', direction * windowGlide);
  }
  add('scroll-up', 'Scroll up', function() { scroll(-1); });
  add('scroll-down', 'Scroll down', function() { scroll(1); });
  add('full-screen', 'Full screen', toggleFullScreen, false);
  add('ticker', 'Pause the ticker', function() { qvRead.call('toggle_ticker'); }, false);
  add('whole', 'Whole screen', function() { qvRead.layout.setWhole(!qvRead.layout.state.whole); }, false);
  add('leave', 'Leave', function() { qvRead.call('leave'); }, undefined, nav);
  nav.appendChild(find);
  ['previous', 'next'].forEach(function(name, i) {
    var button = document.createElement('button');
    button.type = 'button';
    button.id = 'find-' + name;
    button.textContent = i ? 'Next' : 'Previous';
    button.addEventListener('click', function() { findStep(i ? 1 : -1); });
    find.appendChild(button);
  });
  find.insertBefore(field, find.firstChild);
  find.appendChild(status);

  // The controls' state as last shown: the page touches them only when it
  // changes, so a frame that changes nothing costs no style work.
  var shown = {};
  function show(key, value, apply) {
    if (shown[key] === value) return;
    shown[key] = value;
    apply(value);
  }
  function pressed(button) {
    return function(on) { button.setAttribute('aria-pressed', on ? 'true' : 'false'); };
  }

  function refresh() {
    show('page', qvRead.call('view_page'), function(page) {
      for (var n = 1; n <= qvRead.pageCount(); ++n) {
        var button = buttons['page-' + n];
        if (n === page)
          button.setAttribute('aria-current', 'page');
        else
          button.removeAttribute('aria-current');
      }
    });
    if (buttons.music) show('music', !qvRead.call('music_off'), pressed(buttons.music));
    show('full', fullScreen(), pressed(buttons['full-screen']));
    show('ticker', !!qvRead.call('ticker_paused'), pressed(buttons.ticker));
    var layout = qvRead.layout.state;
    show('pagesShown', layout.mode === 'read', function(on) {
      buttons.pages.hidden = !on;
      if (!on) openDrawer(false);
    });
    show(
        'wholeShown', layout.mode === 'text' || layout.mode === 'read' || layout.whole,
        function(on) { buttons.whole.hidden = !on; });
    show('whole', layout.whole, pressed(buttons.whole));
  }

  qvRead.onFrame(refresh);
  document.addEventListener('fullscreenchange', function() {
    if (qvRead.phase() === 'reading') refresh();
  });
  qvRead.onPhase(function(phase) { nav.hidden = phase !== 'reading'; });

  // The viewer reads Space (paging) and Enter (the find line's) from the
  // whole window; on a focused button they press the button instead.
  window.addEventListener('keydown', function(event) {
    var target = event.target;
    if (target && target.tagName === 'BUTTON' && nav.contains(target) &&
        (event.key === ' ' || event.key === 'Enter'))
      event.stopImmediatePropagation();
  }, true);
  window.addEventListener('keyup', function(event) {
    var target = event.target;
    if (target && target.tagName === 'BUTTON' && nav.contains(target) && event.key === ' ')
      event.stopImmediatePropagation();
  }, true);

  window.addEventListener('keydown', function(event) {
    if (event.key !== 'f' && event.key !== 'F') return;
    if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) return;
    if (qvRead.phase() !== 'reading' || qvRead.call('find_open')) return;
    var target = event.target;
    if (target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))) return;
    event.preventDefault();
    toggleFullScreen();
  });

  return {buttons: buttons, toggleFullScreen: toggleFullScreen, openFind: openFind};
})();
