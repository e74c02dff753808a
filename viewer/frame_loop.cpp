// frame_loop.cpp -- start-up, the frame loop and shutdown
//
// One pass of the loop is one frame; nothing paces it but display_update.
// Every animation counts frames, except the splash phases, which are timed
// in seconds from start_time (viewer/pictures.h states the two times):
//   up to splash_start_seconds (1 s)     black, the cursor
//   then to the interface's (12 s)       the splash condenses on black
//   past interface_under_splash_seconds  background and page text, the splash thinning over them
//   splash_done                          the interface: highlights, status bar, ticker, keys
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
#include "viewer/pictures.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

namespace {

double elapsed() { return timer_seconds() - start_time; }

void find_module() {
    const ContentResource* module = content_find("module");
    module_bytes = module != nullptr ? module->data : nullptr;
    module_size = module != nullptr ? static_cast<int>(module->size) : 0;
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
    ticker_build_text();
    decode_splash();
    init_palette_and_font();

    // Leaving is done only by this loop: a close request or ESC seen by the
    // window itself must not end the program.
    display_allow_close(0);
    display_set_dialog(1, "GO FULL SCREEN?", 0, 1);
    if (display_open("QUORVANE", frame_width, frame_height) == 0) return 0;
    display_show_system_cursor(0);  // the viewer draws its own cursor
    if (module_bytes != nullptr) music_play(module_bytes, static_cast<uintptr_t>(module_size), 1);
    view_open_start();
    start_time = timer_seconds();
    return 1;
}

int viewer_frame() {
    // ESC is queried first, every frame, so its "pressed since" bit stays
    // fresh. It leaves when it was pressed since the last query, whether it
    // is still down or was let go before this frame (a tap shorter than a
    // frame): only the first query after a press can end the loop, and no
    // press is lost.
    const bool escape = (display_key_state(vk_escape) & display_key_pressed) != 0;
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
    if (elapsed() > splash_start_seconds && !splash_done) {
        splash_update();
    } else if (!splash_done) {
        // The Enter or Space that answered the start-up question is not the
        // one that skips the splash: the black second forgets them.
        display_key_state(vk_space);
        display_key_state(vk_return);
    }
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
    if (cursor_drawn) draw_cursor(InputState.mouse_x, InputState.mouse_y);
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
