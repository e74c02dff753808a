// web_canvas.cpp -- the display in a browser: the start-up question in the
// page, an 800 x 600 canvas scaled to the browser window, and the page's
// mouse and keys
//
// The page (viewer/index.html) holds a canvas "#screen" and an empty block
// "#question". The question is asked in that block with the native box's two
// answers; Yes puts the canvas in full screen through the Fullscreen API,
// which the browser grants only inside the click (or key) that answers, so
// that is where it is asked for. display_open waits for the answer without
// blocking the browser: the wait is an asynchronous sleep (the build links
// with Asyncify for the calls from the entry down to here), and the page
// stays alive while the question shows.
//
// Events arrive between two frames, in the browser's own event handling, and
// are recorded in DisplayState at once, as the native window's are when they
// are polled. The browser's animation frame paces the frames, so nothing here
// waits.
//
// A frame reaches the canvas in one of two ways. Where the browser gives
// WebGL 2, the frame's own words (bytes B, G, R, X) are handed to a texture
// straight from the module's memory, and a shader draws it with red and blue
// swapped and alpha 255: the page neither converts nor compares anything,
// and touches the frame once. Elsewhere (no WebGL, or a context that cannot
// be made) a 2D context takes it: the frame is compared row by row with the
// RGBA copy the canvas was last given, the rows that changed are converted
// into that copy, and only they are put into the canvas.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <wasm_simd128.h>

#include <cmath>
#include <cstring>

#include "display/display.h"
#include "display/display_local.h"

namespace {

constexpr const char* canvas_selector = "#screen";
// A wheel turned by one notch scrolls about this much in the browser.
constexpr double wheel_pixels_per_notch = 100.0;
constexpr double wheel_lines_per_notch = 3.0;

struct WebPlatform {
    bool webgl = false;          // frames go to a WebGL texture, not through rgba
    uint32_t* rgba = nullptr;    // 2D context only: width x height pixels, bytes R, G, B, A
    double wheel_remainder = 0;  // a part of a notch not yet reported
    bool cursor_shown = true;
    bool listening = false;
};
WebPlatform platform;

}  // namespace

// ---- the page ----
//
// The page's side of the display, in display/web_canvas.js (a JavaScript
// library the link takes with --js-library).
extern "C" {
// Asks the start-up question; web_answer is -1 until it is answered, then 1
// (Yes) or 0 (No).
void web_ask_question(const char* title, const char* prompt);
int web_answer();
// Sizes and shows the canvas; 1 when frames go to it through WebGL 2, 0 when
// through a 2D context.
int web_show_canvas(int width, int height);
// The width x height frame (0x00RRGGBB words) into the WebGL texture, drawn.
void web_draw_frame(const void* pixels, int width, int height);
// Rows top .. top + rows - 1 of the RGBA pixels into the 2D canvas.
void web_put_frame(const void* rgba, int width, int height, int top, int rows);
void web_hide_canvas();
void web_set_cursor(int show);
// 1 while a field of the page that takes text has the keyboard.
int web_typing_in_field();
}

namespace {

// ---- pixels ----

constexpr uint32_t opaque_alpha = 0xFF000000u;

// A 0x00RRGGBB word (bytes B, G, R, X) as the canvas's bytes R, G, B, 255.
uint32_t rgba_pixel(uint32_t p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | opaque_alpha;
}

// Four pixels with bytes 0 and 2 of each swapped, which is its own inverse:
// B, G, R, X into R, G, B, X and back.
v128_t swap_red_blue(v128_t pixels) {
    return wasm_i8x16_shuffle(pixels, pixels, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
}

// True when the row, converted, differs from what the destination holds.
// Most of a frame is the frame before (the page stands while the ticker
// moves), so most rows are only read here and never written, and a row that
// changed usually shows it in its first groups. The destination is turned
// back into the frame's byte order, so the source needs no shuffle.
bool row_changed(const uint32_t* source, const uint32_t* destination, int count) {
    const v128_t opaque = wasm_i32x4_splat(int32_t(opaque_alpha));
    auto differ = [&](int i) {
        return wasm_v128_xor(wasm_v128_or(wasm_v128_load(source + i), opaque),
                             swap_red_blue(wasm_v128_load(destination + i)));
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        v128_t any =
            wasm_v128_or(wasm_v128_or(differ(i), differ(i + 4)), wasm_v128_or(differ(i + 8), differ(i + 12)));
        if (wasm_v128_any_true(any)) return true;
    }
    for (; i < count; ++i)
        if (rgba_pixel(source[i]) != destination[i]) return true;
    return false;
}

// One row into bytes R, G, B, 255.
void convert_row_to_rgba(const uint32_t* source, uint32_t* destination, int count) {
    const v128_t opaque = wasm_i32x4_splat(int32_t(opaque_alpha));
    int i = 0;
    for (; i + 4 <= count; i += 4)
        wasm_v128_store(destination + i, wasm_v128_or(swap_red_blue(wasm_v128_load(source + i)), opaque));
    for (; i < count; ++i) destination[i] = rgba_pixel(source[i]);
}

// ---- input ----

struct KeyName {
    const char* code;  // KeyboardEvent.code: the key's place, whatever the layout
    int vk;
};
// The keypad's keys count as their main-block twins, with NumLock on or off.
constexpr KeyName key_names[] = {
    {"Escape", vk_escape},
    {"End", vk_end},
    {"Home", vk_home},
    {"ArrowUp", vk_up},
    {"ArrowDown", vk_down},
    {"PageUp", vk_page_up},
    {"PageDown", vk_page_down},
    {"Space", vk_space},
    {"ShiftLeft", vk_shift},
    {"ShiftRight", vk_shift},
    {"Numpad1", vk_end},
    {"Numpad7", vk_home},
    {"Numpad8", vk_up},
    {"Numpad2", vk_down},
    {"Numpad9", vk_page_up},
    {"Numpad3", vk_page_down},
    {"F1", vk_f1},
    {"F2", vk_f1 + 1},
    {"F3", vk_f1 + 2},
    {"F4", vk_f1 + 3},
    {"F5", vk_f1 + 4},
    {"F6", vk_f1 + 5},
    {"F7", vk_f1 + 6},
    {"F8", vk_f1 + 7},
    {"F9", vk_f1 + 8},
    {"F10", vk_f1 + 9},
    {"F11", vk_f11},
    {"F12", vk_f12},
    {"Backspace", vk_back},
    {"Enter", vk_return},
    {"NumpadEnter", vk_return},
    {"KeyP", vk_p},
};

// A key that types one character: KeyboardEvent.key is that character (one
// code point in UTF-8) rather than a key's name such as "Enter". With Ctrl or
// the command key it types nothing: those stay the browser's (Ctrl+F is its
// own find).
bool types_character(const EmscriptenKeyboardEvent* event) {
    if (event->ctrlKey || event->metaKey || event->key[0] == '\0') return false;
    const unsigned char lead = static_cast<unsigned char>(event->key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::strlen(event->key) == length;
}

// A keypad digit goes up as the key it went down as, even when Num Lock
// changed in between.
int numpad_down_as[10] = {};

// The digits by their place ("Digit1"), whatever the layout; a keypad digit
// ("Numpad1") is a digit while Num Lock is on (the browser names the key
// "1"), else its navigation twin from the table.
int virtual_key(const EmscriptenKeyboardEvent* event, bool down) {
    const char* code = event->code;
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0)
        return vk_0 + (code[5] - '0');
    if (std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9' && code[7] == 0) {
        int& as = numpad_down_as[code[6] - '0'];
        int vk = as;
        if (down || vk == 0) {
            vk = 0;
            if (event->key[0] >= '0' && event->key[0] <= '9' && event->key[1] == 0)
                vk = vk_0 + (event->key[0] - '0');
            for (const KeyName& key : key_names)
                if (vk == 0 && std::strcmp(key.code, code) == 0) vk = key.vk;
        }
        as = down ? vk : 0;
        return vk;
    }
    for (const KeyName& key : key_names)
        if (std::strcmp(key.code, code) == 0) return key.vk;
    return 0;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    int vk = virtual_key(event, down);
    // Alt+Enter is no Enter for the viewer.
    if (vk == vk_return && event->altKey && down) vk = 0;
    const bool text = down && types_character(event) && !web_typing_in_field();
    if (text) display_text_event(event->key);
    // Typed characters are the viewer's (so "/" opens the find line, not the
    // browser's quick find); the browser keeps every other key.
    if (vk == 0) return text ? EM_TRUE : EM_FALSE;
    // With Ctrl, Alt or Meta a digit or P is the browser's (tabs, print).
    const bool character = (vk >= vk_0 && vk <= vk_9) || vk == vk_p;
    if (character && down && (event->ctrlKey || event->altKey || event->metaKey)) return EM_FALSE;
    display_key_event(vk, down);
    // Where closing is allowed, ESC ends the program as the native window's
    // does; a page cannot end, so its frame loop stops instead.
    if (down && vk == vk_escape && !event->repeat && DisplayState.close_allowed) {
        display_close();
        emscripten_cancel_main_loop();
    }
    // Taken: F1..F11, the digits, P, the arrows, HOME, END, Space and ESC do
    // nothing else. Enter and Backspace edit the find line and keep their own work too (a
    // focused control of the page still answers Enter).
    return vk == vk_return || vk == vk_back ? EM_FALSE : EM_TRUE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    display_release_keys();
    return EM_FALSE;
}

// A position inside the canvas element (CSS pixels from its top-left) as the
// frame pixel under it. In full screen the element covers the screen and the
// browser fits the picture into it with its aspect kept, as the page does.
void record_mouse(long x, long y) {
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(canvas_selector, &css_w, &css_h);
    DisplayRect picture = display_fit_rect(int(std::lround(css_w)), int(std::lround(css_h)),
                                           DisplayState.width, DisplayState.height);
    display_map_point(picture, DisplayState.width, DisplayState.height, int(x), int(y), &DisplayState.mouse_x,
                      &DisplayState.mouse_y);
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void*) {
    record_mouse(event->targetX, event->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
        int down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (event->button == 0) display_button_event(display_button_left, down);
        if (event->button == 2) display_button_event(display_button_right, down);
    }
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;  // a press selects no text
}

// A button let go outside the canvas still ends the press.
EM_BOOL on_window_mouse_up(int, const EmscriptenMouseEvent* event, void*) {
    if (event->button == 0) display_button_event(display_button_left, false);
    if (event->button == 2) display_button_event(display_button_right, false);
    return EM_FALSE;
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* event, void*) {
    double notches = 0;
    switch (event->deltaMode) {
    case DOM_DELTA_PIXEL: notches = event->deltaY / wheel_pixels_per_notch; break;
    case DOM_DELTA_LINE: notches = event->deltaY / wheel_lines_per_notch; break;
    default: notches = event->deltaY; break;  // pages
    }
    // The browser's delta grows towards the end of the page; ours towards the top.
    platform.wheel_remainder -= notches;
    int whole = int(platform.wheel_remainder);
    platform.wheel_remainder -= whole;
    if (whole != 0) display_wheel_event(whole);
    return EM_TRUE;  // the page itself does not scroll
}

// ---- touch ----
//
// The page's touch handling (viewer/web/touch.js) takes a finger's gestures
// on the picture itself; a tap comes here as the place it landed.

}  // namespace

// A tap at (x, y), CSS pixels from the canvas's top-left, is a click there:
// the left button goes down and up at once, and the next frame reads it as
// held, however short the touch was.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_read_tap(double x, double y) {
    if (!DisplayState.open) return;
    record_mouse(std::lround(x), std::lround(y));
    display_button_event(display_button_left, true);
    display_button_event(display_button_left, false);
}

namespace {

void listen(bool on) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    auto key = on ? on_key : nullptr;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, key);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, key);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, on ? on_blur : nullptr);
    auto mouse = on ? on_mouse : nullptr;
    emscripten_set_mousemove_callback(canvas_selector, nullptr, EM_TRUE, mouse);
    emscripten_set_mousedown_callback(canvas_selector, nullptr, EM_TRUE, mouse);
    emscripten_set_mouseup_callback(canvas_selector, nullptr, EM_TRUE, mouse);
    emscripten_set_mouseup_callback(window, nullptr, EM_FALSE, on ? on_window_mouse_up : nullptr);
    emscripten_set_wheel_callback(canvas_selector, nullptr, EM_TRUE, on ? on_wheel : nullptr);
    platform.listening = on;
}

}  // namespace

int display_open(const char* title, int width, int height) {
    DisplayState.width = width;
    DisplayState.height = height;
    if (width <= 0 || height <= 0) return 0;
    if (DisplayState.prompt_enabled == 1) {
        web_ask_question(title ? title : "", DisplayState.prompt_text.c_str());
        // The browser runs on while the reader thinks.
        while (web_answer() < 0) emscripten_sleep(20);
        DisplayState.windowed = web_answer() ? 0 : 1;
    }
    platform.webgl = web_show_canvas(width, height) != 0;
    // Zero: no converted pixel (alpha 255) matches it, so the first frame is
    // given whole (the canvas was cleared when it was sized).
    if (!platform.webgl) platform.rgba = new uint32_t[size_t(width) * height]();
    web_set_cursor(platform.cursor_shown);
    listen(true);
    DisplayState.open = 1;
    return 1;
}

int display_update(const uint32_t* pixels) {
    if (!DisplayState.open) return 0;
    // The events of the next frame arrive after this call, between two
    // animation frames: the presses this frame read are let go now.
    display_input_frame_start();
    if (pixels && platform.webgl) {
        web_draw_frame(pixels, DisplayState.width, DisplayState.height);
    } else if (pixels) {
        const int w = DisplayState.width, h = DisplayState.height;
        int first = -1, last = -1;
        for (int row = 0; row < h; ++row) {
            const uint32_t* source = pixels + size_t(row) * w;
            uint32_t* destination = platform.rgba + size_t(row) * w;
            if (!row_changed(source, destination, w)) continue;
            convert_row_to_rgba(source, destination, w);
            if (first < 0) first = row;
            last = row;
        }
        if (first >= 0) web_put_frame(platform.rgba, w, h, first, last - first + 1);
    }
    return 1;
}

void display_close() {
    if (platform.listening) listen(false);
    if (DisplayState.open) web_hide_canvas();
    delete[] platform.rgba;
    bool cursor_shown = platform.cursor_shown;
    platform = WebPlatform{};
    platform.cursor_shown = cursor_shown;
    DisplayState.open = 0;
    display_release_keys();
}

void display_show_system_cursor(int show) {
    platform.cursor_shown = show != 0;
    if (DisplayState.open) web_set_cursor(platform.cursor_shown);
}

// performance.now, in seconds.
double display_clock_seconds() { return emscripten_get_now() / 1000.0; }

// The page copies the reader's selection of its own text layer.
void display_copy_text(const char*) {}
