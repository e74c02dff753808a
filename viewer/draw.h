// draw.h -- the translucent blend, the status bar and the mouse cursor
//
// blend_triangle, blend_rect, draw_status_bar and draw_cursor are declared in
// viewer/viewer.h; this header adds what the frame loop and tests need around
// them. Everything clips itself to the FrameBuffer; main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "viewer/viewer.h"

// The colour of every highlight: alpha 110 out of 256 over a blue 0x1E3CF0.
inline constexpr uint32_t highlight_colour = 0x6E1E3CF0;

// The status bar: a white border round a very dark blue interior.
inline constexpr uint32_t status_bar_border = 0xFFFFFF;
inline constexpr uint32_t status_bar_interior = 0x001122;

// The find: every match in view under the highlight's blue, the one the
// status counts under a stronger coat of it; the find line's text in white,
// its prompt in the ticker's grey, a count in its green, "not found" and a
// refusal in its red.
inline constexpr uint32_t find_match_colour = highlight_colour;
inline constexpr uint32_t find_current_colour = 0xC01E3CF0;
inline constexpr uint32_t find_text_colour = 0xFFFFFF;
inline constexpr uint32_t find_prompt_colour = 0xBBBBBB;
inline constexpr uint32_t find_found_colour = 0x55FF55;
inline constexpr uint32_t find_missing_colour = 0xFF5555;

// The cursor's size and entry count are viewer/viewer.h's, beside cursor_pixels.

// One pixel blended: each channel (source * a + destination * (256 - a)) / 256,
// remainder dropped, with a the top byte of the 0xAARRGGBB colour. The
// destination's top byte is ignored and the result's is 0.
inline uint32_t blend_pixel(uint32_t destination, uint32_t colour) {
    const uint32_t a = colour >> 24;
    const uint32_t rb = ((colour & 0x00FF00FFu) * a + (destination & 0x00FF00FFu) * (256 - a)) & 0xFF00FF00u;
    const uint32_t g = ((colour & 0x0000FF00u) * a + (destination & 0x0000FF00u) * (256 - a)) & 0x00FF0000u;
    return (rb | g) >> 8;
}

// Blends the rectangle (both corners included) cut to the text window: the
// highlight over a find's match.
void blend_text_cells(int left, int top, int right, int bottom, uint32_t colour);

// The find line over the status bar (after the ticker, which it covers):
// "Find: ", the text (code page 437 bytes) and a cursor, and the status at the
// bar's right end in status_colour.
void draw_find_line(std::string_view text, std::string_view status, uint32_t status_colour);

// The colour of a cursor shape code: 1 white, 2 near black, 3 grey; 0 and
// anything else transparent (0).
uint32_t cursor_colour(int code);

// Fills cursor_pixels from the "cursor" resource (14 rows of 14 codes): 197
// entries, the last of which lies past the shape and stays 0. Codes the
// program does not carry read as 0, so a missing shape draws no cursor.
void decode_cursor_shape();

// The drawing keeps no state of its own; this clears cursor_pixels, the one
// record it fills, for tests.
void draw_reset();
