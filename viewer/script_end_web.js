// script_end_web.js -- the last lines of quorvane.js (the link's --post-js):
// the script ran to its end, so it came whole (viewer/web/guard.js reads it)
Module.qvScriptWhole = true;
