// address_web.cpp -- the view in the page's address: the entry points that
// viewer/web/address.js calls
//
// The page's address names a view as #pP-lL: page P (1..10) with its line L
// (counted from 0, as view_open takes it) at the top of the text window. The
// script reads the address, writes it back while the reader reads and opens
// the view a changed address names; this file only hands it the view. What
// the address asks for before the viewer has started becomes the view it
// starts with.
#include <emscripten.h>

#include "viewer/viewer.h"

// The issue's number, from the build (content/issue.txt), for the page's title.
#ifndef QV_ISSUE_NUMBER
#define QV_ISSUE_NUMBER 0
#endif

// The view the address names when the page starts (its page, or 0 for none,
// and its line into *line); from here on the page's script may call the
// entry points below. In viewer/address_web.js.
extern "C" int web_address_start(int* line);

extern "C" {

// The page shown, 0 before the viewer opened one.
EMSCRIPTEN_KEEPALIVE int address_page() { return view_page(); }

// The page line at the top of the text window.
EMSCRIPTEN_KEEPALIVE int address_line() { return view_top_line(); }

// Opens a view, or sets the one the viewer starts with while it has not
// started; both are taken to the nearest view that exists.
EMSCRIPTEN_KEEPALIVE void address_open(int page, int line) {
    if (view_page() == 0)
        view_set_start(page, line);
    else
        view_open(page, line);
}

// The issue's number.
EMSCRIPTEN_KEEPALIVE int address_issue_number() { return QV_ISSUE_NUMBER; }

}  // extern "C"

namespace {

// Runs before main, and so before viewer_start opens the start view.
struct StartFromAddress {
    StartFromAddress() {
        int line = 0;
        const int page = web_address_start(&line);
        if (page != 0) view_set_start(page, line);
    }
};
StartFromAddress start_from_address;

}  // namespace
