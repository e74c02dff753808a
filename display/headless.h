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

// A script called at the start of every display_update with the number of the
// frame being presented (0 for the first), before the frame is taken. It sets
// the input that the next frame reads.
void headless_set_script(std::function<void(long frame)> script);

// Input, as window events would deliver it.
void headless_key_down(int vk);  // down; pressed since the last query
void headless_key_up(int vk);
void headless_mouse_move(int x, int y);
void headless_left_button(int down);
void headless_right_button(int down);

// The virtual clock and the frames.
double headless_clock();               // seconds since reset
void headless_set_clock_step(double seconds);  // per display_update; default 1/60
long headless_frame_count();           // frames presented since reset
const uint32_t* headless_last_frame(); // the last presented frame (width x height), or null
int headless_width();
int headless_height();
int headless_was_fullscreen();         // what the prompt's answer chose at open
int headless_is_open();
int headless_system_cursor_shown();
// Writes 0x00RRGGBB pixels as an RGB PNG; 1 written, 0 failed.
int headless_write_png(const std::string& path, const uint32_t* pixels, int width, int height);
