// guard.js -- the page's first script, in its head: the page says "The issue
// could not be opened in this browser." where the document or its module
// script did not come whole
//
// quorvane.js ends with a line that marks it whole (viewer/script_end_web.js,
// the link's --post-js). Once the document is parsed, however early it ended,
// every script in it has run or failed to load: a quorvane.js that is
// missing, cut short (it then does not parse) or never reached (a one-file
// edition cut short) has left no mark, and the page would wait for the
// module for good. The site loads this script without holding up the page
// (async), so it may run before or after the document is parsed.
'use strict';

(function() {
function look() {
  if (typeof Module !== 'undefined' && Module.qvScriptWhole) return;
  var panel = document.getElementById('closed');
  console.error(
      panel ? 'quorvane.js did not load whole (missing, or cut short)' :
              'the page ends early: it is cut short');
  var loading = document.getElementById('loading');
  if (loading) loading.hidden = true;
  if (!panel) {
    panel = document.createElement('div');
    panel.id = 'closed';
    panel.className = 'panel';
    panel.appendChild(document.createElement('p'));
    var again = document.createElement('button');
    again.id = 'read-again';
    again.textContent = 'Read it again';
    panel.appendChild(again);
    document.body.appendChild(panel);
  }
  panel.querySelector('p').textContent = 'The issue could not be opened in this browser.';
  panel.hidden = false;
  if (typeof Module !== 'undefined') Module.qvClosed = true;
  document.getElementById('read-again').onclick = function() { location.reload(); };
}

if (document.readyState === 'loading')
  document.addEventListener('DOMContentLoaded', look);
else
  look();
})();
