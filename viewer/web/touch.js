// touch.js -- a finger (or a pen) on the picture
//
// A tap is a click where it lands: the splash, a menu row, the arrows, the
// music row and the quit mark take it as they take the mouse's left button
// (display/web_canvas.cpp holds the button down for the next frame, however
// short the touch was). A finger that moves on the text window drags the
// text with it, pixel for pixel; let go while moving, the text glides on as
// far as the release speed carries it (the viewer's own glide, which ends on
// the pixel). The mouse is left to the canvas's own handling.
//
// The picture takes every gesture that starts on it (touch-action: none in
// the page's style), so the browser neither scrolls nor zooms from there;
// the controls and the page's text scroll and zoom as any page does.
'use strict';

qvRead.touch = (function() {
  var stage = document.getElementById('stage');
  var slop = 8;          // CSS pixels a tap may wander
  var sampleSpan = 100;  // ms of movement the release speed is measured over
  var glideTime = 325;   // ms: the glide travels the release speed times this
  var leastGlide = 12;   // frame pixels: a slower release just stops
  var finger = null;

  // Where the picture stands: the canvas, or in the canvas's own full
  // screen (the question's Yes) the part of it the browser fits the picture
  // into, its aspect kept.
  function canvasRect() {
    var canvas = document.getElementById('screen'), rect = canvas.getBoundingClientRect();
    if (document.fullscreenElement !== canvas) return rect;
    var s = Math.min(rect.width / 800, rect.height / 600);
    return {
      left: rect.left + (rect.width - 800 * s) / 2,
      top: rect.top + (rect.height - 600 * s) / 2,
      width: 800 * s,
      height: 600 * s,
      canvas: rect
    };
  }

  // CSS pixels per frame pixel.
  function scale(rect) { return rect.width / 800; }

  function onText(rect, x, y) {
    var w = qvRead.layout.window, s = scale(rect);
    var fx = (x - rect.left) / s, fy = (y - rect.top) / s;
    return fx >= w.left && fx < w.left + w.width && fy >= w.top && fy < w.top + w.height;
  }

  stage.addEventListener('pointerdown', function(event) {
    if (event.pointerType === 'mouse' || qvRead.phase() !== 'reading') return;
    // No mouse events follow this touch: its tap comes from here, once.
    event.preventDefault();
    if (finger) return;  // a second finger is not a gesture of its own
    var rect = canvasRect();
    finger = {
      id: event.pointerId,
      x: event.clientX,
      y: event.clientY,
      lastY: event.clientY,
      text: onText(rect, event.clientX, event.clientY),
      dragging: false,
      carry: 0,
      samples: [{t: event.timeStamp, y: event.clientY}]
    };
    if (stage.setPointerCapture) stage.setPointerCapture(event.pointerId);
  });

  stage.addEventListener('pointermove', function(event) {
    if (!finger || event.pointerId !== finger.id) return;
    var x = event.clientX, y = event.clientY;
    if (!finger.dragging && Math.hypot(x - finger.x, y - finger.y) > slop && finger.text)
      finger.dragging = true;
    if (!finger.dragging) return;
    // A finger moving up moves the text up: the window looks further down.
    var pixels = (finger.lastY - y) / scale(canvasRect()) + finger.carry;
    var whole = Math.trunc(pixels);
    finger.carry = pixels - whole;
    finger.lastY = y;
    if (whole !== 0) qvRead.call('drag', whole);
    finger.samples.push({t: event.timeStamp, y: y});
    while (finger.samples.length > 2 && event.timeStamp - finger.samples[0].t > sampleSpan)
      finger.samples.shift();
  });

  function release(event, cancelled) {
    if (!finger || event.pointerId !== finger.id) return;
    var done = finger;
    finger = null;
    if (cancelled || qvRead.phase() !== 'reading') return;
    var rect = canvasRect();
    if (!done.dragging) {
      // The canvas maps its own CSS pixels to the frame, bars included.
      var canvas = rect.canvas || rect;
      if (Math.hypot(event.clientX - done.x, event.clientY - done.y) <= slop)
        qvRead.call('tap', done.x - canvas.left, done.y - canvas.top);
      return;
    }
    var first = done.samples[0], last = {t: event.timeStamp, y: event.clientY};
    var span = last.t - first.t;
    if (span <= 0 || event.timeStamp - done.samples[done.samples.length - 1].t > sampleSpan) return;
    var speed = (first.y - last.y) / scale(rect) / span;  // frame pixels per ms, towards the end
    var travel = Math.round(speed * glideTime);
    if (Math.abs(travel) >= leastGlide) qvRead.call('glide', travel);
  }

  stage.addEventListener('pointerup', function(event) { release(event, false); });
  stage.addEventListener('pointercancel', function(event) { release(event, true); });

  return {};
})();
