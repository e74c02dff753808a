// state.cpp -- the viewer's shared records, the clock and the reset for tests
#include <algorithm>

#include "display/display.h"
#include "viewer/draw.h"
#include "viewer/find.h"
#include "viewer/input.h"
#include "viewer/pages.h"
#include "viewer/pictures.h"
#include "viewer/text.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

// Gives the viewer's global records their storage and start values, so painters, input and ticker
// work on the same objects without passing them around. viewer_reset assigns those start values
// again by hand, then calls the resets of state kept elsewhere; a variable added here needs its
// own line there too.
uint32_t FrameBuffer[frame_width * frame_height];
TextWindowRecord TextWindow = text_window_start;
ScrollStateRecord ScrollState = scroll_state_start;
ScrollTravelRecord ScrollTravel;
InputStateRecord InputState;
MusicToggleRecord MusicToggle;
double start_time;
bool splash_done;
int module_size;
const unsigned char* module_bytes;
uint32_t cursor_pixels[cursor_entry_count];
std::string ticker_text;
bool reduced_motion;
bool quick_open;
// Starts true, unlike the other flags, so the reset has to set it rather than clear it.
bool cursor_drawn = true;
FingerRecord Finger = finger_start;

// The display layer's clock: a steady high-resolution clock in the program,
// the virtual clock of the headless backend in tests.
double timer_seconds() { return display_clock_seconds(); }

void viewer_reset() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0u);
    TextWindow = text_window_start;
    ScrollState = scroll_state_start;
    ScrollTravel = {};
    InputState = {};
    MusicToggle = {};
    start_time = 0.0;
    splash_done = false;
    module_size = 0;
    // Only the pointer is dropped, nothing is freed; size and pointer are cleared as a pair.
    module_bytes = nullptr;
    std::fill(std::begin(cursor_pixels), std::end(cursor_pixels), 0u);
    ticker_text.clear();
    reduced_motion = false;
    cursor_drawn = true;
    pages_reset();
    ticker_reset();
    // Zeroes the ink masks too, so text paints nothing until init_palette_and_font runs again.
    text_reset();
    pictures_reset();
    draw_reset();
    find_reset();
    Finger = finger_start;
    quick_open = false;
}

void viewer_set_reduced_motion(int on) { reduced_motion = on != 0; }

// viewer_reset clears this flag, so set it after a reset and before viewer_start.
void viewer_set_quick_open(int on) { quick_open = on != 0; }
void viewer_set_drawn_cursor(int on) { cursor_drawn = on != 0; }
