// read_web.cpp -- what the page's own scripts read from the viewer and ask of
// it: the current page's text for the document, the view, and the controls
// beside the canvas (viewer/web/text_layer.js, controls.js, touch.js)
//
// Every function here is called from the page between two frames, on the
// browser's one thread, and takes effect in the next frame as a key or a
// click would. A page is opened through the view (view_open); the music goes
// through the same switch as F11, pressed and let go between two frames; the
// reader leaves through the quit mark's request.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "content/content.h"
#include "content/cp437.h"
#include "display/display.h"
#include "display/display_local.h"
#include "viewer/find.h"
#include "viewer/pages.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

constexpr std::string_view end_marker = "<END>";
constexpr int line_height = 12;  // pixels, the font's height

// The last text handed out; the page keeps a copy, so one buffer does.
std::string page_text;

}  // namespace

extern "C" {

// Page n's lines as UTF-8, each ended by "\n", from line 0 up to the line
// before its "<END>" (line i of the text is line i of the view); "" outside
// 1..10. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* qv_read_page_text(int page) {
    page_text.clear();
    if (page < 1 || page > page_count) return page_text.c_str();
    for (int i = 0; i < page_line_count; ++i) {
        const std::string& line = PageTable[i][page];
        if (line == end_marker) break;
        page_text += cp437_to_utf8(line);
        page_text += '\n';
    }
    return page_text.c_str();
}

// What each line of page n is (the page build's description, one line per
// page line: see tools/pagebuild/pagebuild.h), or "" outside 1..10.
EMSCRIPTEN_KEEPALIVE const char* qv_read_page_lines(int page) {
    if (page < 1 || page > page_count) return "";
    char name[8];
    std::snprintf(name, sizeof name, "lines%02d", page);
    const ContentResource* resource = content_find(name);
    return resource != nullptr ? reinterpret_cast<const char*>(resource->data) : "";
}

// The font's ink, 12 rows of 9 bits for each of the codes 32..255
// (GlyphInkMask), for the reading text's pictures of the logos.
EMSCRIPTEN_KEEPALIVE const uint16_t* qv_read_glyph_masks() { return &GlyphInkMask[0][0]; }

// The colour of page text in the middle of the text window, 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int qv_read_text_colour() {
    return static_cast<int>(RowColourTable[(TextWindow.top + TextWindow.bottom) / 2] & 0xFFFFFF);
}

// The page shown (1..10; 0 before the first page is open).
EMSCRIPTEN_KEEPALIVE int qv_read_view_page() { return view_page(); }

// The page line at the top of the text window.
EMSCRIPTEN_KEEPALIVE int qv_read_top_line() { return view_top_line(); }

// How far into the page the text window looks, in frame pixels: page line i
// is drawn at TextWindow.top + 12 i - this.
EMSCRIPTEN_KEEPALIVE int qv_read_view_pixel() {
    return ScrollState.top_line * line_height + line_height - ScrollState.pixel_offset;
}

// Lines of the page shown (its "<END>" line's index).
EMSCRIPTEN_KEEPALIVE int qv_read_page_length() { return ScrollState.page_length; }

EMSCRIPTEN_KEEPALIVE void qv_read_open(int page, int line) { view_open(page, line); }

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

// Where the page writes what it looks for (UTF-8, ended by a 0), and its size.
namespace {
char find_field[4 * find_max_length + 8];
}
EMSCRIPTEN_KEEPALIVE char* qv_read_find_buffer() { return find_field; }
EMSCRIPTEN_KEEPALIVE int qv_read_find_room() { return int(sizeof find_field); }
EMSCRIPTEN_KEEPALIVE void qv_read_find_step(int direction) { find_step(direction); }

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

// F11, pressed and let go: the music switch of the next frame.
EMSCRIPTEN_KEEPALIVE void qv_read_music_switch() {
    display_key_event(vk_f11, true);
    display_key_event(vk_f11, false);
}

// 1 after the music was switched off.
EMSCRIPTEN_KEEPALIVE int qv_read_music_off() { return MusicToggle.music_off; }

// The quit mark's request: the next frame ends the reading.
EMSCRIPTEN_KEEPALIVE void qv_read_leave() { InputState.quit_request = 1; }

// The text glides `pixels` on (positive: towards the end), as Page Down does.
EMSCRIPTEN_KEEPALIVE void qv_read_glide(int pixels) { viewer_fling_text(pixels); }

// A finger moved the text by `pixels` (positive: further into the page).
EMSCRIPTEN_KEEPALIVE void qv_read_drag(int pixels) { viewer_drag_text(pixels); }

EMSCRIPTEN_KEEPALIVE void qv_read_reduced_motion(int on) { viewer_set_reduced_motion(on); }

EMSCRIPTEN_KEEPALIVE void qv_read_toggle_ticker() { viewer_toggle_ticker_pause(); }

EMSCRIPTEN_KEEPALIVE int qv_read_ticker_paused() { return viewer_ticker_paused(); }

}  // extern "C"
