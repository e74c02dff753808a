// input.cpp -- the mouse hot zones, the keyboard, the mouse wheel, a finger
// on the text, the music switch and the scroll motion of the text window
//
// All of it runs only once the splash is over, in every frame. Keys and the
// left button are levels: a held key repeats its action every frame. Each key
// is queried exactly once per frame, so a tap between two frames (which the
// key state reports through its "pressed since the last query" bit) counts
// once; the display reports a click shorter than a frame as held for one frame.
//
// Page Down, Page Up, Space, Shift+Space, the wheel and a finger's fling do
// not move the text themselves: they add a distance to ScrollTravel, and the
// scroll law then runs as if an arrow were held until that distance is
// covered, so they glide with the arrows' build-up of speed. Their last step
// is cut short so the travel ends on the pixel. With reduced motion a travel
// jumps to where it would end instead.
#include "viewer/input.h"

#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "music/music.h"
#include "viewer/find.h"
#include "viewer/pages.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

// ---- the hot zones ----
//
// Each zone of the interface picture: where the mouse hits it and the
// highlight drawn over it, FrameBuffer rectangles with both corners inside.
// The two differ a little: the quit mark's highlight is wider than its zone
// and less tall, an arrow's highlight takes one more column and row, and a
// menu row's the band's two edge columns.
struct PixelRect {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
struct HotZone {
    PixelRect hit, highlight;
};
constexpr HotZone quit_zone = {{0, 0, 9, 9}, {0, 0, 12, 8}};
constexpr HotZone down_arrow_zone = {{712, 182, 728, 197}, {712, 182, 729, 198}};
constexpr HotZone up_arrow_zone = {{739, 182, 755, 197}, {739, 182, 756, 198}};
// The menu's rows (menu_row_y, menu_row_height) across these columns.
constexpr HotZone menu_band = {{583, 0, 781, 0}, {582, 0, 782, 0}};

// Menu row `row` (1..menu_row_count) as a zone: the band's columns, the row's lines.
HotZone menu_row_zone(int row) {
    const int top = menu_row_y[row - 1], bottom = top + menu_row_height - 1;
    HotZone zone = menu_band;
    zone.hit.top = zone.highlight.top = top;
    zone.hit.bottom = zone.highlight.bottom = bottom;
    return zone;
}

void highlight(const HotZone& zone) {
    blend_rect(zone.highlight.left, zone.highlight.top, zone.highlight.right, zone.highlight.bottom);
}

bool mouse_on(const PixelRect& rect) { return rect.holds(InputState.mouse_x, InputState.mouse_y); }

// ---- keys and the scroll law ----

constexpr int music_switch_frames = 40;
constexpr int max_speed = 7;            // pixels per frame
constexpr int line_height = font_rows;  // pixels: the line pitch is the font's height
// The last top line that scrolling down reaches is page length - 34; END goes
// one line further, to page length - end_tail_lines (33).
constexpr int scroll_tail_lines = end_tail_lines + 1;
// A wheel notch travels three lines, as desktop programs scroll by default.
constexpr int notch_lines = 3;
// No page is longer than this many pixels: a finger moves the text, or asks
// for a travel, of at most that much, whatever the page hands over.
constexpr int finger_most = page_line_count * line_height;

// Down now, or pressed and let go since the last frame's query.
bool key_pressed(int vk) { return display_key_state(vk) != 0; }

// The keys of a menu row as the issue's shape gives them.
int function_key(const IssueMenuRow& row) { return vk_f1 + row.function_key - 1; }

// One text window in whole lines, so the line cut at the window's foot shows
// again whole at its head: 395 pixels give 32 lines.
int window_travel_pixels() {
    const int lines = (TextWindow.bottom - TextWindow.top + 1) / line_height;
    return (lines > 1 ? lines : 1) * line_height;
}

// How far into the page the window looks, in pixels: grows towards the end.
int page_position() { return ScrollState.top_line * line_height - ScrollState.pixel_offset; }

// The page positions that a drag or a jump may reach: from the top of a
// freshly loaded page to the last top line that scrolling down reaches,
// widened to take in where the text stands now (END, or Up held at the top,
// go a little further), so that neither pulls the text back.
void position_limits(int* lowest, int* highest) {
    const int top = -page_start_offset;
    const int end = std::max(top, (ScrollState.page_length - scroll_tail_lines) * line_height);
    *lowest = std::min(top, page_position());
    *highest = std::max(end, page_position());
}

// The text at `position`, clamped to the limits, standing: the line at the
// window's top is the one whose offset lies in 1..12 (the top line stays 0
// above the page's start).
void jump_to(int position) {
    int lowest = 0, highest = 0;
    position_limits(&lowest, &highest);
    position = std::clamp(position, lowest, highest);
    const int below = position / line_height - (position % line_height < 0 ? 1 : 0);  // rounded down
    ScrollState.top_line = std::max(0, below + 1);
    ScrollState.pixel_offset = ScrollState.top_line * line_height - position;
    ScrollState.velocity = 0;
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

// One frame of the scroll law towards the end; the text moves at most `most`
// pixels (the arrows never reach the limit).
void scroll_towards_end(int most = max_speed) {
    ScrollStateRecord& s = ScrollState;
    const int last_top_line = s.page_length - scroll_tail_lines;
    if (s.top_line < last_top_line && s.velocity > -max_speed) --s.velocity;
    if (s.pixel_offset >= 0 && s.velocity < 0) s.pixel_offset += std::max(s.velocity, -most);
    // Past the last line the offset stays where it sank (at most one step below 0).
    if (s.pixel_offset < 0 && s.top_line < last_top_line) {
        ++s.top_line;
        s.pixel_offset += line_height;
    }
}

void scroll_towards_start(int most = max_speed) {
    ScrollStateRecord& s = ScrollState;
    if (s.top_line >= 0 && s.velocity < max_speed) ++s.velocity;
    if (s.pixel_offset <= line_height && s.velocity > 0) s.pixel_offset += std::min(s.velocity, most);
    // At line 0 the offset can rise to 12 + 7 and stays there.
    if (s.pixel_offset > line_height && s.top_line > 0) {
        --s.top_line;
        s.pixel_offset -= line_height;
    }
}

// Page Down and Space (without Shift) add one window towards the end, Page Up
// and Shift+Space one towards the start; each press adds one, and a key still
// held when its travel is done adds the next, so holding it pages on without a
// stop. Every wheel notch adds three lines.
void add_travel() {
    const int16_t page_down = display_key_state(vk_page_down);
    const int16_t page_up = display_key_state(vk_page_up);
    int16_t space = display_key_state(vk_space);
    if (find_line_open()) space = 0;  // a space typed into the find line does not page
    // Shift counts when it was down at any time since the last frame: a quick
    // Shift+Space may let go of both before the frame reads them.
    const bool shifted = InputState.shift != 0;
    const int wheel = display_wheel_steps();

    // With reduced motion a travel is over as soon as it is asked for: a held
    // key pages on every jump_repeat_frames, not every frame.
    const bool idle =
        ScrollTravel.pixels == 0 && (!reduced_motion || Finger.frames_since_jump >= jump_repeat_frames);
    auto asks = [idle](int16_t state) {
        return (state & display_key_pressed) != 0 || ((state & display_key_down) != 0 && idle);
    };
    const int window = window_travel_pixels();
    int travel = 0;
    if (asks(page_down)) travel += window;
    if (asks(page_up)) travel -= window;
    if (asks(space)) travel += shifted ? -window : window;
    travel -= wheel * notch_lines * line_height;  // a notch away from the reader goes up
    ScrollTravel.pixels += travel;
}

// One frame of travel; false when there is none.
bool travel_step() {
    int& left = ScrollTravel.pixels;
    if (left == 0) return false;
    if (reduced_motion) {
        jump_to(page_position() + left);
        left = 0;
        Finger.frames_since_jump = 0;
        return true;
    }
    const int position = page_position(), velocity = ScrollState.velocity;
    if (left > 0)
        scroll_towards_end(left);
    else
        scroll_towards_start(-left);
    left -= page_position() - position;
    // Held against the page's end or its top the law changes nothing any
    // more: the rest of the travel is dropped, as a released arrow would be.
    if (page_position() == position && ScrollState.velocity == velocity) left = 0;
    return true;
}

}  // namespace

void handle_menu() {
    if (!(InputState.mouse_x >= menu_band.hit.left && InputState.mouse_x <= menu_band.hit.right)) return;
    int selection = 0;  // between two rows nothing is selected
    for (int row = 1; row <= menu_row_count; ++row) {
        const HotZone zone = menu_row_zone(row);
        if (mouse_on(zone.hit)) {
            highlight(zone);
            selection = row;
        }
    }
    if (InputState.left_button == 1) InputState.page_request = selection;
}

void handle_scroll_arrows() {
    const bool pressed = InputState.left_button == 1;
    if (mouse_on(quit_zone.hit)) {
        highlight(quit_zone);
        if (pressed) InputState.quit_request = 1;
    }
    if (mouse_on(down_arrow_zone.hit)) {
        highlight(down_arrow_zone);
        if (pressed) InputState.scroll_request = 1;
    }
    if (mouse_on(up_arrow_zone.hit)) {
        highlight(up_arrow_zone);
        if (pressed) InputState.scroll_request = -1;
    }
}

void handle_keys() {
    // HOME and END move by lines and keep the pixel offset and the speed;
    // a travel under way ends there.
    if (key_pressed(vk_home)) {
        ScrollState.top_line = 0;
        ScrollTravel.pixels = 0;
    }
    if (key_pressed(vk_end)) {
        ScrollState.top_line = ScrollState.page_length - end_tail_lines;
        if (ScrollState.top_line < 0) ScrollState.top_line = 0;
        ScrollTravel.pixels = 0;
    }
    // Of several held page keys (the menu's function keys and digits) the
    // highest page wins, and any of them overrides a menu click made earlier
    // in the frame. The digits and P are queried even while the find line
    // takes the typing, so that what was typed there does not act once it
    // closes.
    const bool typing = find_line_open();
    bool music_key = false;
    for (const IssueMenuRow& row : content_issue_shape().rows) {
        const bool f_key = key_pressed(function_key(row));
        if (row.page == 0) {
            music_key = f_key;
            continue;
        }
        const bool digit = row.digit >= 0 && key_pressed(vk_0 + row.digit);
        if ((f_key || (digit && !typing)) && row.page <= page_count) InputState.page_request = row.page;
    }
    // P stands the ticker or sets it going again, once per press.
    if ((display_key_state(vk_p) & display_key_pressed) != 0 && !typing) viewer_toggle_ticker_pause();

    // The page's music control asks for the same switch (viewer_switch_music).
    music_key = music_key || MusicToggle.switch_request != 0;
    MusicToggle.switch_request = 0;
    if (music_key || InputState.page_request == music_switch_row) switch_music();

    if (InputState.page_request >= 1 && InputState.page_request <= page_count) {
        load_page(InputState.page_request);
        ScrollTravel.pixels = 0;
    }

    // A finger holds the text where it moved it; its fling is a travel.
    if (Finger.drag_pixels != 0) {
        jump_to(page_position() + Finger.drag_pixels);
        ScrollTravel.pixels = 0;
    }
    ScrollTravel.pixels = std::clamp(ScrollTravel.pixels + Finger.fling_pixels, -finger_most, finger_most);
    Finger.drag_pixels = Finger.fling_pixels = 0;
    if (Finger.frames_since_jump < jump_repeat_frames) ++Finger.frames_since_jump;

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
    // The page keys and the wheel are read every frame; an arrow held, by key
    // or mouse, takes over from any travel they asked for.
    add_travel();
    if (moved)
        ScrollTravel.pixels = 0;
    else
        moved = travel_step();
    // No coasting: when nothing is held the text stands and only the speed
    // returns one step towards 0.
    if (!moved) {
        if (ScrollState.velocity < 0) ++ScrollState.velocity;
        if (ScrollState.velocity > 0) --ScrollState.velocity;
    }
}

namespace {
void add_finger(int* pending, int pixels) {
    *pending =
        std::clamp(*pending + std::clamp(pixels, -finger_most, finger_most), -finger_most, finger_most);
}
}  // namespace

void viewer_drag_text(int pixels) { add_finger(&Finger.drag_pixels, pixels); }

void viewer_fling_text(int pixels) { add_finger(&Finger.fling_pixels, pixels); }

void viewer_switch_music() { MusicToggle.switch_request = 1; }
