// reading.js -- the reading edition: on a narrow screen the current page as
// a document to read, in place of the picture
//
// Where the text window cannot show rows of 11 CSS pixels (a phone held
// upright, a small phone on its side) the page is set as the document's own
// text: prose wraps to the screen, each table is a table whose cells wrap,
// each logo is one picture drawn from the font's own block characters in
// the text's colour, rules are rules and headings are headings. What each
// line is comes from the page build (the viewer's qv_read_page_lines).
//
// Its place is the viewer's view, both ways: scrolling the text opens the
// page line at its top in the viewer (lines as the 80-column page counts
// them, so the address names the same line on a phone and on a desk), and
// whatever moves the view (a link, Back, the find, a key) moves the text.
'use strict';

qvRead.reading = (function() {
  var main = document.getElementById('reading');
  var article = document.getElementById('reading-text');
  var blocks = [];      // {element, first, last}: the page lines each element shows
  var tops = null;      // the blocks' document offsets, measured after a layout
  var built = 0;        // the page the text shows
  var line = 0;         // the page line at the text's top, as the reader left it
  var viewerLine = -1;  // the viewer's top line when the text last followed it
  var scrolled = false;
  var active = false;
  var art = null;  // the font's ink and the text's colour, once read

  function element(name, className, text) {
    var node = document.createElement(name);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // ---- the logos, from the font's own blocks ----

  function readArt() {
    if (art) return art;
    var masks = qvRead.call('glyph_masks') >> 1;
    var colour = qvRead.call('text_colour');
    art = {
      masks: Module.HEAPU16.subarray(masks, masks + 224 * 12),
      rgb: [(colour >> 16) & 255, (colour >> 8) & 255, colour & 255]
    };
    return art;
  }

  // The code page 437 byte of a character of the page's UTF-8 text: the
  // block, shade and box characters the logos are drawn in, and ASCII.
  var boxCodes = {};
  (function() {
    var text = '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀';
    for (var i = 0; i < text.length; ++i) boxCodes[text.charCodeAt(i)] = 176 + i;
    boxCodes[0xb7] = 250;  // the middle dot
  })();
  function codeOf(ch) {
    var c = ch.charCodeAt(0);
    if (c >= 32 && c < 127) return c;
    return boxCodes[c] || 32;
  }

  // One picture of the art lines `rows`: their common margin cut, each
  // character the font's 9 x 12 ink in the text's colour, scaled to the
  // width with sharp pixels, so no seams show between the blocks.
  function artPicture(rows, name) {
    var ink = readArt();
    var margin = Infinity, width = 0;
    rows.forEach(function(row) {
      var trimmed = row.replace(/\s+$/, '');
      if (!trimmed) return;
      margin = Math.min(margin, trimmed.length - trimmed.replace(/^ +/, '').length);
      width = Math.max(width, trimmed.length);
    });
    if (!isFinite(margin)) margin = 0;
    var columns = Math.max(1, width - margin);
    var canvas = document.createElement('canvas');
    canvas.width = columns * 9;
    canvas.height = rows.length * 12;
    var context = canvas.getContext('2d');
    var image = context.createImageData(canvas.width, canvas.height), data = image.data;
    rows.forEach(function(row, r) {
      for (var k = margin; k < row.length; ++k) {
        var glyph = codeOf(row[k]) - 32;
        if (glyph <= 0) continue;
        for (var y = 0; y < 12; ++y) {
          var bits = ink.masks[glyph * 12 + y];
          for (var x = 0; x < 9; ++x) {
            if (!(bits & (1 << x))) continue;
            var at = (((r * 12 + y) * canvas.width) + (k - margin) * 9 + x) * 4;
            data[at] = ink.rgb[0];
            data[at + 1] = ink.rgb[1];
            data[at + 2] = ink.rgb[2];
            data[at + 3] = 255;
          }
        }
      }
    });
    context.putImageData(image, 0, 0);
    var picture = element('img', 'art');
    picture.src = canvas.toDataURL();
    picture.alt = name;
    picture.width = canvas.width;
    picture.height = canvas.height;
    // As wide as the screen allows, never wider than two pixels a frame pixel.
    picture.style.maxWidth = 'min(100%, ' + canvas.width * 2 + 'px)';
    if (!name) picture.setAttribute('aria-hidden', 'true');
    return picture;
  }

  // ---- the page as a document ----

  function cells(text, starts) {
    var out = [];
    for (var k = 0; k < starts.length; ++k) {
      var cell = text.substring(starts[k], k + 1 < starts.length ? starts[k + 1] : undefined);
      out.push(cell.replace(/\.{2,}\s*$/, '').trim());
    }
    return out;
  }

  function build(page) {
    var lines = qvRead.pageLines(page);
    var title = qvRead.titles[page - 1] || ('Page ' + page);
    article.textContent = '';
    blocks = [];
    tops = null;
    var paragraph = null, keys = null, said = null, table = null, starts = null, lastRow = null,
        captions = {};
    var artFirst = -1, artRows = [], artName = '', artKey = '', pageArt = 0;
    var headingLevel = 1;

    function add(node, first) {
      article.appendChild(node);
      blocks.push({element: node, first: first, last: first});
    }
    function extend(last) {
      if (blocks.length) blocks[blocks.length - 1].last = last;
    }

    function flushArt(next) {
      if (artFirst < 0) return;
      var name = artName;
      // Block letters of the page itself: its first is the page's title;
      // later ones name the line of words under them.
      if (!name) {
        if (pageArt++ === 0)
          name = title;
        else if (next < lines.length && lines[next].kind === 'l')
          name = lines[next].text.trim();
      }
      var picture = artPicture(artRows, name);
      var node;
      if (artName) {  // a group's logo heads its section
        node = element('h2', 'logo');
        node.appendChild(picture);
        headingLevel = 2;
      } else {
        node = element('div', 'logo');
        node.appendChild(picture);
      }
      add(node, artFirst);
      extend(artFirst + artRows.length - 1);
      artFirst = -1;
      artRows = [];
    }

    for (var i = 0; i < lines.length; ++i) {
      var code = lines[i].code, key = lines[i].key, arg = lines[i].arg, text = lines[i].text;
      if (code === 'a') {
        if (artFirst >= 0 && key !== artKey) flushArt(i);
        if (artFirst < 0) {
          artFirst = i;
          artName = arg;
          artKey = key;
        }
        artRows.push(text);
        continue;
      }
      flushArt(i);
      // Block and shade characters outside a logo are ornament: they draw, they do not read.
      text = text.replace(/[\u2580-\u259f]+/g, ' ').replace(/\s+$/, '');
      arg = arg.replace(/[\u2580-\u259f]+/g, ' ');
      if (code !== 'p') paragraph = null;
      if (code !== 'k' && code !== 'j') keys = null;
      if (code !== 'd' && code !== 'q') table = null;
      if (code === '-' || code === 's') {
        extend(i);
      } else if (code === 'p') {
        if (paragraph) {
          paragraph.textContent += ' ' + text.trim();
          extend(i);
        } else {
          paragraph = element('p', '', text.trim());
          add(paragraph, i);
        }
      } else if (code === 'l') {
        var own = element('p', 'line');
        // A line set in columns ("PLACES  JUL 7.  AUG 4.") breaks between
        // them, never inside one short enough to keep whole.
        (arg || text).trim().split(/ {2,}/).forEach(function(part, k) {
          if (k) own.appendChild(document.createTextNode('  '));
          own.appendChild(part.length <= 24 ? element('span', '', part) : document.createTextNode(part));
        });
        if (/^ {12,}/.test(text)) own.className = 'line centred';
        add(own, i);
      } else if (code === 'k' || code === 'j') {
        // A box of keys: each key, then what it does, its lines that go on joined.
        var what = arg.split('\t'), name = what[0], does = what.slice(1).join(' ');
        if (!keys) {
          keys = element('dl', 'keys');
          add(keys, i);
          blocks.pop();  // its keys and lines are the places
        }
        if (code === 'j' && said) {
          said.textContent += ' ' + does;
          extend(i);
          continue;
        }
        if (name) {
          var term = element('dt', '', name);
          keys.appendChild(term);
          blocks.push({element: term, first: i, last: i});
        }
        said = element('dd', '', does);
        keys.appendChild(said);
        if (!name) blocks.push({element: said, first: i, last: i});
      } else if (code === 'r') {
        add(element('hr'), i);
      } else if (code === 'h') {
        var level = Math.min(Number(key) || 2, headingLevel + 1);
        headingLevel = Math.max(1, level);
        add(element('h' + level, '', arg), i);
      } else if (code === 'c') {
        captions[key] = arg;
        extend(i);
      } else if (code === 't') {
        starts = arg.split(',').map(Number);
        table = element('table');
        var wrap = element('div', 'table');
        if (captions[key]) {
          // The chart's title is a heading to jump by, and names its table.
          var caption = element('h2', 'caption', captions[key]);
          caption.id = 'table-' + page + '-' + key;
          headingLevel = 2;
          table.setAttribute('aria-labelledby', caption.id);
          wrap.appendChild(caption);
        }
        var head = element('thead'), row = element('tr');
        var labels = cells(text, starts);
        labels.forEach(function(cell) {
          var th = element('th', '', cell);
          th.scope = 'col';
          row.appendChild(th);
        });
        head.appendChild(row);
        table.appendChild(head);
        table.appendChild(element('tbody'));
        wrap.appendChild(table);
        add(wrap, i);
        lastRow = null;
      } else if (code === 'q') {
        extend(i);
      } else if (code === 'd' && table) {
        var values = cells(text, starts), filled = values.filter(Boolean).length;
        // A title too long for its line goes on under it: one row still.
        if (lastRow && filled === 1 && !values[0]) {
          var at = values.findIndex(Boolean);
          lastRow.cells[at].textContent = lastRow.cells[at].textContent.replace(/»$/, '') + ' ' + values[at];
          blocks[blocks.length - 1].last = i;
          continue;
        }
        lastRow = element('tr');
        values.forEach(function(
            value) { lastRow.appendChild(element('td', /^[\d.,]+$/.test(value) ? 'number' : '', value)); });
        table.tBodies[0].appendChild(lastRow);
        blocks.push({element: lastRow, first: i, last: i});
      } else {
        add(element('p', 'line', text.trim()), i);
      }
    }
    flushArt(lines.length);
    // A column of numbers stands right, its header over it.
    article.querySelectorAll('table').forEach(function(node) {
      node.querySelectorAll('th').forEach(function(th, k) {
        var column = [].map.call(node.tBodies[0].rows, function(row) { return row.cells[k]; });
        if (column.every(function(
                cell) { return !cell || !cell.textContent || cell.className === 'number'; }))
          th.className = 'number';
      });
    });
    built = page;
  }

  // ---- the place: the text's top against the page's lines ----

  // A table too wide for the screen sets each row on two lines: its first
  // column (the rank) and its second (the group, the row's main text) on the
  // first, the other columns under the second, each in its own column from
  // row to row, the header over them once in the same lines. Where those
  // columns are still too wide together they go on over further lines, as
  // few as fit. The table is a grid then, so the roles keep it a table for
  // a screen reader.
  function stackWide() {
    var tables = article.querySelectorAll('.table');
    for (var k = 0; k < tables.length; ++k) {
      var wrap = tables[k];
      var table = wrap.querySelector('table');
      var columns = table.tHead ? table.tHead.rows[0].cells.length : 0;
      if (columns < 3 || fitsUnbroken(wrap, table, columns)) continue;
      wrap.classList.add('stacked');
      table.setAttribute('role', 'table');
      table.querySelectorAll('thead, tbody')
          .forEach(function(group) { group.setAttribute('role', 'rowgroup'); });
      var rows = table.querySelectorAll('tr');
      rows.forEach(function(tr) {
        tr.setAttribute('role', 'row');
        [].forEach.call(tr.cells, function(cell, c) {
          cell.setAttribute('role', cell.tagName === 'TH' ? 'columnheader' : 'cell');
          if (c === 0) cell.classList.add('lead');
          if (c === 1) cell.classList.add('main');
        });
      });
      // The columns under the group: on one line, unbroken; else on one line
      // with the widest column of words broken over lines of its own (a long
      // title beside its points); else over as few lines as hold them
      // unbroken, shared out evenly; else one to a line, words broken.
      var rest = columns - 2, free = widestWords(table);
      var tries = [{across: rest, free: false}];
      if (free >= 0) tries.push({across: rest, free: true});
      for (var lines = 2; lines <= rest; ++lines) tries.push({across: Math.ceil(rest / lines), free: false});
      tries.push({across: 1, broken: true});
      rows.forEach(function(tr) {
        if (free >= 0 && tr.cells[free]) tr.cells[free].classList.add('free');
      });
      for (var t = 0; t < tries.length; ++t) {
        wrap.classList.toggle('unbroken', !tries[t].broken);
        wrap.classList.toggle('loose', !!tries[t].free);
        setAcross(table, rows, tries[t].across);
        if (table.scrollWidth <= wrap.clientWidth + 1) break;
      }
    }
  }

  // Whether the table stands in the width as a table: a chart (four columns
  // and more) with no cell broken over lines, a smaller table at all.
  function fitsUnbroken(wrap, table, columns) {
    if (wrap.scrollWidth > wrap.clientWidth + 1) return false;
    if (columns < 4) return true;
    table.style.width = 'max-content';
    var width = table.getBoundingClientRect().width;
    table.style.width = '';
    return width <= wrap.clientWidth + 1;
  }

  // The column of words (not numbers) under the group with the longest text, or -1.
  function widestWords(table) {
    var heads = table.tHead.rows[0].cells, best = -1, longest = 0;
    for (var c = 2; c < heads.length; ++c) {
      if (heads[c].className === 'number') continue;
      var length = heads[c].textContent.length;
      [].forEach.call(table.tBodies[0].rows, function(tr) {
        if (tr.cells[c]) length = Math.max(length, tr.cells[c].textContent.length);
      });
      if (length > longest) {
        longest = length;
        best = c;
      }
    }
    return best;
  }

  function setAcross(table, rows, across) {
    // The last track takes what is left, so the rows' rules run across the screen.
    table.style.gridTemplateColumns = 'max-content repeat(' + across + ', auto) 1fr';
    rows.forEach(function(tr) {
      for (var c = 2; c < tr.cells.length; ++c) {
        tr.cells[c].style.gridRow = String(2 + Math.floor((c - 2) / across));
        tr.cells[c].style.gridColumn = String(2 + (c - 2) % across);
      }
    });
  }

  function measure() {
    tops = blocks.map(function(block) {
      var rect = block.element.getBoundingClientRect();
      return {top: rect.top + window.scrollY, height: Math.max(1, rect.height)};
    });
  }

  // The page line at the top of the screen: the block there, and how far
  // into it, shared out over its lines.
  function lineAtTop() {
    if (!tops) measure();
    var y = window.scrollY, lo = 0, hi = tops.length - 1;
    if (hi < 0) return 0;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (tops[mid].top <= y + 1)
        lo = mid;
      else
        hi = mid - 1;
    }
    var block = blocks[lo], box = tops[lo];
    var count = block.last - block.first + 1;
    // A pixel's slack, so the line scrollToLine went to reads back as itself.
    var share = Math.max(0, Math.min(1, (y - box.top + 1) / box.height));
    return y <= 0 ? 0 : Math.min(block.last, block.first + Math.floor(share * count));
  }

  function scrollToLine(target) {
    if (!tops) measure();
    var y = 0;
    for (var k = 0; k < blocks.length; ++k) {
      if (blocks[k].first > target) break;
      var count = blocks[k].last - blocks[k].first + 1;
      y = tops[k].top + tops[k].height * Math.min(1, (target - blocks[k].first) / count);
    }
    if (target <= 0) y = 0;
    window.scrollTo(0, Math.ceil(y));
    line = target;
  }

  // The page line of the current find match, marked and in view.
  var marked = null, shownMatch = '';
  function mark(target) {
    if (marked) marked.classList.remove('found');
    marked = null;
    if (target < 0) return;
    for (var k = blocks.length - 1; k >= 0; --k)
      if (blocks[k].first <= target) {
        marked = blocks[k].element;
        marked.classList.add('found');
        break;
      }
  }

  function follow() {
    var page = qvRead.call('view_page');
    if (page < 1) return;
    // The face comes from memory within a frame or two: the text is set once
    // it is there, so its places are measured in the type it is read in.
    if (face && !faceReady) return;
    var viewer = qvRead.call('top_line');
    if (page !== built) {
      var asked = Module.qvAddress && Module.qvAddress.asked;
      build(page);
      stackWide();
      measure();
      var start = asked && asked.page === page ? asked.line : viewer;
      if (Module.qvAddress) Module.qvAddress.asked = null;
      scrollToLine(start);
      viewerLine = viewer;
      scrolled = false;
      return;
    }
    if (scrolled) {
      scrolled = false;
      var top = lineAtTop();
      if (top !== line) {
        line = top;
        qvRead.call('open', page, top);
      }
      viewerLine = qvRead.call('top_line');
      return;
    }
    if (viewer !== viewerLine) {
      // The view moved by itself (a link, Back, a key, the find): the text follows,
      // unless it only stands where the view could not go (the page's last lines).
      viewerLine = viewer;
      var asked2 = Module.qvAddress && Module.qvAddress.asked;
      if (asked2 && asked2.page === page) {
        scrollToLine(Math.max(0, asked2.line));
        Module.qvAddress.asked = null;
      } else {
        scrollToLine(viewer);
      }
    }
  }

  window.addEventListener('scroll', function() {
    if (active) scrolled = true;
  }, {passive: true});
  window.addEventListener('resize', function() {
    if (!active) return;
    tops = null;
    sizeType();
    var keep = line;
    requestAnimationFrame(function() {
      tops = null;
      scrollToLine(keep);
    });
  });

  // The issue's own face: the font's glyphs, from the module, as a web font.
  // Where it cannot serve (a character outside the code page) the browser's
  // fixed-width font stands in, character by character.
  var face = null, faceReady = false;
  function loadFace() {
    if (face || typeof FontFace === 'undefined') return;
    var at = qvRead.call('webfont'), size = qvRead.call('webfont_size');
    if (!at || !size) return;
    face = new FontFace('Quorvane', Module.HEAPU8.slice(at, at + size));
    face.load().then(
        function(loaded) {
          document.fonts.add(loaded);
          faceReady = true;
        },
        function(error) {
          faceReady = true;  // the fixed-width font stands in
          console.warn('the issue\'s font could not be used: ' + error);
        });
  }

  // Type at a whole number of device pixels per font pixel, one at least
  // (12 CSS px rows), larger where the screen holds 45 characters and more.
  function sizeType() {
    var dpr = window.devicePixelRatio || 1, width = document.documentElement.clientWidth - 16;
    var device = Math.floor(Math.min(2, width / (9 * 45)) * dpr + 1e-9);
    var scale = Math.max(Math.ceil(dpr - 1e-9), device) / dpr;
    main.style.fontSize = 12 * Math.max(1, scale) + 'px';
  }

  function setActive(on) {
    if (on === active) return;
    active = on;
    main.hidden = !on;
    // The picture is hidden meanwhile: the frames need not reach it.
    Module.qvPictureHidden = on;
    document.documentElement.classList.toggle('qv-reading', on);
    if (on) {
      built = 0;
      viewerLine = -1;
      loadFace();
      sizeType();
      // The text in the colour the text window draws it in.
      main.style.color = 'rgb(' + readArt().rgb.join(',') + ')';
      // The keyboard's focus goes from the hidden picture to the text.
      var focused = document.activeElement;
      if (!focused || focused === document.body || focused.id === 'screen') main.focus({preventScroll: true});
    } else {
      article.textContent = '';
      blocks = [];
      built = 0;
    }
  }

  qvRead.onFrame(function() {
    var on = qvRead.layout.state.mode === 'read' && !!qvRead.call('interface');
    setActive(on);
    if (!on) {
      // What the address asked for is the viewer's alone then.
      if (Module.qvAddress) Module.qvAddress.asked = null;
      return;
    }
    follow();
    // A new match of the find is marked and brought into view, wherever the
    // viewer's own window would have shown it.
    var found = qvRead.call('find_line');
    var match = found < 0 ? '' : built + ':' + found + ':' + UTF8ToString(qvRead.call('find_status'));
    if (match !== shownMatch) {
      shownMatch = match;
      mark(found);
      if (marked) {
        var box = marked.getBoundingClientRect();
        if (box.top < 0 || box.bottom > window.innerHeight - 72) {
          window.scrollBy(0, Math.round(box.top - window.innerHeight / 3));
          scrolled = true;
        }
      }
    }
  });
  qvRead.onPhase(function(phase) {
    if (phase !== 'reading') setActive(false);
  });

  return {
    active: function() { return active; },
    // The view the text shows, for the address: its own line, which may lie
    // past where the viewer's window can go.
    view: function() {
      var asked = Module.qvAddress && Module.qvAddress.asked;
      return active && built && !asked ? {page: built, line: line} : null;
    },
    scrollToLine: scrollToLine,
    lineAtTop: lineAtTop,
  };
})();
