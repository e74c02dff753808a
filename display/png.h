// png.h -- PNG files of 32-bit pixels, on zlib
//
// The one PNG writer of the project: the headless display writes its frames
// with it, tools/artgen its previews and tools/icongen the program's icons.
// Pixels are 0x00RRGGBB (RGB, the top byte ignored) or 0xAARRGGBB (RGBA, the
// top byte the opacity, 255 opaque), rows of exactly width pixels, top row
// first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PngChannels { rgb, rgba };

// The whole PNG file; empty when the size is out of range (0, or above 2^24
// a side) or pixels is null.
std::vector<uint8_t> display_png_encode(const uint32_t* pixels, int width, int height,
                                        PngChannels channels = PngChannels::rgb);

// Writes bytes to path through a temporary file beside it, renamed into place
// once complete: a failed write leaves no truncated file and keeps what was
// there before. true when written.
bool display_png_write_file(const std::string& path, const std::vector<uint8_t>& bytes);
