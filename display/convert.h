// convert.h -- the pixel converters: one FrameBuffer row into one surface row
//
// A source pixel is a 32-bit word 0x00RRGGBB (bytes B, G, R, X in memory).
// A converter writes `count` destination pixels in the surface's format,
// low byte first, one for every source pixel, and touches nothing outside
// the count x 4 source bytes and the count x (bytes per pixel) destination
// bytes. Fewer bits always truncate: a 5-bit channel keeps the top five bits
// of the 8-bit value, a 6-bit channel the top six. Neither pointer needs any
// alignment. Only convert_xrgb32 keeps the source's top byte.
#pragma once

#include <cstdint>

using PixelConverter = void (*)(const uint32_t* source, uint8_t* destination, int count);

// 32 bits: 0x00RRGGBB unchanged, and 0x00BBGGRR.
void convert_xrgb32(const uint32_t* source, uint8_t* destination, int count);
void convert_xbgr32(const uint32_t* source, uint8_t* destination, int count);
// 24 bits: the bytes B, G, R (rgb24) or R, G, B (bgr24).
void convert_rgb24(const uint32_t* source, uint8_t* destination, int count);
void convert_bgr24(const uint32_t* source, uint8_t* destination, int count);
// 16 bits, 5-6-5: red in the top bits (rgb565) or blue in the top bits (bgr565).
void convert_rgb565(const uint32_t* source, uint8_t* destination, int count);
void convert_bgr565(const uint32_t* source, uint8_t* destination, int count);
// 16 bits, 5-5-5 with the top bit 0.
void convert_rgb555(const uint32_t* source, uint8_t* destination, int count);
void convert_bgr555(const uint32_t* source, uint8_t* destination, int count);

// For tests and benchmarks: limits the block paths to SSE2 (level 0), SSSE3
// (1) or AVX2 (2, the default: the best the processor has). Returns the level
// now in use, which the processor may hold lower; -1 without any block path.
int convert_limit_block_paths(int level);

// The converter for a surface of `bit_count` bits per pixel (whole bytes: a
// 5-5-5 surface counts 16) whose channel masks are exactly the given ones,
// read as little-endian words. Null for every other format: palettes, 15 as a
// bit count, alpha-only or unusual masks.
PixelConverter select_converter(int bit_count, unsigned red_mask, unsigned green_mask, unsigned blue_mask);
