// headless.cpp -- the display without a screen: scripted input, a virtual
// clock, and every presented frame kept for inspection
//
// The same shape as sdl_window.cpp: open asks the question (answered by the
// test), picks the converter for the screen's pixel format and refuses what
// it cannot convert; update handles the waiting input events, converts the
// frame row by row into the surface and "presents" it; the clock advances by
// one refresh per update instead of sleeping.
#include "display/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/display_local.h"
#include "display/png.h"

namespace {

// Runs the display without a window, so that a test can drive the frame loop step by step. The
// controls store settings or queue events in platform; display_open reads the settings, and the
// queue is drained there and in each display_update made while open. An update runs the script,
// lets go of the last frame's presses, handles the queue, converts and keeps the pixels, and then
// advances the clock. Results lie partly in platform and partly in DisplayState, so headless_reset
// restores both.
enum class EventKind { key_down, key_up, mouse_move, left_button, right_button, wheel, close, text };

// The kind decides what a and b hold: a key code in a, a position in both, 1 or 0 for a button, or
// the wheel's notches. Only text events use text.
struct HeadlessEvent {
    EventKind kind;
    int a, b;
    std::string text;  // typed text
};

struct ScreenFormat {
    int bit_count = 32;
    unsigned red_mask = 0xFF0000, green_mask = 0xFF00, blue_mask = 0xFF;
};

struct HeadlessPlatform {
    // Set by the test.
    int prompt_answer = 0;
    int refuse_open = 0;
    // Read only while opening, so a change made later waits for the next display_open.
    ScreenFormat format{};
    int screen_w = 0, screen_h = 0;  // 0: the frame's size
    std::function<void(long)> script;
    std::function<void(long, const uint32_t*, int, int)> frame_callback;
    double clock_step = 1.0 / 60.0;
    // The display.
    std::vector<HeadlessEvent> events;
    double clock = 0;
    // Counts updates that brought pixels, not all updates.
    long frame_count = 0;
    int window_w = 0, window_h = 0;
    int was_fullscreen = 0;
    int cursor_shown = 1;
    std::string prompt_asked;
    std::string clipboard;  // the last display_copy_text
    std::vector<uint32_t> last_frame;
    std::vector<uint8_t> surface;
    int surface_pitch = 0;
};
// Closing does not empty the event queue: input posted while closed waits for the next successful
// open.
HeadlessPlatform platform;

void close_requested() {
    if (!DisplayState.close_allowed) return;
    display_close();
    // _Exit skips the usual flushing of streams, so output still buffered would be lost without
    // this.
    std::fflush(nullptr);
    std::_Exit(0);
}

void handle_events() {
    // A script may add events while these are handled: take them in turn.
    std::vector<HeadlessEvent> events;
    // Swapping leaves the queue empty and the loop on its own vector, so a push to platform.events
    // cannot invalidate it; such an event waits for the next call.
    events.swap(platform.events);
    for (const HeadlessEvent& event : events) {
        switch (event.kind) {
        case EventKind::key_down:
            display_key_event(event.a, true);
            // The key is recorded first, so with closing disallowed ESC still reads as an ordinary
            // key.
            if (event.a == vk_escape) close_requested();
            break;
        case EventKind::key_up: display_key_event(event.a, false); break;
        case EventKind::mouse_move: {
            // With a 640 x 480 frame on a 1920 x 1080 screen the picture starts at x = 240 and is
            // 1440 wide, so window position (960, 540) becomes frame pixel (320, 240).
            DisplayRect picture = display_fit_rect(platform.window_w, platform.window_h, DisplayState.width,
                                                   DisplayState.height);
            display_map_point(picture, DisplayState.width, DisplayState.height, event.a, event.b,
                              &DisplayState.mouse_x, &DisplayState.mouse_y);
            break;
        }
        case EventKind::left_button: display_button_event(display_button_left, event.a != 0); break;
        case EventKind::right_button: display_button_event(display_button_right, event.a != 0); break;
        case EventKind::wheel: display_wheel_event(event.a); break;
        case EventKind::close: close_requested(); break;
        case EventKind::text: display_text_event(event.text.c_str()); break;
        }
    }
}

void post(EventKind kind, int a, int b = 0) { platform.events.push_back({kind, a, b, {}}); }

// Rounds up to whole bytes: 15 bits take 2.
int bytes_per_pixel() { return (platform.format.bit_count + 7) / 8; }

}  // namespace

// ---- the display operations ----

int display_open(const char* title, int width, int height) {
    (void)title;
    // Stored before the checks, so the size getters report the attempted size even when the open
    // fails.
    DisplayState.width = width;
    DisplayState.height = height;
    platform.prompt_asked.clear();
    DisplayState.failure.clear();
    if (width <= 0 || height <= 0) return display_fail("no frame of %d x %d pixels to show", width, height);
    // Refusing comes before the question, so prompt_asked stays empty then.
    if (platform.refuse_open) return display_fail("no display to open: the headless display refuses");
    if (DisplayState.prompt_enabled == 1) {
        platform.prompt_asked = DisplayState.prompt_text;
        // The answer replaces the configured mode and stays in DisplayState after the display
        // closes.
        DisplayState.windowed = platform.prompt_answer ? 0 : 1;
    }
    platform.was_fullscreen = DisplayState.windowed ? 0 : 1;
    platform.window_w = width;
    platform.window_h = height;
    // Both screen sides must be set; otherwise full screen keeps the frame's size and mouse
    // positions map one to one.
    if (!DisplayState.windowed && platform.screen_w > 0 && platform.screen_h > 0) {
        platform.window_w = platform.screen_w;
        platform.window_h = platform.screen_h;
    }
    const ScreenFormat& f = platform.format;
    DisplayState.converter = select_converter(f.bit_count, f.red_mask, f.green_mask, f.blue_mask);
    if (!DisplayState.converter)
        return display_fail("cannot show a %d-bit screen with masks %06X %06X %06X", f.bit_count, f.red_mask,
                            f.green_mask, f.blue_mask);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, so the pitch is 16.
    platform.surface_pitch = (width * bytes_per_pixel() + 3) & ~3;
    platform.surface.assign(size_t(platform.surface_pitch) * height, 0);
    DisplayState.open = 1;
    // Takes input posted before the open. Button presses recorded here last only until the first
    // display_update.
    handle_events();
    return 1;
}

int display_update(const uint32_t* pixels) {
    // While closed nothing advances: no script call, no events, no clock step.
    if (!DisplayState.open) return 0;
    // Runs before handle_events so that input it posts counts in this same update.
    if (platform.script) platform.script(platform.frame_count);
    display_input_frame_start();
    handle_events();
    // A null frame still takes input and advances the clock, but leaves the surface, the last
    // frame and the frame number alone.
    if (pixels) {
        uint8_t* row = platform.surface.data();
        for (int r = 0; r < DisplayState.height; ++r, row += platform.surface_pitch)
            DisplayState.converter(pixels + size_t(r) * DisplayState.width, row, DisplayState.width);
        // Copied before the callback runs, so headless_last_frame already returns this frame
        // there, while headless_frame_count still equals its number.
        platform.last_frame.assign(pixels, pixels + size_t(DisplayState.width) * DisplayState.height);
        if (platform.frame_callback)
            platform.frame_callback(platform.frame_count, pixels, DisplayState.width, DisplayState.height);
        ++platform.frame_count;
    }
    platform.clock += platform.clock_step;
    return 1;
}

// Drops the surface but keeps last_frame, the frame count and the clock, so they can be inspected
// after closing.
void display_close() {
    platform.surface.clear();
    platform.surface_pitch = 0;
    DisplayState.open = 0;
    DisplayState.converter = nullptr;
    display_release_keys();
}

void display_show_system_cursor(int show) { platform.cursor_shown = show != 0; }

double display_clock_seconds() { return platform.clock; }

void display_copy_text(const char* utf8) { platform.clipboard = utf8 ? utf8 : ""; }

// ---- the controls ----

void headless_reset() {
    platform = HeadlessPlatform{};
    display_state_reset();
}

void headless_set_prompt_answer(int yes) { platform.prompt_answer = yes; }
void headless_refuse_open(int refuse) { platform.refuse_open = refuse; }
void headless_set_script(std::function<void(long frame)> script) { platform.script = std::move(script); }
void headless_set_frame_callback(
    std::function<void(long frame, const uint32_t* pixels, int width, int height)> callback) {
    platform.frame_callback = std::move(callback);
}
void headless_set_screen_format(int bit_count, unsigned red_mask, unsigned green_mask, unsigned blue_mask) {
    platform.format = {bit_count, red_mask, green_mask, blue_mask};
}
void headless_set_screen_size(int width, int height) {
    platform.screen_w = width;
    platform.screen_h = height;
}

void headless_key_down(int vk) { post(EventKind::key_down, vk); }
void headless_key_up(int vk) { post(EventKind::key_up, vk); }
void headless_mouse_move(int x, int y) { post(EventKind::mouse_move, x, y); }
void headless_left_button(int down) { post(EventKind::left_button, down ? 1 : 0); }
void headless_right_button(int down) { post(EventKind::right_button, down ? 1 : 0); }
void headless_wheel(int steps) { post(EventKind::wheel, steps); }
void headless_close_request() { post(EventKind::close, 0); }
// Queues directly, since post leaves the text empty; null becomes an empty string.
void headless_type_text(const char* utf8) {
    platform.events.push_back({EventKind::text, 0, 0, utf8 ? utf8 : ""});
}
const std::string& headless_clipboard() { return platform.clipboard; }

double headless_clock() { return platform.clock; }
void headless_set_clock_step(double seconds) { platform.clock_step = seconds; }
long headless_frame_count() { return platform.frame_count; }
// The pointer leads into last_frame, so the next presented frame or a reset may invalidate it.
const uint32_t* headless_last_frame() {
    return platform.last_frame.empty() ? nullptr : platform.last_frame.data();
}
int headless_width() { return DisplayState.width; }
int headless_height() { return DisplayState.height; }
int headless_was_fullscreen() { return platform.was_fullscreen; }
int headless_is_open() { return DisplayState.open; }
int headless_system_cursor_shown() { return platform.cursor_shown; }
const std::string& headless_prompt_asked() { return platform.prompt_asked; }
// Null before a successful open and again after display_close.
const uint8_t* headless_surface() { return platform.surface.empty() ? nullptr : platform.surface.data(); }
int headless_surface_pitch() { return platform.surface_pitch; }

// ---- PNG ----

int headless_write_png(const std::string& path, const uint32_t* pixels, int width, int height) {
    // A failed encode yields an empty vector, which the writer refuses, so either failure returns
    // 0.
    return display_png_write_file(path, display_png_encode(pixels, width, height)) ? 1 : 0;
}
