// frame_loop.cpp -- start-up, the frame loop and shutdown
//
// One pass of the loop is one frame; nothing paces it but display_update.
// Every animation counts frames, except the splash phases, which are timed
// in seconds from start_time:
//   elapsed <= 1 s            black, the cursor
//   1 s < elapsed <= 12 s     the splash condenses on black
//   elapsed > 12 s            background and page text, the splash thinning over them
//   splash_done               the interface: highlights, status bar, ticker, keys
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "content/content.h"
#include "display/display.h"
#include "music/music.h"
#include "viewer/draw.h"
#include "viewer/find.h"
#include "viewer/input.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

// ESC leaves when it was pressed since the last query, whether it is still
// down or was let go before this frame (a tap shorter than a frame): only the
// first query after a press can end the loop, and no press is lost.
constexpr int16_t key_pressed_since = 0x0001;
constexpr double splash_start_seconds = 1.0;
constexpr double interface_under_splash_seconds = 12.0;
constexpr int ticker_lead_spaces = 101;

double elapsed() { return timer_seconds() - start_time; }

void find_module() {
    const ContentResource* module = content_find("module");
    module_bytes = module != nullptr ? module->data : nullptr;
    module_size = module != nullptr ? static_cast<int>(module->size) : 0;
}

// 101 spaces, so the first message enters from the right, then the nine
// messages of the "ticker" resource, each a "\n"-terminated line.
void build_ticker_text() {
    ticker_text.assign(ticker_lead_spaces, ' ');
    const ContentResource* messages = content_find("ticker");
    if (messages == nullptr) return;
    viewer_set_ticker_text(std::string_view(reinterpret_cast<const char*>(messages->data), messages->size),
                           ticker_lead_spaces);
}

}  // namespace

int viewer_start() {
    find_module();
    decode_cursor_shape();
    TextWindow = text_window_start;
    ScrollState = scroll_state_start;
    // The pictures' storage is static: there is nothing to allocate before decoding.
    decode_background();
    build_content();
    build_row_ramp();  // needs the text window's top and bottom
    build_ticker_text();
    decode_splash();
    init_palette_and_font();

    // Leaving is done only by this loop: a close request or ESC seen by the
    // window itself must not end the program.
    display_allow_close(0);
    if (quick_open)
        display_set_dialog(0, "", 1, 0);  // a centred window at once
    else
        display_set_dialog(1, "GO FULL SCREEN?", 0, 1);
    if (display_open("QUORVANE", frame_width, frame_height) == 0) return 0;
    display_show_system_cursor(0);  // the viewer draws its own cursor
    if (module_bytes != nullptr) music_play(module_bytes, static_cast<uintptr_t>(module_size), 1);
    view_open_start();
    start_time = timer_seconds();
    if (quick_open) {
        // the phases' clock as if the splash had run its course
        start_time -= interface_under_splash_seconds + 1.0;
        splash_done = true;
    }
    return 1;
}

int viewer_frame() {
    // ESC is queried first, every frame, so its "pressed since" bit stays fresh.
    const bool escape = (display_key_state(vk_escape) & key_pressed_since) != 0;
    // While the find line is open, ESC closes it and only that.
    if ((escape && !find_escape()) || InputState.quit_request != 0) return 0;

    InputState.page_request = 0;
    if (MusicToggle.music_debounce >= 1) --MusicToggle.music_debounce;
    InputState.scroll_request = 0;
    InputState.quit_request = 0;

    // Every frame is redrawn from scratch: nothing carries over.
    if (elapsed() > interface_under_splash_seconds)
        draw_background(0, 0);
    else
        std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0u);

    InputState.mouse_x = display_mouse_x();
    InputState.mouse_y = display_mouse_y();
    InputState.left_button = display_left_button();
    InputState.shift = display_key_state(vk_shift) != 0 ? 1 : 0;

    if (elapsed() > interface_under_splash_seconds) draw_page();
    // A finger's drag or fling moves the text only once the interface is up.
    if (!splash_done) input_drop_finger();
    if (elapsed() > splash_start_seconds && !splash_done) splash_update();
    if (splash_done) {
        // Keys read here, and the page or scroll changes made here, show in
        // the next frame's drawing.
        handle_menu();
        handle_scroll_arrows();
        draw_status_bar();
        draw_ticker();
        find_frame();
        handle_keys();
    }
    draw_cursor(InputState.mouse_x, InputState.mouse_y);
    display_update(FrameBuffer);
    return 1;
}

void viewer_shutdown() {
    music_play(nullptr, 0, 0);
    display_close();
}

int viewer_run() {
    if (viewer_start() == 0) {
        // One line of our own: the display layer says what was missing.
        const char* why = display_failure();
        std::fprintf(stderr, "quorvane: %s\n", why[0] ? why : "the display could not be opened");
        return -1;
    }
    while (viewer_frame() != 0) {}
    viewer_shutdown();
    return 0;
}
