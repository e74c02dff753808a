// main_web.js -- the page's side of viewer/main_web.cpp: the frames counted
// for the page's benchmark, and the panel that says the issue was closed
//
// An Emscripten JavaScript library: the link (--js-library) makes each
// function here one that the C++ calls by its name.
mergeInto(LibraryManager.library, {
  // Frames drawn and the time spent in them, for the page's benchmark: the
  // viewer's own work, conversion and the canvas update included.
  web_count_frame: function(milliseconds) {
    var stats = Module.qvFrames || (Module.qvFrames = {count: 0, milliseconds: 0, last: 0});
    stats.count += 1;
    stats.milliseconds += milliseconds;
    stats.last = milliseconds;
  },

  // The panel that says the issue was closed (failed: could not be opened),
  // with its button that reads it again from the start.
  web_show_closed: function(failed) {
    var panel = document.getElementById('closed');
    panel.querySelector('p').textContent =
        failed ? 'The issue could not be opened in this browser.' : 'The issue was closed.';
    panel.hidden = false;
    Module.qvClosed = true;
    var again = document.getElementById('read-again');
    again.onclick = function() { location.reload(); };
    again.focus();
  }
});
