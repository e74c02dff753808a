// shot_script.h -- scripted runs of the real frame loop on the headless display
//
// A script says what the reader does in which frame and which frames to keep.
// It is plain text; statements are separated by newlines or ";", "#" starts a
// comment that runs to the end of the line:
//
//   frame N:          the following statements act in frame N (0 = the first)
//   mouse X Y         the mouse moves to (X, Y), FrameBuffer pixels
//   left down|up      the left button
//   right down|up     the right button
//   click             the left button goes down and up again before frame N
//                     reads it (a click or tap shorter than a frame)
//   key NAME down|up  a key; NAME is ESC, F1 .. F11, UP, DOWN, HOME, END,
//                     PGUP, PGDN, SPACE, SHIFT, 0 .. 9, P, ENTER, BACKSPACE,
//                     CTRL, or C or F (as with Ctrl held)
//   tap NAME          the key goes down and up again before frame N reads it
//   type TEXT         TEXT (UTF-8, the rest of the statement without its outer
//                     spaces) is typed, as the window's text input gives it
//   drag N            a finger moves the text N pixels (positive: up, further
//                     into the page)
//   fling N           a finger lets go, the text glides on N pixels
//   motion reduced|full  the reader's wish for motion (reduced: no dots, no glides)
//   ticker pause      the ticker stands, or moves on again (the page's control)
//   shot FILE         frame N, as presented, is kept (written as PNG by the tool)
//   end               the run stops after frame N
//
// Input given for frame N is what frame N reads; what frame N does with it
// shows in frame N + 1 (keys act after the frame is drawn). The run starts on a
// freshly reset viewer and display, answers the start-up question No, and
// ends at "end", when the viewer leaves by itself (ESC, the quit mark), or
// after the last frame the script names. The headless clock advances 1/60 s
// per frame, so frame 60 is the first of the splash and a run is the same
// every time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ShotStatement {
    enum Kind {
        mouse,
        left,
        right,
        click,
        key_down,
        key_up,
        tap,
        drag,
        fling,
        motion,
        ticker_pause,
        type,
        shot,
        end
    };
    Kind kind = end;
    long frame = 0;
    int a = 0, b = 0;  // mouse x, y; button down (1) or up (0); the key's code; pixels; reduced (1)
    std::string path;  // shot
    std::string text;  // type
};

struct ShotScript {
    std::vector<ShotStatement> statements;  // in script order
    long last_frame() const;                // the highest frame named, -1 when none
};

// Parses a script; false with a message naming the statement when it is not
// understood.
bool shot_parse(std::string_view text, ShotScript* script, std::string* error);

// The key name's virtual-key code, or 0 when the name is unknown.
int shot_key_code(std::string_view name);

// How a run ended: the last frame drawn (-1 when none), and whether the viewer
// left by itself (ESC, the quit mark) before the script's end.
struct ShotRunEnd {
    long last_frame = -1;
    bool viewer_left = false;
};

// Runs the viewer through the script: start-up, one frame after another, shutdown.
// on_shot is called with the frame number, its pixels (800 x 600) and the
// shot's file name for every "shot". Returns the viewer's exit code (0, or
// -1 when the display could not be opened). max_frames > 0 caps the run.
// end, when given, receives how the run ended.
int shot_run(const ShotScript& script, long max_frames,
             const std::function<void(long frame, const uint32_t* pixels, const std::string& path)>& on_shot,
             ShotRunEnd* end = nullptr);
