// state.cpp -- the viewer's shared records, the clock and the reset for tests
#include <algorithm>

#include "display/display.h"
#include "viewer/draw.h"
#include "viewer/find.h"
#include "viewer/pages.h"
#include "viewer/pictures.h"
#include "viewer/text.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

uint32_t FrameBuffer[frame_width * frame_height];
TextWindowRecord TextWindow = {42, 765, 185, 579};
ScrollStateRecord ScrollState = {0, 0, 1, 0};
ScrollTravelRecord ScrollTravel;
InputStateRecord InputState;
MusicToggleRecord MusicToggle;
double start_time;
bool splash_done;
int module_size;
const unsigned char* module_bytes;
uint32_t cursor_pixels[197];
std::string ticker_text;

// The display layer's clock: a steady high-resolution clock in the program,
// the virtual clock of the headless backend in tests.
double timer_seconds() { return display_clock_seconds(); }

void viewer_reset() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0u);
    TextWindow = {42, 765, 185, 579};
    ScrollState = {0, 0, 1, 0};
    ScrollTravel = {};
    InputState = {};
    MusicToggle = {};
    start_time = 0.0;
    splash_done = false;
    module_size = 0;
    module_bytes = nullptr;
    std::fill(std::begin(cursor_pixels), std::end(cursor_pixels), 0u);
    ticker_text.clear();
    pages_reset();
    ticker_reset();
    text_reset();
    pictures_reset();
    draw_reset();
    find_reset();
}
