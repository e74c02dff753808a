// display_local.h -- what the display's own files share: the DisplayState
// record, the key table, the picture's place in the window and frame pacing
//
// A backend (sdl_window.cpp, headless.cpp, web_canvas.cpp) supplies display_open,
// display_update, display_close, display_show_system_cursor and
// display_clock_seconds; the setters, the mouse getters and the key state
// query live in display_state.cpp and read what the backend recorded here
// through display_key_event, display_button_event and display_wheel_event.
// Each display_update calls display_input_frame_start once, before it takes
// the frame's events (the browser's arrive after it, between two frames).
// Everything runs on the viewer's main thread.
#pragma once

#include <cstdint>
#include <string>

#include "display/convert.h"

// ---- the display's one record ----

struct KeySlot {
    bool down;     // held now
    bool pressed;  // went down since the last display_key_state of this key
};

struct DisplayStateRecord {
    // Configuration, from the setters.
    std::string prompt_text;     // the question, copied: the caller's text may not outlive the call
    uint8_t prompt_enabled = 0;  // the question is asked only when this is exactly 1
    uint8_t popup_window = 0;    // a borderless window instead of a captioned one
    int windowed = 1;            // nonzero: windowed; 0: full screen
    int wait_for_retrace = 1;    // nonzero: presents are paced to the display's refresh
    uint8_t close_allowed = 1;   // nonzero: a close request or ESC ends the program
    const uint32_t* icon_pixels = nullptr;  // 0xAARRGGBB, the caller's memory; null: none
    int icon_width = 0, icon_height = 0;
    // Settled by display_open.
    int width = 0, height = 0;           // the frame's size
    PixelConverter converter = nullptr;  // for the surface that receives the frame
    int open = 0;                        // 1 from a successful display_open to display_close
    std::string failure;                 // why display_open failed, for display_failure
    // Recorded while the window's events are handled.
    int mouse_x = 0, mouse_y = 0;           // FrameBuffer pixels
    int left_button = 0, right_button = 0;  // 1 while down
    // 1 when the button went down during the events of the frame being read:
    // a click released before the frame read it still counts as held once.
    int left_pressed = 0, right_pressed = 0;
    int press_x = 0, press_y = 0;  // where the left button last went down
    int wheel_steps = 0;           // notches not yet read by display_wheel_steps
    KeySlot keys[256] = {};        // by virtual-key code
    std::string typed_text;        // UTF-8 not yet read by display_text_input
};
// Who writes and who reads it: the setters (display_state.cpp) write the
// configuration, which the backends read when they open and present; the
// backend's display_open writes what it settled; the event functions
// (display_state.cpp, text_input.cpp), called by the backends, write the
// input, which the getters and the key state query of display_state.cpp and
// text_input.cpp read and clear.
extern DisplayStateRecord DisplayState;

// Back to the start state: windowed, captioned, no prompt, retrace on, close
// allowed, nothing open, nothing held.
void display_state_reset();

// Records why display_open fails (printf-style) and returns 0, so a backend
// can write `return display_fail("...")`.
int display_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The question asked when the caller gives none.
inline constexpr const char* display_default_prompt = "Fullscreen Mode ?";

// A key went down or up, by virtual-key code; other codes are ignored.
// A down that repeats a held key is not a new press.
void display_key_event(int vk, bool down);
// The wheel turned by steps notches (positive: towards the top).
void display_wheel_event(int steps);
// A mouse button went down or up (display_button_left or _right).
void display_button_event(int button, bool down);
inline constexpr int display_button_left = 0;
inline constexpr int display_button_right = 1;
// A new frame's events begin: presses the last frame read are let go, so a
// released button reads up again. Every backend calls it once per
// display_update, before it takes that frame's events.
void display_input_frame_start();
// Every key up, as when the window loses the keyboard; presses not yet
// queried stay visible.
void display_release_keys();
// Text typed, UTF-8, kept for display_text_input; bytes below 32 and DEL
// (control characters) and malformed sequences are dropped.
void display_text_event(const char* utf8);

// ---- the picture in the window ----

struct DisplayRect {
    int x, y, w, h;
};

// The largest rectangle of the frame's aspect that fits an outer area,
// centred: the picture of a full-screen display, with bars on two sides.
DisplayRect display_fit_rect(int outer_w, int outer_h, int frame_w, int frame_h);

// A window position (pixel x, y of the outer area) as the FrameBuffer pixel
// under it. A position outside the picture (in a bar, or outside the window)
// maps outside 0..frame_w-1, 0..frame_h-1, as far off as it lies, so it hits
// nothing on the frame.
void display_map_point(const DisplayRect& picture, int frame_w, int frame_h, int x, int y, int* frame_x,
                       int* frame_y);

// The largest whole-number scale at which a frame_w x frame_h picture fits a
// room of room_w x room_h pixels; 1 when even the frame itself does not fit.
int display_window_scale(int room_w, int room_h, int frame_w, int frame_h);

// Where a window of `extent` pixels starts in a room of `room` pixels along
// one axis: centred, or at the room's start when the window is the larger, so
// its top-left corner stays on the screen.
int display_window_offset(int room, int extent);

// 1 when the picture shows the frame at one whole-number scale on both axes,
// so sampling the nearest pixel keeps it sharp; 0 when it needs filtering.
int display_whole_scale(const DisplayRect& picture, int frame_w, int frame_h);

// ---- frame pacing ----
//
// With wait-for-retrace on, a present that the platform paces takes a whole
// refresh; where it does not (no vsync, or a vsync that does not wait, as under
// a virtual X server) display_update sleeps to the refresh itself, since every
// animation of the viewer counts frames.

struct FramePacer {
    double period;     // seconds per refresh
    bool self_pacing;  // display_update sleeps to the deadline
    bool watching;     // the platform claims to pace: check that it does
    double deadline;   // when the next frame is due (self pacing)
    bool started;
    int watched_frames;  // frames since watch_start
    double watch_start;
};

// refresh_hz <= 0 counts as 60. With vsync off nothing is ever paced.
void pacer_start(FramePacer& pacer, double refresh_hz, bool vsync_requested, bool vsync_granted, double now);
// After a present at time now: the time until which to sleep (now or earlier
// means at once).
double pacer_after_present(FramePacer& pacer, double now);
