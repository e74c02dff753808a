// pictures.h -- the two full-screen pictures and the splash that condenses
// out of dots and thins out again
//
// Both pictures are 800 x 600 24-bit Windows bitmaps built into the program
// ("background", "splash"), decoded once at start-up into 0x00RRGGBB pixels.
// Their storage is static: start-up has nothing to allocate. A picture that
// the program does not carry decodes to black. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int picture_width = 800;
inline constexpr int picture_height = 600;
inline constexpr int picture_pixel_count = picture_width * picture_height;
inline constexpr int picture_data_offset = 54;  // the pixels follow the bitmap's headers

// The splash clock's first two windows, in seconds since start_time: black
// until splash_start_seconds, the splash condensing on black until
// interface_under_splash_seconds, then the interface under the splash while
// it stays whole and thins out (pictures.cpp keeps the later windows). The
// frame loop draws by the same two.
inline constexpr double splash_start_seconds = 1.0;
inline constexpr double interface_under_splash_seconds = 12.0;

// The background, rows from top to bottom, each row stored from right to
// left: element r * 800 + j is the pixel at row r, column 799 - j.
// draw_background shows each row turned back round. Only the decoder writes
// it: it also keeps an upright copy for draw_background(0, 0).
extern uint32_t BackgroundPicture[picture_pixel_count];

// The splash upright, in the FrameBuffer's layout: element r * 800 + k is
// the pixel at row r, column k.
extern uint32_t SplashPicture[picture_pixel_count];

// The splash copy takes every dissolve_step-th pixel: 100 at start, down by
// one per frame to 1 while the splash condenses, up by one per frame to 150
// while it thins out.
extern int dissolve_step;

// decode_background and decode_splash on the bytes of a bitmap file rather
// than the picture built in; a file too short for all its pixels leaves the
// missing ones black.
void decode_background_from(const unsigned char* file, std::size_t size);
void decode_splash_from(const unsigned char* file, std::size_t size);

// Pictures black and dissolve_step back to 100, for tests.
void pictures_reset();
