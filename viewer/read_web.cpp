// read_web.cpp -- what the page's own scripts read from the viewer and ask of
// it: the current page's text for the document, the view, and the controls
// beside the canvas (viewer/web/text_layer.js, controls.js, touch.js)
//
// Every function here is called from the page between two frames, on the
// browser's one thread, and takes effect in the next frame as a key or a
// click would. A page is opened through the view (view_open); the music goes
// through the viewer's switch (viewer_switch_music), as F11 does; the reader
// leaves through the quit mark's request.
//
// Every entry point the page calls is named qv_read_NAME (qvRead.call('NAME')
// in viewer/web/read.js): these, qv_read_issue_number
// (viewer/address_web.cpp) and qv_read_tap (display/web_canvas.cpp).
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "content/content.h"
#include "content/issue_shape.h"
#include "viewer/find.h"
#include "viewer/pages.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

constexpr int line_height = font_rows;  // pixels: the line pitch is the font's height

// The last text handed out; the page keeps a copy, so one buffer does.
std::string text_handed_out;

}  // namespace

extern "C" {

// Page n's lines as UTF-8, each ended by "\n", from line 0 up to the line
// before its end marker (line i of the text is line i of the view); ""
// outside the issue's pages. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* qv_read_page_text(int page) {
    text_handed_out = page_text(page);
    return text_handed_out.c_str();
}

// How many pages the issue has, as its shape says (content/issue_shape.h).
EMSCRIPTEN_KEEPALIVE int qv_read_page_count() { return content_issue_shape().page_count; }

// The title of page n's menu row as the menu letters it, UTF-8; of the music
// switch's row for 0; "" where the menu has no such row. Valid for the whole
// run.
EMSCRIPTEN_KEEPALIVE const char* qv_read_menu_title(int page) {
    const IssueMenuRow* row = issue_shape_row(content_issue_shape(), page);
    return row != nullptr ? row->title.c_str() : "";
}

// What each line of page n is (the page build's description, one line per
// page line: see tools/pagebuild/pagebuild.h), or "" where the issue has no
// such page.
EMSCRIPTEN_KEEPALIVE const char* qv_read_page_lines(int page) {
    char name[16];
    std::snprintf(name, sizeof name, "lines%02d", page);
    const ContentResource* resource = page >= 1 && page <= 99 ? content_find(name) : nullptr;
    return resource != nullptr ? reinterpret_cast<const char*>(resource->data) : "";
}

// The font's ink, 12 rows of 9 bits for each of the codes 32..255
// (GlyphInkMask), for the reading text's pictures of the logos.
EMSCRIPTEN_KEEPALIVE const uint16_t* qv_read_glyph_masks() { return &GlyphInkMask[0][0]; }

// The colour of page text in the middle of the text window, 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int qv_read_text_colour() {
    return static_cast<int>(RowColourTable[(TextWindow.top + TextWindow.bottom) / 2] & 0xFFFFFF);
}

// The font's glyphs as a web font (WOFF2), for the reading text, and its
// size in bytes; null and 0 where the build made none.
EMSCRIPTEN_KEEPALIVE const unsigned char* qv_read_webfont() {
    const ContentResource* font = content_find("webfont");
    return font != nullptr ? font->data : nullptr;
}
EMSCRIPTEN_KEEPALIVE int qv_read_webfont_size() {
    const ContentResource* font = content_find("webfont");
    return font != nullptr ? static_cast<int>(font->size) : 0;
}

// The page shown (1..page_count; 0 before the first page is open).
EMSCRIPTEN_KEEPALIVE int qv_read_view_page() { return view_page(); }

// The page line at the top of the text window.
EMSCRIPTEN_KEEPALIVE int qv_read_top_line() { return view_top_line(); }

// How far into the page the text window looks, in frame pixels: page line i
// is drawn at TextWindow.top + 12 i - this.
EMSCRIPTEN_KEEPALIVE int qv_read_view_pixel() {
    return ScrollState.top_line * line_height + line_height - ScrollState.pixel_offset;
}

// Lines of the page shown (its end marker's index).
EMSCRIPTEN_KEEPALIVE int qv_read_page_length() { return ScrollState.page_length; }

// Opens a view, or sets the one the viewer starts with while it has not
// started (a changed address may come first); both are taken to the nearest
// view that exists.
EMSCRIPTEN_KEEPALIVE void qv_read_open(int page, int line) {
    if (view_page() == 0)
        view_set_start(page, line);
    else
        view_open(page, line);
}

// 1 once the splash is over and the interface takes the reader's input.
EMSCRIPTEN_KEEPALIVE int qv_read_interface() { return splash_done ? 1 : 0; }

// Where the viewer last read the mouse, in frame pixels.
EMSCRIPTEN_KEEPALIVE int qv_read_mouse_x() { return InputState.mouse_x; }
EMSCRIPTEN_KEEPALIVE int qv_read_mouse_y() { return InputState.mouse_y; }

// 1 while the find line takes the typed characters.
EMSCRIPTEN_KEEPALIVE int qv_read_find_open() { return find_line_open() ? 1 : 0; }

// The reading text's own find field: looks for `utf8` anew (as typed into the
// find line), or goes to the next (+1) or previous (-1) match.
EMSCRIPTEN_KEEPALIVE void qv_read_find(const char* utf8) { find_set_text(utf8); }
EMSCRIPTEN_KEEPALIVE void qv_read_find_step(int direction) { find_step(direction); }

// Where the page writes what it looks for (UTF-8, ended by a 0), and its size.
namespace {
char find_field[4 * find_max_length + 8];
}
EMSCRIPTEN_KEEPALIVE char* qv_read_find_buffer() { return find_field; }
EMSCRIPTEN_KEEPALIVE int qv_read_find_room() { return int(sizeof find_field); }

// What the find line says right of its text ("3 of 17", "not found", ...).
EMSCRIPTEN_KEEPALIVE const char* qv_read_find_status() {
    static std::string status;
    status = find_status();
    return status.c_str();
}

// The page line of the match the status counts, -1 when there is none.
EMSCRIPTEN_KEEPALIVE int qv_read_find_line() {
    FindMatch match{};
    return find_current_match(&match) ? match.line : -1;
}

// The music switch of the next frame, as F11.
EMSCRIPTEN_KEEPALIVE void qv_read_music_switch() { viewer_switch_music(); }

// 1 after the music was switched off.
EMSCRIPTEN_KEEPALIVE int qv_read_music_off() { return MusicToggle.music_off; }

// The quit mark's request: the next frame ends the reading.
EMSCRIPTEN_KEEPALIVE void qv_read_leave() { InputState.quit_request = 1; }

// The text glides `pixels` on (positive: towards the end), as Page Down does.
EMSCRIPTEN_KEEPALIVE void qv_read_glide(int pixels) { viewer_fling_text(pixels); }

// A finger moved the text by `pixels` (positive: further into the page).
EMSCRIPTEN_KEEPALIVE void qv_read_drag(int pixels) { viewer_drag_text(pixels); }

EMSCRIPTEN_KEEPALIVE void qv_read_reduced_motion(int on) { viewer_set_reduced_motion(on); }

// 0 on a screen with no mouse: the frame draws no cursor of its own.
EMSCRIPTEN_KEEPALIVE void qv_read_drawn_cursor(int on) { viewer_set_drawn_cursor(on); }

EMSCRIPTEN_KEEPALIVE void qv_read_toggle_ticker() { viewer_toggle_ticker_pause(); }

EMSCRIPTEN_KEEPALIVE int qv_read_ticker_paused() { return viewer_ticker_paused(); }

}  // extern "C"
