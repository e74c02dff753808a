// read.js -- what the page's reading layers share: the viewer's entry points
// (viewer/read_web.cpp), the issue's pages and menu titles as the module
// tells them, the phase the page is in, and the hooks every layer runs in
// each animation frame, beside the viewer's own frame
//
// The layers beside the canvas (layout.js, text_layer.js, controls.js,
// touch.js) never draw into the picture: they read the view, and ask the
// viewer for a page, a glide or the music switch as the reader would by key.
'use strict';

var qvRead = (function() {
  var hooks = [];
  var phaseHooks = [];
  var issueHooks = [];
  var phase = 'loading';

  // The viewer answers once its first frame has run (viewer_start is done:
  // the page store is filled and the first page is open).
  function ready() { return typeof Module !== 'undefined' && !!Module.qvFrames && !Module.qvClosed; }

  // 'loading', 'question', 'reading' (the splash included) or 'closed'.
  function currentPhase() {
    if (typeof Module !== 'undefined' && Module.qvClosed) return 'closed';
    var question = document.getElementById('question');
    if (question && !question.hidden) return 'question';
    var canvas = document.getElementById('screen');
    if (canvas && !canvas.hidden && ready()) return 'reading';
    return 'loading';
  }

  function call(name) {
    var f = Module['_qv_read_' + name];
    return f.apply(null, Array.prototype.slice.call(arguments, 1));
  }

  // The issue's shape, asked of the module once it runs (before the question
  // shows): how many pages, and the titles of the menu's rows, pages 1 to N,
  // then the music switch's. The array is filled in place.
  var titles = [];
  var pageCount = 0;
  function learnIssue() {
    if (titles.length > 0 || typeof Module === 'undefined' || !Module.calledRun || Module.qvClosed) {
      return titles.length > 0;
    }
    pageCount = call('page_count');
    for (var page = 1; page <= pageCount; ++page) titles.push(UTF8ToString(call('menu_title', page)));
    titles.push(UTF8ToString(call('menu_title', 0)));
    issueHooks.forEach(function(hook) { hook(); });
    return true;
  }

  // The lines of a page as the page build tells them: each its text and
  // what it is (qv_read_page_lines: a code, a key, then after a tab its
  // argument; kind is that whole).
  function pageLines(page) {
    var rows = UTF8ToString(call('page_text', page)).split('\n');
    rows.pop();  // every line ends with "\n"
    var kinds = UTF8ToString(call('page_lines', page)).split('\n');
    return rows.map(function(text, i) {
      var kind = kinds[i] || '', tab = kind.indexOf('\t');
      return {
        text: text,
        kind: kind,
        code: kind.charAt(0),
        key: tab < 0 ? kind.substring(1) : kind.substring(1, tab),
        arg: tab < 0 ? '' : kind.substring(tab + 1)
      };
    });
  }

  // The reader's wish for less motion (the splash without its dots' flight,
  // glides as jumps) goes to the viewer from its first frame on, and again
  // whenever the wish changes.
  var motion = window.matchMedia ? matchMedia('(prefers-reduced-motion: reduce)') : null;
  var motionSent = null;
  function sendMotion() {
    var on = motion && motion.matches ? 1 : 0;
    if (on === motionSent) return;
    call('reduced_motion', on);
    motionSent = on;
  }

  // A screen with no mouse at all (a finger, a pen) shows no drawn cursor:
  // nothing would move it, and it would stand where the last tap was.
  var mouse = window.matchMedia ? matchMedia('(any-pointer: fine)') : null;
  var cursorSent = null;
  function sendCursor() {
    var on = !mouse || mouse.matches ? 1 : 0;
    if (on === cursorSent) return;
    call('drawn_cursor', on);
    cursorSent = on;
  }

  function tick() {
    learnIssue();
    if (ready()) {
      sendMotion();
      sendCursor();
    }
    // The stage holds the canvas and takes room only while the canvas shows.
    var canvas = document.getElementById('screen'), stage = document.getElementById('stage');
    if (canvas && stage && stage.hidden !== canvas.hidden) {
      stage.hidden = canvas.hidden;
      // The canvas asked for the focus while the stage still hid it: it has
      // it now, so the keyboard reads on from the answer to the question.
      var focused = document.activeElement;
      if (!canvas.hidden && (!focused || focused === document.body)) canvas.focus();
    }
    var now = currentPhase();
    if (now !== phase) {
      phase = now;
      document.documentElement.setAttribute('data-qv-phase', phase);
      phaseHooks.forEach(function(hook) { hook(phase); });
    }
    if (phase === 'reading') {
      // Their cost a frame, beside the viewer's own (Module.qvFrames), for the page's benchmark.
      var start = performance.now();
      hooks.forEach(function(hook) { hook(); });
      var layers = Module.qvLayers || (Module.qvLayers = {count: 0, milliseconds: 0});
      layers.count += 1;
      layers.milliseconds += performance.now() - start;
    }
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);

  return {
    // Calls qv_read_NAME of the viewer with the arguments that follow.
    call: call,
    ready: ready,
    phase: function() { return phase; },
    // hook() in every animation frame of the reading phase.
    onFrame: function(hook) { hooks.push(hook); },
    // hook(phase) whenever the phase changes.
    onPhase: function(hook) { phaseHooks.push(hook); },
    // The titles of the menu's rows as the menu letters them: pages 1 to
    // pageCount(), then the music switch; empty until the module runs.
    titles: titles,
    // [{text, kind, code, key, arg}]: the lines of page N and what each is.
    pageLines: pageLines,
    // How many pages the issue has (0 until the module runs).
    pageCount: function() {
      learnIssue();
      return pageCount;
    },
    // hook() once the issue's pages and titles are known, before the phase
    // leaves 'loading' (at once where they are known already).
    onIssue: function(hook) {
      issueHooks.push(hook);
      if (titles.length > 0) hook();
    },
  };
})();
