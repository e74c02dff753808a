// ticker.h -- the colour-tagged news line that scrolls through the status bar
#pragma once

#include <cstdint>

// The text is white until a tag says otherwise.
inline constexpr uint32_t ticker_start_colour = 0xFFFFFF;

struct TickerStateRecord {
    int x;                    // screen x of the first visible character
    int index;                // 1-based position in ticker_text of that character; 0 = none
    uint32_t colour;          // colour of the next character drawn; tags change it
    uint32_t pending_colour;  // colour in force at the start of the visible text
    bool paused;              // the line stands where it is, drawn every frame
};
extern TickerStateRecord TickerState;

// Back to the start: x 0, index 0, both colours white, moving.
void ticker_reset();

// ticker_text from the "ticker" resource: 101 spaces, so the first message
// enters from the right, then its nine "\n"-terminated messages one after
// the other. viewer_start calls it.
void ticker_build_text();
