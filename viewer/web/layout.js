// layout.js -- where the picture, the controls and the page's text stand in
// the browser window, and at what size
//
// The canvas always holds the whole 800 x 600 frame; the layout only sizes
// and places it (CSS pixels). Four layouts:
//   desk   a mouse: the picture alone, centred, at the largest whole number
//          of device pixels per frame pixel that fits (fitted exactly only
//          where not even one fits), so every stroke is as wide as the next;
//          the controls show only while one has the keyboard focus
//   whole  a touch screen with room: the picture as on the desk, the
//          controls beside it (landscape) or under it (portrait)
//   text   a touch screen in landscape too small for the picture's text:
//          the text window alone, large, the controls beside it; the whole
//          picture (menu and ticker) on demand through "Whole screen"
//   read   a touch screen where not even the text window alone shows rows of
//          11 CSS pixels (a phone held upright, a small phone on its side):
//          the page as the document's own text (reading.js), a bar of
//          controls at the foot of the screen, the picture only for the
//          splash
// The page's text lies over the text window as transparent text in the
// first three, line on line with the picture (text_layer.js).
//
// "Whole screen" shows the whole picture, fitted to the screen at any
// device pixel ratio, in the orientation where it was chosen; turned the
// other way the screen reads as it would without it.
'use strict';

qvRead.layout = (function() {
  var frameW = 800, frameH = 600;
  // The text window, inclusive bounds in frame pixels.
  var win = {left: 42, top: 185, width: 724, height: 395};
  var rowPixels = 12;
  var readableRow = 11;   // CSS pixels a text row needs at least on a touch screen
  var stripWidth = 120;   // the column of controls beside the picture
  var belowHeight = 150;  // the rows of controls under it
  // The text layout may cut this many frame rows off the window's faded foot
  // and head, so a 390 CSS-pixel phone shows it at one CSS pixel per pixel.
  var cropRows = 12;
  // whole: "Whole screen" was chosen, in the orientation wholeSide (true: landscape).
  var state = {mode: 'desk', scale: 1, whole: false, wholeSide: false, canvas: {left: 0, top: 0}, text: null};

  function touchScreen() { return window.matchMedia && matchMedia('(pointer: coarse)').matches; }

  // The largest whole number of device pixels per frame pixel that fits
  // w x h CSS pixels, as CSS pixels per frame pixel; the exact fit where not
  // even one device pixel does.
  function wholeScale(w, h, fw, fh) {
    var dpr = window.devicePixelRatio || 1;
    var k = Math.floor(Math.min(w * dpr / fw, h * dpr / fh) + 1e-9);
    return k >= 1 ? k / dpr : Math.min(w / fw, h / fh);
  }

  function px(value) { return value + 'px'; }

  function place(element, left, top, width, height) {
    element.style.left = px(left);
    element.style.top = px(top);
    element.style.width = px(width);
    element.style.height = px(height);
  }

  function apply() {
    var body = document.body;
    var stage = document.getElementById('stage');
    var canvas = document.getElementById('screen');
    if (!stage || !canvas) return;
    var vw = document.documentElement.clientWidth, vh = window.innerHeight;
    var mode = 'desk', s, stageW, stageH, left = 0, top = 0, side = false;
    if (touchScreen()) {
      side = vw >= vh;
      var roomW = side ? vw - stripWidth : vw, roomH = side ? vh : vh - belowHeight;
      var whole = state.whole && state.wholeSide === side;
      s = wholeScale(roomW, roomH, frameW, frameH);
      mode = 'whole';
      if (whole) {
        // The whole picture as large as the screen takes it: a whole number
        // of device pixels where that fills most of it, the exact fit otherwise.
        var exact = Math.min(roomW / frameW, roomH / frameH);
        if (s < exact * 0.9) s = exact;
      } else if (s * rowPixels < readableRow) {
        mode = side ? 'text' : 'read';
      }
      var fit = Math.min(roomW / win.width, roomH / (win.height - cropRows));
      var dpr = window.devicePixelRatio || 1, k = Math.floor(fit * dpr + 1e-9);
      var textScale = k >= 1 && k / dpr * rowPixels >= readableRow ? k / dpr : fit;
      // The text window alone only where its rows reach the readable size.
      if (mode === 'text' && textScale * rowPixels < readableRow) mode = 'read';
      // Until the reading starts the question and the loading bar stand
      // centred as on any screen.
      if (mode === 'read' && qvRead.phase() !== 'reading') mode = 'whole';
      if (mode === 'text') {
        s = textScale;
        stageW = Math.min(win.width * s, roomW);
        stageH = Math.min(win.height * s, roomH);
        // On whole device pixels, so the crop samples the frame as evenly as the scale does.
        left = Math.round(((stageW - win.width * s) / 2 - win.left * s) * dpr) / dpr;
        top = Math.round(((stageH - win.height * s) / 2 - win.top * s) * dpr) / dpr;
      } else if (mode === 'read') {
        s = vw / frameW;  // a picture of the page beside the text, across the width
      }
    } else {
      s = wholeScale(vw, vh, frameW, frameH);
    }
    if (mode !== 'text') {
      stageW = frameW * s;
      stageH = frameH * s;
    }
    ['desk', 'whole', 'text', 'read'].forEach(function(
        name) { body.classList.toggle('qv-' + name, name === mode); });
    body.classList.toggle('qv-side', side && mode !== 'read');
    document.documentElement.classList.toggle('qv-read-root', mode === 'read');
    stage.style.width = px(stageW);
    stage.style.height = px(stageH);
    place(canvas, left, top, frameW * s, frameH * s);
    state.mode = mode;
    state.scale = s;
    state.canvas = {left: left, top: top};
    // The text window's place in the stage, for the text lying over it.
    state.text = mode === 'read' ?
        null :
        {left: left + win.left * s, top: top + win.top * s, width: win.width * s, height: win.height * s};
    listeners.forEach(function(listener) { listener(state); });
  }

  var listeners = [];
  window.addEventListener('resize', apply);
  document.addEventListener('fullscreenchange', apply);
  if (window.matchMedia) {
    var coarse = matchMedia('(pointer: coarse)');
    if (coarse.addEventListener) coarse.addEventListener('change', apply);
  }
  qvRead.onPhase(apply);
  apply();

  return {
    state: state,
    apply: apply,
    // f(state) after every layout.
    onChange: function(listener) { listeners.push(listener); },
    // On demand in the text layout: the whole picture with its menu and ticker.
    setWhole: function(on) {
      state.whole = !!on;
      state.wholeSide = document.documentElement.clientWidth >= window.innerHeight;
      apply();
    },
    window: win,
    rowPixels: rowPixels,
    touchScreen: touchScreen,
  };
})();
