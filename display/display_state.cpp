// display_state.cpp -- DisplayState: the setters, the mouse getters, the key
// state query, and the picture-to-window mapping both backends use
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "display/display.h"
#include "display/display_local.h"

// Holds the single record through which a window backend and the program's per-frame queries meet,
// plus the arithmetic that places the frame in a window. Setters store configuration for the
// backend to read when it opens and presents; event functions store input, which the getters then
// read. Wheel steps and key presses are cleared by the query that reads them, whereas button
// presses last until the next display_input_frame_start, so that call has to come before a frame's
// events. Nothing here locks, so everything relies on running on one thread.
DisplayStateRecord DisplayState;

// Assigning a fresh record also drops the icon pointer, unread input and the failure text, so a
// pointer from display_failure does not survive it.
void display_state_reset() { DisplayState = DisplayStateRecord{}; }

// ---- setters ----

void display_set_dialog(int enable, const char* prompt, int windowed, int popup) {
    // Only the low byte is kept, so 257 counts as 1, while the test below looks at the whole int.
    DisplayState.prompt_enabled = uint8_t(enable & 0xFF);
    DisplayState.prompt_text = (prompt && prompt[0]) ? prompt : display_default_prompt;
    if (enable == 0) {
        DisplayState.windowed = windowed;
        DisplayState.popup_window = uint8_t(popup & 0xFF);
    }
}

void display_allow_close(int allow) { DisplayState.close_allowed = uint8_t(allow & 0xFF); }

void display_set_vsync(int wait) { DisplayState.wait_for_retrace = wait; }

void display_set_icon(const uint32_t* pixels, int width, int height) {
    const bool usable = pixels != nullptr && width > 0 && height > 0;
    DisplayState.icon_pixels = usable ? pixels : nullptr;
    DisplayState.icon_width = usable ? width : 0;
    DisplayState.icon_height = usable ? height : 0;
}

// ---- why an open failed ----

int display_fail(const char* format, ...) {
    // Longer messages are cut to 511 characters. Formatting into a local buffer first lets an
    // argument point into the old failure text.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DisplayState.failure = text;
    return 0;
}

const char* display_failure() { return DisplayState.failure.c_str(); }

// ---- getters ----

// A click let go before the frame read it is read where it went down, even
// when the mouse moved on at once.
namespace {
// Pressed at (100, 50), released and moved to (300, 50) within one frame, the pointer reads (100,
// 50) until the next frame starts.
bool click_released_unread() { return DisplayState.left_pressed && !DisplayState.left_button; }
}  // namespace
int display_mouse_x() { return click_released_unread() ? DisplayState.press_x : DisplayState.mouse_x; }
int display_mouse_y() { return click_released_unread() ? DisplayState.press_y : DisplayState.mouse_y; }
int display_left_button() { return DisplayState.left_button | DisplayState.left_pressed; }
int display_right_button() { return DisplayState.right_button | DisplayState.right_pressed; }

int display_wheel_steps() {
    int steps = DisplayState.wheel_steps;
    DisplayState.wheel_steps = 0;
    return steps;
}

void display_wheel_event(int steps) { DisplayState.wheel_steps += steps; }

void display_button_event(int button, bool down) {
    int* level = button == display_button_left ? &DisplayState.left_button : &DisplayState.right_button;
    int* pressed = button == display_button_left ? &DisplayState.left_pressed : &DisplayState.right_pressed;
    *level = down ? 1 : 0;
    // A release leaves this set, which is how a short click survives until it is read.
    if (down) *pressed = 1;
    if (down && button == display_button_left) {
        // Copies the last recorded position, so a backend must update mouse_x and mouse_y before
        // reporting the press.
        DisplayState.press_x = DisplayState.mouse_x;
        DisplayState.press_y = DisplayState.mouse_y;
    }
}

void display_input_frame_start() {
    DisplayState.left_pressed = 0;
    DisplayState.right_pressed = 0;
}

// ---- keys ----

namespace {
// Also the bounds check for keys[]: every accepted code lies within 0..255.
bool known_key(int vk) {
    return vk == vk_shift || vk == vk_space || vk == vk_page_up || vk == vk_page_down || vk == vk_escape ||
           vk == vk_end || vk == vk_home || vk == vk_up || vk == vk_down || (vk >= vk_f1 && vk <= vk_f12) ||
           (vk >= vk_0 && vk <= vk_9) || vk == vk_p || vk == vk_back || vk == vk_return || vk == vk_control ||
           vk == vk_c || vk == vk_f;
}
}  // namespace

void display_key_event(int vk, bool down) {
    if (!known_key(vk)) return;
    KeySlot& key = DisplayState.keys[vk];
    // Must run before down is overwritten, or a repeat could not be told from a new press.
    if (down && !key.down) key.pressed = true;
    key.down = down;
}

void display_release_keys() {
    for (KeySlot& key : DisplayState.keys) key.down = false;
}

int16_t display_key_state(int vk) {
    if (!known_key(vk)) return 0;
    KeySlot& key = DisplayState.keys[vk];
    // display_key_down is negative and sign-extends to int; the cast through uint16_t keeps the
    // low 16 bits, so down and pressed gives 0x8001.
    int state = (key.down ? display_key_down : 0) | (key.pressed ? display_key_pressed : 0);
    key.pressed = false;
    return int16_t(uint16_t(state));
}

// ---- the picture in the window ----

DisplayRect display_fit_rect(int outer_w, int outer_h, int frame_w, int frame_h) {
    if (outer_w <= 0 || outer_h <= 0 || frame_w <= 0 || frame_h <= 0) return {0, 0, 0, 0};
    // Compare the two aspects exactly, in 64 bits.
    int64_t wide = int64_t(outer_w) * frame_h, tall = int64_t(outer_h) * frame_w;
    int w, h;
    // For 800 x 600 in 1920 x 1080, 1152000 > 864000, so the height limits: w = 1440, h = 1080, x
    // = 240.
    if (wide <= tall) {  // the width limits: bars above and below
        w = outer_w;
        h = int((int64_t(outer_w) * frame_h + frame_w / 2) / frame_w);
    } else {  // the height limits: bars left and right
        h = outer_h;
        w = int((int64_t(outer_h) * frame_w + frame_h / 2) / frame_h);
    }
    // Rounding can reach 0 for a very flat frame: 800 x 1 in 100 x 100 gives h = 500 / 800 = 0,
    // raised to 1.
    w = std::clamp(w, 1, outer_w);
    h = std::clamp(h, 1, outer_h);
    return {(outer_w - w) / 2, (outer_h - h) / 2, w, h};
}

namespace {
// a / b rounded down, for b > 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0); }

// The frame pixel whose span holds the centre of window pixel `at`; before
// the picture's start it is negative, past its end frame_extent or more.
int map_axis(int at, int origin, int extent, int frame_extent) {
    if (extent <= 0 || frame_extent <= 0) return -1;
    const int64_t offset = int64_t(at) - origin;
    // Doubling keeps the half-pixel centre in integers. With origin 240, extent 1440 and 800 frame
    // pixels, 240 maps to 0 and 1680 to 800; 239 gives -800 / 2880, which must round down to -1,
    // since truncation would hit pixel 0.
    const int64_t frame = floor_div((2 * offset + 1) * frame_extent, 2 * int64_t(extent));
    return int(std::clamp<int64_t>(frame, INT32_MIN / 2, INT32_MAX / 2));
}
}  // namespace

void display_map_point(const DisplayRect& picture, int frame_w, int frame_h, int x, int y, int* frame_x,
                       int* frame_y) {
    *frame_x = map_axis(x, picture.x, picture.w, frame_w);
    *frame_y = map_axis(y, picture.y, picture.h, frame_h);
}

int display_window_scale(int room_w, int room_h, int frame_w, int frame_h) {
    if (frame_w <= 0 || frame_h <= 0) return 1;
    return std::max(1, std::min(room_w / frame_w, room_h / frame_h));
}

int display_window_offset(int room, int extent) { return std::max(0, (room - extent) / 2); }

int display_whole_scale(const DisplayRect& picture, int frame_w, int frame_h) {
    if (frame_w <= 0 || frame_h <= 0 || picture.w <= 0 || picture.h <= 0) return 0;
    // 1600 x 1200 for an 800 x 600 frame passes at scale 2; 1600 x 600 divides evenly but fails
    // the last test.
    return picture.w % frame_w == 0 && picture.h % frame_h == 0 && picture.w / frame_w == picture.h / frame_h;
}
