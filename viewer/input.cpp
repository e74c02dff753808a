// input.cpp -- the mouse hot zones, the keyboard, the music switch and the
// scroll motion of the text window
//
// All of it runs only once the splash is over, in every frame. Keys and the
// left button are levels: a held key repeats its action every frame. Each key
// is queried exactly once per frame, so a tap between two frames (which the
// key state reports through its "pressed since the last query" bit) counts once.
#include "display/display.h"
#include "music/music.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

constexpr int music_switch_row = 11;
constexpr int music_switch_frames = 40;
constexpr int max_speed = 7;     // pixels per frame
constexpr int line_height = 12;  // pixels, the font's height
// The last top line that scrolling down reaches is page length - 34; END goes
// one line further, to page length - 33.
constexpr int scroll_tail_lines = 34;
constexpr int end_tail_lines = 33;

bool key_pressed(int vk) { return display_key_state(vk) != 0; }

bool mouse_in(int left, int top, int right_excl, int bottom_excl) {
    return InputState.mouse_x >= left && InputState.mouse_x < right_excl &&
           InputState.mouse_y >= top && InputState.mouse_y < bottom_excl;
}

// The music plays from start-up, so the first switch stops it and the next
// restarts the module from its beginning; at most one switch per 40 frames.
void switch_music() {
    if (MusicToggle.music_off == 1 && MusicToggle.music_debounce < 1) {
        MusicToggle.music_off = 0;
        if (module_bytes != nullptr) music_play(module_bytes, static_cast<uintptr_t>(module_size), 1);
        MusicToggle.music_debounce = music_switch_frames;
    }
    if (MusicToggle.music_off == 0 && MusicToggle.music_debounce < 1) {
        MusicToggle.music_off = 1;
        music_play(nullptr, 0, 0);
        MusicToggle.music_debounce = music_switch_frames;
    }
}

void scroll_towards_end() {
    ScrollStateRecord& s = ScrollState;
    const int last_top_line = s.page_length - scroll_tail_lines;
    if (s.top_line < last_top_line && s.velocity > -max_speed) --s.velocity;
    if (s.pixel_offset >= 0 && s.velocity < 0) s.pixel_offset += s.velocity;
    // Past the last line the offset stays where it sank (at most one step below 0).
    if (s.pixel_offset < 0 && s.top_line < last_top_line) {
        ++s.top_line;
        s.pixel_offset += line_height;
    }
}

void scroll_towards_start() {
    ScrollStateRecord& s = ScrollState;
    if (s.top_line >= 0 && s.velocity < max_speed) ++s.velocity;
    if (s.pixel_offset <= line_height && s.velocity > 0) s.pixel_offset += s.velocity;
    // At line 0 the offset can rise to 12 + 7 and stays there.
    if (s.pixel_offset > line_height && s.top_line > 0) {
        --s.top_line;
        s.pixel_offset -= line_height;
    }
}

}  // namespace

void handle_menu() {
    if (!(InputState.mouse_x > 582 && InputState.mouse_x < 782)) return;
    int selection = 0;  // between two rows nothing is selected
    for (int row = 1; row <= menu_row_count; ++row) {
        const int top = menu_row_y[row - 1];
        if (InputState.mouse_y >= top && InputState.mouse_y <= top + 10) {
            blend_rect(582, top, 782, top + 10);
            selection = row;
        }
    }
    if (InputState.left_button == 1) InputState.page_request = selection;
}

void handle_scroll_arrows() {
    const bool pressed = InputState.left_button == 1;
    if (mouse_in(0, 0, 10, 10)) {  // the quit mark; its highlight is wider than it is tall
        blend_rect(0, 0, 12, 8);
        if (pressed) InputState.quit_request = 1;
    }
    if (mouse_in(712, 182, 729, 198)) {
        blend_rect(712, 182, 729, 198);
        if (pressed) InputState.scroll_request = 1;
    }
    if (mouse_in(739, 182, 756, 198)) {
        blend_rect(739, 182, 756, 198);
        if (pressed) InputState.scroll_request = -1;
    }
}

void handle_keys() {
    // HOME and END move by lines and keep the pixel offset and the speed.
    if (key_pressed(vk_home)) ScrollState.top_line = 0;
    if (key_pressed(vk_end)) {
        ScrollState.top_line = ScrollState.page_length - end_tail_lines;
        if (ScrollState.top_line < 0) ScrollState.top_line = 0;
    }
    // Of several held page keys the highest wins, and any of them overrides
    // a menu click made earlier in the frame.
    for (int page = 1; page <= 10; ++page)
        if (key_pressed(vk_f1 + page - 1)) InputState.page_request = page;

    const bool music_key = key_pressed(vk_f11);
    if (music_key || InputState.page_request == music_switch_row) switch_music();

    if (InputState.page_request >= 1 && InputState.page_request <= 10)
        load_page(InputState.page_request);

    // Both directions may act in one frame, down first.
    bool moved = false;
    const bool down = key_pressed(vk_down);
    if (down || InputState.scroll_request == 1) {
        scroll_towards_end();
        moved = true;
    }
    const bool up = key_pressed(vk_up);
    if (up || InputState.scroll_request == -1) {
        scroll_towards_start();
        moved = true;
    }
    // No coasting: when nothing is held the text stands and only the speed
    // returns one step towards 0.
    if (!moved) {
        if (ScrollState.velocity < 0) ++ScrollState.velocity;
        if (ScrollState.velocity > 0) --ScrollState.velocity;
    }
}
