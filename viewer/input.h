// input.h -- what the input keeps between frames: a finger's motion not yet
// served, and the paging of reduced motion
#pragma once

// With reduced motion a page key held after its jump pages on this often.
inline constexpr int jump_repeat_frames = 30;

// What a finger asked for since the last frame (viewer_drag_text,
// viewer_fling_text), served by handle_keys in the next frame.
struct FingerRecord {
    int drag_pixels;        // still to move the text by, on the pixel
    int fling_pixels;       // still to add to the travel
    int frames_since_jump;  // frames since a reduced-motion travel jumped
};
extern FingerRecord Finger;  // defined in state.cpp, reset by viewer_reset
inline constexpr FingerRecord finger_start = {0, 0, jump_repeat_frames};

// Forgets a drag or fling asked for while the text cannot move (the splash).
inline void input_drop_finger() { Finger.drag_pixels = Finger.fling_pixels = 0; }
