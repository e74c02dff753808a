// address_web.cpp -- the view in the page's address: the view it names when
// the page starts, and the issue's number for the page's title
//
// The page's address names a view as #pP-lL: page P (1..page_count) with its line L
// (counted from 0, as view_open takes it) at the top of the text window. The
// script (viewer/web/address.js) reads the address, writes it back while the
// reader reads and opens the view a changed address names, through the entry
// points of viewer/read_web.cpp. What the address asks for before the viewer
// has started becomes the view it starts with.
#include <emscripten.h>

#include "viewer/viewer.h"

// The issue's number, from the build (content/issue.txt), for the page's title.
#ifndef QV_ISSUE_NUMBER
#define QV_ISSUE_NUMBER 0
#endif

// The view the address names when the page starts (its page, or 0 for none,
// and its line into *line); from here on the page's script may open views.
// In viewer/address_web.js.
extern "C" int web_address_start(int* line);

// The issue's number.
extern "C" EMSCRIPTEN_KEEPALIVE int qv_read_issue_number() { return QV_ISSUE_NUMBER; }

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
