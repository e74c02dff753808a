// address_web.js -- the page's side of viewer/address_web.cpp: the view the
// page's address names when the viewer starts
//
// An Emscripten JavaScript library: the link (--js-library) makes the
// function here one that the C++ calls by its name.
mergeInto(LibraryManager.library, {
  // The view the address names when the page starts: Module.qvAddress (the
  // script) turns location.hash into a page and a line, or gives none. From
  // here on the script may open views (qv_read_open).
  web_address_start: function(line) {
    var address = Module.qvAddress;
    if (!address) return 0;
    address.ready = true;
    var view = address.startView();
    if (!view) return 0;
    HEAP32[line >> 2] = view.line;
    return view.page;
  }
});
