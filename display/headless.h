// headless.h -- the controls of the headless display backend
//
// The headless backend implements display.h without a screen: input comes
// from a script, the clock is virtual and advances 1/60 s per display_update,
// and every presented frame can be inspected or written as PNG. Tests and
// tools (quorvane-shot) link display_headless instead of display_sdl; then
// everything the frame loop does is deterministic.
//
// Input set here is seen by the display the way window events would be: it
// takes effect at the next display_update's event handling (or at once for a
// script called from display_update).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Back to the start state: closed, setters at their defaults, clock 0,
// no keys down, mouse (0, 0), no buttons, no script, no frames presented.
void headless_reset();

// The answer of the start-up question: 1 Yes (full screen), 0 No (window).
// Default 0.
void headless_set_prompt_answer(int yes);

// Makes display_open fail (return 0), as without any display. Default off.
void headless_refuse_open(int refuse);

// The screen's pixel format (bits per pixel in whole bytes, channel masks as
// little-endian words); display_open picks its converter from it and fails for
// a format it cannot convert. Default 32 bits 0xFF0000 / 0xFF00 / 0xFF.
void headless_set_screen_format(int bit_count, unsigned red_mask, unsigned green_mask, unsigned blue_mask);
// The screen a full-screen display covers, in pixels; the frame is scaled into
// it with its aspect kept. Default (0, 0): the frame's own size.
void headless_set_screen_size(int width, int height);

// A script called at the start of every display_update with the number of the
// frame being presented (0 for the first), before the frame is taken. It sets
// the input that the next frame reads.
void headless_set_script(std::function<void(long frame)> script);

// Called for every presented frame, in order, with its number (0 for the
// first) and the caller's pixels (valid during the call only).
void headless_set_frame_callback(
    std::function<void(long frame, const uint32_t* pixels, int width, int height)> callback);

// Input, as window events would deliver it. As in the real window, ESC (and
// headless_close_request) end the process with exit code 0 unless
// display_allow_close(0) was called, as the viewer does: a test that presses
// ESC without it ends silently.
void headless_key_down(int vk);  // down; pressed since the last query
void headless_key_up(int vk);
// In window pixels: FrameBuffer pixels for a window and for a full screen of
// the default size; on a larger screen they are mapped as the real window's.
void headless_mouse_move(int x, int y);
// A button down and up again before the same display_update (a click or tap
// shorter than a frame) reads as down for that one frame, as a key tapped
// between two frames reads "pressed since".
void headless_left_button(int down);
void headless_right_button(int down);
// The mouse wheel turned by steps notches (positive: towards the top).
void headless_wheel(int steps);
// The window's close button (or Alt+F4): ends the process with exit code 0
// when closing is allowed, else nothing.
void headless_close_request();
// Text typed, UTF-8, as the window's text input would deliver it (no key
// goes down for it: tap the key too where a test needs both).
void headless_type_text(const char* utf8);
// What the viewer last put on the clipboard ("" when nothing).
const std::string& headless_clipboard();

// The virtual clock and the frames.
double headless_clock();                       // seconds since reset
void headless_set_clock_step(double seconds);  // per display_update; default 1/60
long headless_frame_count();                   // frames presented since reset
const uint32_t* headless_last_frame();         // the last presented frame (width x height), or null
int headless_width();
int headless_height();
int headless_was_fullscreen();  // what the prompt's answer chose at open
int headless_is_open();
int headless_system_cursor_shown();
// The question shown at the last display_open, or "" when none was shown.
const std::string& headless_prompt_asked();
// The last frame as converted for the screen's format: rows of pitch bytes.
const uint8_t* headless_surface();
int headless_surface_pitch();
// Writes 0x00RRGGBB pixels as an RGB PNG; 1 written, 0 failed.
int headless_write_png(const std::string& path, const uint32_t* pixels, int width, int height);
