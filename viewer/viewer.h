// viewer.h -- the viewer's shared records and the procedures the frame loop calls
//
// Plain global records, one per concern, all on the main thread. Each file of
// viewer/ owns the records it fills and has a reset for tests; this header
// holds what more than one file touches. state.cpp defines them all and
// resets them (viewer_reset); a record read in three files or more says
// below who writes it and who reads it.
//
// Units: FrameBuffer pixels, 0x00RRGGBB; pixel (x, y) is FrameBuffer[y * 800 + x].
// A blend colour carries its opacity in the top byte (0xAARRGGBB).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "content/issue_shape.h"

inline constexpr int frame_width = 800;
inline constexpr int frame_height = 600;

// ---- shared records ----

// The frame. Written by frame_loop.cpp (cleared), pictures.cpp (background,
// splash), text.cpp (page text), draw.cpp (highlights, status bar, find
// line, cursor) and ticker.cpp, in the frame loop's order; read by
// frame_loop.cpp, which hands it to display_update.
extern uint32_t FrameBuffer[frame_width * frame_height];

struct TextWindowRecord {
    int left, right, top, bottom;  // inclusive
};
// Written once by viewer_start (frame_loop.cpp); read by text.cpp, draw.cpp,
// ticker.cpp (its columns), input.cpp (a window's travel), find.cpp (the
// lines in view) and read_web.cpp.
extern TextWindowRecord TextWindow;
// Where the text window lies in the background picture.
inline constexpr TextWindowRecord text_window_start = {42, 765, 185, 579};

struct ScrollStateRecord {
    int pixel_offset;  // window line k is drawn at TextWindow.top + pixel_offset - 12 + 12k
    int top_line;      // page line at window line 0
    int page_length;   // index of the page's "<END>" line
    int velocity;      // -7..7 pixels per frame, negative = towards the end
};
// Written by pages.cpp (load_page, view_open), input.cpp (the scroll law,
// HOME, END, a finger) and frame_loop.cpp (at start); read by text.cpp
// (drawing the page), find.cpp (which matches are in view) and read_web.cpp.
extern ScrollStateRecord ScrollState;
// Before the first page is loaded: line 0, offset 0, length 1, standing.
inline constexpr ScrollStateRecord scroll_state_start = {0, 0, 1, 0};

// The page keys and the wheel ask for a distance rather than a held direction:
// the scroll law runs as if an arrow were held until the distance is covered.
struct ScrollTravelRecord {
    int pixels;  // still to travel: positive towards the end, negative towards the start
};
// Written by input.cpp (page keys, wheel, fling) and pages.cpp (view_open
// ends a travel); read by input.cpp.
extern ScrollTravelRecord ScrollTravel;

struct InputStateRecord {
    int mouse_x, mouse_y;  // FrameBuffer pixels, read once per frame
    int left_button;       // 1 while down
    int page_request;      // 0 none, 1..page_count a page, page_count + 1 the music switch
    int scroll_request;    // 0 none, 1 towards the end, -1 towards the start
    int quit_request;      // 1 after a click on the quit mark
    // 1 when either Shift was down at any time since the last frame, read once
    // per frame for everything that asks (Shift+Space, Shift+Enter): a query
    // clears the key's "pressed since" bit, so a second reader would miss a
    // quick Shift.
    int shift;
};
// Written by frame_loop.cpp (the mouse and Shift, read once per frame, and
// the requests cleared), input.cpp (menu, arrows and quit mark) and
// read_web.cpp (the page's leave button); read by input.cpp, find.cpp
// (Shift), frame_loop.cpp (the cursor's place) and read_web.cpp.
extern InputStateRecord InputState;

struct MusicToggleRecord {
    int music_off;       // 1 after the music was switched off
    int music_debounce;  // frames before the next switch is allowed
    int switch_request;  // 1 after viewer_switch_music, until the keys of a frame serve it
};
// Written by input.cpp (the switch) and frame_loop.cpp (the debounce's
// count down); read by input.cpp and read_web.cpp.
extern MusicToggleRecord MusicToggle;

// The splash clock's origin (timer_seconds): set by viewer_start
// (frame_loop.cpp) and moved on by pictures.cpp when a click skips the
// splash; read by frame_loop.cpp and pictures.cpp.
extern double start_time;
// Set once by pictures.cpp when the splash has ended or was skipped; read by
// frame_loop.cpp (the interface takes input) and read_web.cpp.
extern bool splash_done;
// The embedded module: set by viewer_start (frame_loop.cpp); read by
// frame_loop.cpp (the music starts) and input.cpp (the switch starts it again).
extern int module_size;                    // bytes of the embedded module
extern const unsigned char* module_bytes;  // the embedded module, or null when there is none
inline constexpr int cursor_size = 14;     // the cursor is 14 x 14 pixels
inline constexpr int cursor_entry_count = cursor_size * cursor_size + 1;  // and one spare entry, always 0
extern uint32_t cursor_pixels[cursor_entry_count];  // colours row by row, 0 = transparent
extern std::string ticker_text;                     // code page 437 bytes
// Set by viewer_set_reduced_motion (state.cpp); read by input.cpp (glides
// jump) and pictures.cpp (the splash without its dots' flight).
extern bool reduced_motion;
// Set by viewer_set_drawn_cursor (state.cpp); read by the frame loop.
extern bool cursor_drawn;

// The issue's pages are 1..page_count (the issue's shape, content/issue_shape.h).
inline constexpr int page_count = issue_page_count;

// The page being shown: lines 0..5000 of one page, copied by load_page
// (pages.cpp); the lines below ScrollState.page_length are the visible ones.
// Read by text.cpp (drawing) and find.cpp (copying the lines in view).
inline constexpr int page_line_count = 5001;
extern std::string current_page[page_line_count];

// Seconds from the display layer's clock; only differences are used.
double timer_seconds();

// ---- the frame loop (viewer/frame_loop.cpp) ----

// Start-up in its fixed order; 0 when the display could not be opened.
int viewer_start();
// One pass of the frame loop; 0 when the exit test says leave (nothing drawn).
int viewer_frame();
// Stops the music and closes the display.
void viewer_shutdown();
// The whole program: start, frames, shutdown; the exit code (0, or -1).
int viewer_run();
// Every viewer record back to its start value, for tests.
void viewer_reset();
// on != 0: viewer_start opens a window at once, without the start-up
// question and the splash, for the editor's live preview (tools/live); the
// reader itself never sets it.
void viewer_set_quick_open(int on);
extern bool quick_open;  // set by viewer_set_quick_open (state.cpp), read by viewer_start
// The ticker's nine messages anew from `messages` (the "ticker" resource's
// form) behind `lead` spaces, or, with lead 0, any text that starts at the
// ticker's left edge at once (the live preview's faults). The ticker starts
// again (viewer/ticker.cpp).
void viewer_set_ticker_text(std::string_view messages, int lead);
// The spaces before the first message, so that it enters from the right.
inline constexpr int ticker_lead_spaces = 101;

// ---- content and page store (viewer/pages.cpp) ----
void build_content();
void load_page(int n);
// Page n (1..10) anew from `text` (the "pageNN" resource's form); the page
// shown takes it at its next view_open.
void viewer_set_page_text(int n, std::string_view text);

// ---- the view: which page, which line at the top (viewer/pages.cpp) ----
// One seam for every way of pointing into the issue: the command line
// (--page, --line), the web address (#pP-lL), find and the web's text layer.
// Lines count from 0, as ScrollState.top_line does.

// The page shown, 1..page_count (0 before the first load_page).
int view_page();
// The page line at the top of the text window.
int view_top_line();
// The last line that can stand at the top of page n's text window (the line
// END goes to); 0 for a page shorter than a window or outside 1..page_count.
int view_last_top_line(int page);
// Shows `page` with `line` at the top of the text window, both taken to the
// nearest that exists: a page below 1 opens page 1, above the last the last, a line
// below 0 line 0, past the end the last top line. A travel under way ends.
void view_open(int page, int line);
// The view viewer_start opens (under the splash, which still shows first),
// set before it by the command line or the web link; page 1, line 0 by
// default and after viewer_reset.
void view_set_start(int page, int line);

// ---- input, menu and scrolling (viewer/input.cpp) ----
void handle_menu();
void handle_scroll_arrows();
void handle_keys();

// What a reader does beyond keys and the mouse (a finger on a touch screen,
// the page's own controls in the browser), and how the reader asked motion
// to be. Each takes effect in the next frame.
// A finger moved the text by `pixels` frame pixels (positive: the text moves
// up, the window looks further into the page), held on the pixel.
void viewer_drag_text(int pixels);
// The finger let go while moving: the text glides on `pixels` frame pixels
// (positive: towards the end) through the scroll law, as a wheel notch or
// Page Down does, and stops on the pixel.
void viewer_fling_text(int pixels);
// on != 0: the splash shows without its dots' flight and glides jump to where
// they would end (prefers-reduced-motion).
void viewer_set_reduced_motion(int on);
// on == 0: the frame shows no cursor of its own (a screen with no mouse,
// where a finger points and nothing follows it); on by default.
void viewer_set_drawn_cursor(int on);
// The music switch, as F11 or the menu's last row: the music off, or on again
// from its beginning.
void viewer_switch_music();
// The ticker stands while paused, and moves on from where it stood.
void viewer_toggle_ticker_pause();
int viewer_ticker_paused();

// ---- font, palette and page text (viewer/text.cpp) ----
void init_palette_and_font();
void build_row_ramp();
void draw_glyph(int x, int y, int atlas_column);
void draw_text(int x, int y, const char* text);
void draw_page();

// ---- colour-tagged ticker (viewer/ticker.cpp) ----
void draw_ticker();
void draw_tagged_text(int x, int y, const char* text);
void draw_flat_glyph(int x, int y, int atlas_column);

// ---- pictures and splash (viewer/pictures.cpp) ----
void decode_background();
void draw_background(int x0, int y0);
void decode_splash();
void splash_update();
void splash_dissolve();

// ---- drawing primitives and cursor (viewer/draw.cpp) ----
void blend_triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour);
void blend_rect(int left, int top, int right, int bottom);
void draw_status_bar();
void draw_cursor(int x, int y);
