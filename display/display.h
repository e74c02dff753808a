// display.h -- the display window: the start-up question, open, present, input
//
// One display, one global DisplayState. Three backends implement every
// operation below: display/sdl_window.cpp (the program),
// display/headless.cpp (tests and tools, see display/headless.h) and
// display/web_canvas.cpp (the web edition, in a browser's page). All of it
// runs on the viewer's main thread (the SDL backend loads the GL driver on a
// thread of its own while the start-up question is up, and joins it when the
// answer is in).
//
// Units: a frame is width x height 32-bit pixels 0x00RRGGBB, rows of exactly
// width pixels back to back (the viewer's FrameBuffer, 800 x 600). Mouse
// positions are FrameBuffer pixels, whatever the window's size or scaling.
#pragma once

#include <cstdint>

// Setters, called before display_open.
void display_set_dialog(int enable, const char* prompt, int windowed, int popup);
// prompt enabled := low byte of enable (shown only when exactly 1); an empty or
// null prompt asks "Fullscreen Mode ?"; windowed and popup apply only when
// enable is 0 (popup: a borderless window).
void display_allow_close(int allow);
// allow != 0: a close request or ESC seen by the window closes the display and
// ends the process with exit code 0 from inside display_update.
void display_set_vsync(int wait);
// wait != 0 (the default): every present waits for the display's refresh.
void display_set_icon(const uint32_t* pixels, int width, int height);
// The window's icon: width x height pixels 0xAARRGGBB (the top byte the
// opacity), rows back to back. The caller keeps the memory until
// display_close (the program passes its built-in resource); null: no icon.

int display_open(const char* title, int width, int height);
// Asks the question if enabled, opens the full-screen or windowed display and
// picks the pixel converter. 1 opened, 0 failed (no display, palette or
// unknown pixel format); a failed open leaves nothing open behind it. The
// layer keeps the title pointer only during the call.

const char* display_failure();
// Why the last display_open failed, as one phrase in the program's words
// without its name ("no display to open: DISPLAY is not set"); "" when it
// succeeded or none was made. Valid until the next display_open.

int display_update(const uint32_t* pixels);
// Once per frame: handles pending window events, converts and presents the
// frame (the caller keeps the memory), and paces to the display's refresh.
// 1, or 0 when the frame could not be presented.

void display_close();
// Releases the window and everything display_open made; safe after a failed
// open and when nothing was opened.

// What the window saw during the last display_update (or display_open).
// The position lies outside 0..width-1, 0..height-1 while the pointer is off
// the picture (over a full screen's bars, or outside the window).
// A button reads 1 while it is down, and also when it went down during the
// last display_update's events and was let go before the frame read it: a
// click or tap shorter than a frame counts once, a hold every frame. For
// such a click the position is where the left button went down.
int display_mouse_x();
int display_mouse_y();
int display_left_button();
int display_right_button();
int display_wheel_steps();
// Mouse-wheel notches turned since the previous call (positive: away from the
// reader, towards the top of the page; negative: towards the end); the call
// clears the count.

int16_t display_key_state(int vk);
// The key state query, for the virtual-key codes below: bit 15
// (display_key_down) while the key is down, bit 0 (display_key_pressed) when
// it was pressed since the previous query of that key; querying clears bit 0.
// Other codes read 0.
inline constexpr int16_t display_key_down = static_cast<int16_t>(0x8000);
inline constexpr int16_t display_key_pressed = 0x0001;

void display_show_system_cursor(int show);
// show == 0 hides the system's mouse pointer over the display.

double display_clock_seconds();
// The clock behind the viewer's timer_seconds: a steady high-resolution clock
// in the program, a virtual one in the headless backend. Only differences
// between readings mean anything.

int display_text_input(char* out, int size);
// The text typed since the previous call, as UTF-8: what the keyboard's layout
// makes of the keys (Shift, dead keys and compose included), not the keys
// themselves; keys held with Ctrl type nothing. Written to out with a closing
// NUL, whole characters only, at most size - 1 bytes; what does not fit waits
// for the next call. Returns the bytes written without the NUL.

void display_copy_text(const char* utf8);
// Puts UTF-8 text on the system's clipboard (the headless backend records it;
// in the browser the page copies its own selection, and this does nothing).
// The caller keeps the memory; the text is copied during the call.

// Virtual-key codes of the keys the viewer reads. A backend reports a
// keypad key as its main-block twin.
inline constexpr int vk_shift = 0x10;  // either Shift key
inline constexpr int vk_escape = 0x1B;
inline constexpr int vk_space = 0x20;
inline constexpr int vk_page_up = 0x21;
inline constexpr int vk_page_down = 0x22;
inline constexpr int vk_end = 0x23;
inline constexpr int vk_home = 0x24;
inline constexpr int vk_up = 0x26;
inline constexpr int vk_down = 0x28;
inline constexpr int vk_f1 = 0x70;  // F1 .. F12 are 0x70 .. 0x7B
inline constexpr int vk_f10 = 0x79;
inline constexpr int vk_f11 = 0x7A;
inline constexpr int vk_f12 = 0x7B;
// The find line's editing keys, and the letters read with Ctrl (by the
// character the layout puts on the key, not by its place).
inline constexpr int vk_back = 0x08;     // Backspace
inline constexpr int vk_return = 0x0D;   // either Enter, not with Alt (Alt+Enter is the window's)
inline constexpr int vk_control = 0x11;  // either Ctrl key
inline constexpr int vk_c = 0x43;
inline constexpr int vk_f = 0x46;
// The digits 0 .. 9 are 0x30 .. 0x39. A keypad digit counts as the digit
// while Num Lock is on, and as its navigation twin (End, Down, Page Down ...)
// while it is off.
inline constexpr int vk_0 = 0x30;
inline constexpr int vk_9 = 0x39;
inline constexpr int vk_p = 0x50;  // the letter P
