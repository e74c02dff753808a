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
// Keys: f (or F) goes in and out of full screen, except while the find line
// takes the typed characters.
'use strict';

qvRead.controls = (function() {
  var nav = document.getElementById('controls');
  var windowGlide = 32 * 12;  // one text window of whole lines, in frame pixels
  var buttons = {};

  function add(id, label, action, pressed) {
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
    nav.appendChild(button);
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

  // The pages and the music switch come first, under the menu's titles, once
  // the module has told them (read.js), before the question shows.
  qvRead.onIssue(function() {
    var first = nav.firstChild, pages = qvRead.pageCount();
    qvRead.titles.slice(0, pages).forEach(function(title, i) {
      nav.insertBefore(add('page-' + (i + 1), title, function() { qvRead.call('open', i + 1, 0); }), first);
    });
    nav.insertBefore(add('music', qvRead.titles[pages], function() { qvRead.call('music_switch'); }), first);
  });
  add('scroll-up', 'Scroll up', function() { qvRead.call('glide', -windowGlide); });
  add('scroll-down', 'Scroll down', function() { qvRead.call('glide', windowGlide); });
  add('full-screen', 'Full screen', toggleFullScreen, false);
  add('ticker', 'Pause the ticker', function() { qvRead.call('toggle_ticker'); }, false);
  add('whole', 'Whole screen', function() { qvRead.layout.setWhole(!qvRead.layout.state.whole); }, false);
  add('leave', 'Leave', function() { qvRead.call('leave'); });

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
    show('full', fullScreen(), pressed(buttons['full-screen']));
    show('ticker', !!qvRead.call('ticker_paused'), pressed(buttons.ticker));
    var layout = qvRead.layout.state;
    show('wholeShown', layout.mode === 'text' || layout.whole, function(on) { buttons.whole.hidden = !on; });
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
    if (target && target.parentNode === nav && (event.key === ' ' || event.key === 'Enter'))
      event.stopImmediatePropagation();
  }, true);
  window.addEventListener('keyup', function(event) {
    var target = event.target;
    if (target && target.parentNode === nav && event.key === ' ') event.stopImmediatePropagation();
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

  return {buttons: buttons, toggleFullScreen: toggleFullScreen};
})();
