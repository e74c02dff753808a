// address.js -- the view in the page's address, and the page's title
//
// A view is written #pP-lL: page P (from 1) with its line L at the top of the
// text window, lines counted from 0 (the first line of a page is l0), as the
// viewer's view_open and the native --page P --line L take them. #pP alone
// is line 0 of page P. The address asks and the viewer answers: a page or a
// line that does not exist opens the nearest view that does (#p0 page 1, a
// page past the last the last page, a line past the end the page's last top
// line, a negative line line 0), and any other fragment opens page 1; the
// address is then rewritten to the view that opened.
//
// While the reader reads, the address follows the view: a new page is a new
// history entry (so Back returns to the page before), scrolling rewrites the
// current entry, at most every 300 ms (browsers limit how often a page may
// rewrite its address). A reload or a shared link opens where the reader
// was; Back, Forward or a typed fragment open the view they name.
// document.title names the page as the menu does: "Monthly chart · QUORVANE 17".
(function() {
'use strict';

var rewriteMilliseconds = 300;

// A whole number of the address, kept inside what the viewer's int holds.
function whole(text) { return Math.max(-1e9, Math.min(1e9, Number(text))) | 0; }

// The page and line a fragment asks for ("#p4-l120"), before the viewer
// takes them to the nearest view that exists.
function parse(hash) {
  var match = /^#?p(-?\d+)(?:-l(-?\d+))?$/.exec(hash || '');
  if (!match) return {page: 1, line: 0};
  return {page: whole(match[1]), line: match[2] === undefined ? 0 : whole(match[2])};
}

function format(view) { return '#p' + view.page + '-l' + view.line; }

var shown = null;        // the view the address names, once the viewer has one
var rewrittenAt = -1e9;  // when the address was last rewritten while scrolling

function current() {
  if (!Module.qvAddress.ready || Module.qvClosed) return null;
  // The reading edition of a narrow screen keeps its own top line, which
  // may lie past where the text window can go near a page's end.
  var reading = qvRead.reading && qvRead.reading.view();
  if (reading) return reading;
  var page = Module._qv_read_view_page();
  return page ? {page: page, line: Module._qv_read_top_line()} : null;
}

function title(view) {
  // The menu's title of the page, as the module tells it (read.js).
  var name = (qvRead.pageCount() && qvRead.titles[view.page - 1]) || 'Page ' + view.page;
  return name + ' \u00b7 QUORVANE ' + Module._qv_read_issue_number();
}

// Writes the view into the address: a new entry, or the current one rewritten.
function write(view, push) {
  var hash = format(view);
  if (location.hash !== hash) {
    var url = location.pathname + location.search + hash;
    if (push)
      history.pushState(null, '', url);
    else
      history.replaceState(null, '', url);
  }
  document.title = title(view);
  shown = view;
}

// Every animation frame: has the view moved on from what the address says?
function follow(now) {
  requestAnimationFrame(follow);
  var view = current();
  if (!view || (shown && view.page === shown.page && view.line === shown.line)) return;
  if (!shown) {
    write(view, false);  // the first view, perhaps the nearest to what was asked
  } else if (view.page !== shown.page) {
    write(view, true);
  } else if (now - rewrittenAt >= rewriteMilliseconds) {
    rewrittenAt = now;
    write(view, false);
  }
}

// Back, Forward or a typed fragment: open what the address names.
function arrive() {
  if (shown && location.hash === format(shown)) return;
  var asked = parse(location.hash);
  if (!Module.qvAddress.ready) return;  // not started yet: startView reads it
  Module.qvAddress.asked = asked;       // the reading edition goes to the very line
  Module._qv_read_open(asked.page, asked.line);
  var view = current();
  if (view) write(view, false);
}

window.addEventListener('popstate', arrive);
window.addEventListener('hashchange', arrive);
requestAnimationFrame(follow);

Module.qvAddress = {
  ready: false,  // true once the viewer's entry points may be called
  parse: parse,
  format: format,
  // The view the page starts with: what the address names, or none.
  startView: function() {
    Module.qvAddress.asked = location.hash ? parse(location.hash) : null;
    return Module.qvAddress.asked;
  },
  // The view last asked for by the address, until the reading edition took it.
  asked: null,
};
})();
