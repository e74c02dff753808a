// text_layer.js -- the current page's text in the document, beside the
// picture: what a screen reader reads, the browser's find finds and a reader
// selects and copies
//
// The text is the page as the viewer holds it (viewer/read_web.cpp), one
// element per page line, in fixed-width type so the charts keep their
// columns. Over the picture it lies as transparent text on the text window,
// each line on the line the picture draws, and it scrolls with the view; in
// the reading layout of a small portrait screen it is shown as the page's
// own text under the picture instead. On a desk the mouse selects in it.
// Where the selection or a find match falls on a line the text window does
// not show, the view goes there. A new page is announced by its title.
'use strict';

qvRead.textLayer = (function() {
  var section = document.getElementById('page-text');
  var lines = document.getElementById('page-lines');
  var announce = document.getElementById('announce');
  var shown = {page: 0, pixel: null, scrollTop: -1};
  var geometry = null;  // from the layout: the text window's place, or null in the reading layout
  var scale = 1;
  var rowPixels = qvRead.layout.rowPixels;
  var windowRows = qvRead.layout.window.height;
  // Room above line 0 so the view's smallest pixel (line 0 sunk by the
  // scroll law) still lies inside the scrolled box.
  var headRows = rowPixels;
  var advance = 0;  // CSS pixels per character of the type at font-size 100px

  // A line's text with its block and shade characters and its dot leaders
  // ("Ferrocene.........") kept from the accessibility tree: they draw, they
  // do not read.
  function silenceBlocks(line, row) {
    var parts = row.split(/([\u2580-\u259f]+|\.{3,}(?= ))/);
    parts.forEach(function(part, i) {
      if (!part) return;
      if (i % 2 === 0) {
        line.appendChild(document.createTextNode(part));
      } else {
        var drawn = document.createElement('span');
        drawn.setAttribute('aria-hidden', 'true');
        drawn.textContent = part;
        line.appendChild(drawn);
      }
    });
    line.appendChild(document.createTextNode('\n'));
  }

  function fill(page) {
    // What each line is, from the page build: rules and drawn frames are
    // silent, a logo is one image named by its group, headings are headings.
    var rows = qvRead.pageLines(page);
    var title = qvRead.titles[page - 1] || ('Page ' + page);
    var fragment = document.createDocumentFragment();
    var artKey = null, firstArt = true, level = 1;
    rows.forEach(function(each) {
      var line = document.createElement('span');
      line.className = 'line';
      var row = each.text, code = each.code, key = each.key, arg = each.arg;
      if (code === 'a') {
        if (key !== artKey) {
          artKey = key;
          var name = arg || (firstArt ? title : '');
          firstArt = false;
          // The logo's first line stands for the whole picture: one image
          // named by its group (a heading of its section), its blocks hidden.
          var drawn = document.createElement('span');
          drawn.setAttribute('aria-hidden', 'true');
          drawn.textContent = row;
          if (name) {
            var image = document.createElement('span');
            image.setAttribute('role', 'img');
            image.setAttribute('aria-label', name);
            image.appendChild(drawn);
            line.appendChild(image);
            if (arg) {
              line.setAttribute('role', 'heading');
              line.setAttribute('aria-level', '2');
              level = 2;
            }
          } else {
            line.appendChild(drawn);
          }
          line.appendChild(document.createTextNode('\n'));
        } else {
          line.setAttribute('aria-hidden', 'true');
          line.textContent = row + '\n';
        }
      } else if (code === 'r' || code === 's' || code === 'q') {
        artKey = null;
        line.setAttribute('aria-hidden', 'true');
        line.textContent = row + '\n';
      } else {
        artKey = null;
        if (code === 'h') {
          level = Math.min(Number(key) || 2, level + 1);
          line.setAttribute('role', 'heading');
          line.setAttribute('aria-level', String(level));
        }
        silenceBlocks(line, row);
      }
      fragment.appendChild(line);
    });
    document.getElementById('title').textContent = 'Page ' + page + ': ' + title;
    lines.textContent = '';
    lines.appendChild(fragment);
    section.setAttribute('aria-label', 'Page ' + page + ': ' + title);
    shown.page = page;
    shown.pixel = null;
    lines.scrollLeft = 0;
  }

  // The type's width, so nine frame pixels take one character.
  function measure() {
    var probe = document.createElement('span');
    probe.className = 'probe';
    probe.textContent = 'MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM';
    lines.appendChild(probe);
    advance = probe.getBoundingClientRect().width / 80;
    probe.remove();
  }

  function place(layout) {
    geometry = layout.text;
    scale = layout.scale;
    var style = section.style;
    stuck = {left: NaN, top: NaN};
    restick = 3;
    // Under the picture the text scrolls sideways and takes the keyboard's
    // focus for it; over the picture a click in it must not give it a focus
    // ring over the text window.
    if (geometry)
      lines.removeAttribute('tabindex');
    else
      lines.setAttribute('tabindex', '0');
    if (!geometry) {
      style.left = style.top = style.width = style.height = '';
      lines.style.fontSize = lines.style.lineHeight = lines.style.letterSpacing = '';
      lines.style.paddingTop = lines.style.paddingBottom = '';
      return;
    }
    stick();
    style.width = geometry.width + 'px';
    style.height = geometry.height + 'px';
    var row = rowPixels * scale;
    var size = 15 * scale;
    lines.style.fontSize = size + 'px';
    lines.style.lineHeight = row + 'px';
    if (!advance) measure();
    // At 100px a character is `advance` wide: make it nine frame pixels.
    lines.style.letterSpacing = advance ? (9 * scale - advance * size / 100) + 'px' : '';
    lines.style.paddingTop = headRows * scale + 'px';
    lines.style.paddingBottom = windowRows * scale + 'px';
    shown.pixel = null;
  }

  // Over the text window wherever the stage stands in the document: the
  // stage moves when the controls beside it come or go.
  var stuck = {left: NaN, top: NaN};
  // Frames in which to look again: reading the stage's place costs a layout,
  // so it is read only for a few frames after the layout changed.
  var restick = 0;
  function stick() {
    if (!geometry) return;
    var stage = document.getElementById('stage').getBoundingClientRect();
    var left = stage.left + window.scrollX + geometry.left, top = stage.top + window.scrollY + geometry.top;
    if (left === stuck.left && top === stuck.top) return;
    stuck = {left: left, top: top};
    section.style.left = left + 'px';
    section.style.top = top + 'px';
  }

  // The view's place in the box that scrolls over the text window.
  function follow() {
    var pixel = qvRead.call('view_pixel');
    if (pixel === shown.pixel) return;
    shown.pixel = pixel;
    shown.scrollTop = Math.max(0, (headRows + pixel) * scale);
    lines.scrollTop = shown.scrollTop;
    shown.scrollTop = lines.scrollTop;  // as the browser rounded it
  }

  // The page line an element of the layer belongs to, or -1.
  function lineOf(node) {
    while (node && node !== lines) {
      if (node.parentNode === lines && node.classList && node.classList.contains('line'))
        return Array.prototype.indexOf.call(lines.children, node);
      node = node.parentNode;
    }
    return -1;
  }

  // True when page line `line` stands whole in the text window.
  function inView(line) {
    var y = line * rowPixels - qvRead.call('view_pixel');
    return y >= 0 && y + rowPixels <= windowRows;
  }

  // A line out of view comes into it, a few lines below the window's top.
  function bringIntoView(line) {
    if (line < 0 || inView(line)) return;
    qvRead.call('open', shown.page, Math.max(0, line - 3));
  }

  document.addEventListener('selectionchange', function() {
    if (qvRead.phase() !== 'reading') return;
    var selection = document.getSelection();
    if (!selection || selection.rangeCount === 0 || !lines.contains(selection.focusNode)) return;
    bringIntoView(lineOf(selection.focusNode));
  });

  // The browser's find scrolls the box to show its match: the view follows.
  lines.addEventListener('scroll', function() {
    if (!geometry || qvRead.phase() !== 'reading') return;
    if (Math.abs(lines.scrollTop - shown.scrollTop) < 1) return;
    // The box mirrors the text window: what the browser scrolled into the box
    // is what the window shows (a page opens its top line one pixel down).
    var top = Math.round((lines.scrollTop / scale - headRows + 1) / rowPixels);
    qvRead.call('open', shown.page, Math.max(0, top));
    shown.pixel = null;
  });

  // On a desk the mouse selects the text over the text window, and the
  // picture under it still sees the mouse as before (the viewer draws its
  // own cursor there and skips the splash on a click).
  ['mousemove', 'mousedown', 'mouseup', 'wheel', 'contextmenu'].forEach(function(type) {
    section.addEventListener(type, function(event) {
      var init = {
        bubbles: true,
        cancelable: true,
        clientX: event.clientX,
        clientY: event.clientY,
        screenX: event.screenX,
        screenY: event.screenY,
        button: event.button,
        buttons: event.buttons,
        ctrlKey: event.ctrlKey,
        shiftKey: event.shiftKey,
        altKey: event.altKey,
        metaKey: event.metaKey
      };
      if (type === 'wheel') {
        init.deltaX = event.deltaX;
        init.deltaY = event.deltaY;
        init.deltaZ = event.deltaZ;
        init.deltaMode = event.deltaMode;
      }
      document.getElementById('screen').dispatchEvent(
          type === 'wheel' ? new WheelEvent(type, init) : new MouseEvent(type, init));
      if (type === 'wheel' || type === 'contextmenu') event.preventDefault();
    });
  });

  qvRead.layout.onChange(place);
  place(qvRead.layout.state);

  // The find line's "3 of 17", said as it changes.
  var findSaid = '';
  function sayFind() {
    if (!qvRead.call('find_open')) {
      findSaid = '';
      return;
    }
    var status = UTF8ToString(qvRead.call('find_status'));
    if (status === findSaid) return;
    findSaid = status;
    if (status) announce.textContent = status;
  }

  qvRead.onFrame(function() {
    sayFind();
    var page = qvRead.call('view_page');
    if (page !== shown.page && page >= 1) {
      var first = shown.page === 0;
      fill(page);
      // The first page comes with the reading itself; a change is news.
      if (!first) announce.textContent = qvRead.titles[page - 1] || '';
    }
    if (geometry) {
      if (restick > 0) {
        --restick;
        stick();
      }
      follow();
    }
  });

  qvRead.onPhase(function(phase) {
    section.hidden = phase !== 'reading';
    // Shown now, the type can be measured.
    if (phase === 'reading') place(qvRead.layout.state);
    if (phase !== 'reading') {
      lines.textContent = '';
      shown.page = 0;
    }
    if (phase === 'closed') {
      // The tab, the heading and the live region say so.
      var issue = ' ' + qvRead.call('issue_number');
      document.title = 'Closed \u00b7 QUORVANE' + issue;
      document.getElementById('title').textContent = 'QUORVANE' + issue + ': the issue was closed';
      announce.textContent = 'The issue was closed.';
    }
  });

  return {
    // The page line of the layer under a node, for the tests.
    lineOf: lineOf,
  };
})();
