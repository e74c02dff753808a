// page.js -- the page's own behaviour beside the canvas: for now nothing but
// the place it is loaded from (index.html loads every script of viewer/web/
// before quorvane.js).
'use strict';
