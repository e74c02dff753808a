// picture.cpp -- the canvas and the bitmap writer; PNG previews through the
// project's one PNG writer (display/png.h)
#include "tools/artgen/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "display/png.h"

// Holds the colour arithmetic, the pixel operations of the canvas and the steps that turn it into
// file bytes. Painters change the canvas through picture_blend, picture_add and picture_fill;
// picture_pack then rounds it to 8-bit values, which bitmap_encode or png_encode wraps in a file
// format. Added light may push a channel above 1, and it stays there until picture_pack clamps it.
Colour colour_mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour colour_scale(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }

Colour colour_hex(unsigned rgb) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
}

// Ignoring pixels outside the picture lets painters loop over shapes that hang over its border.
void picture_blend(Picture& picture, int x, int y, Colour colour, float alpha) {
    if (x < 0 || y < 0 || x >= picture_width || y >= picture_height || alpha <= 0) return;
    alpha = std::min(alpha, 1.0f);
    Colour& p = picture.at(x, y);
    p = colour_mix(p, colour, alpha);
}

// The sum has no upper limit, so a later blend works on the full value: 1.4 half covered with
// black still leaves 0.7.
void picture_add(Picture& picture, int x, int y, Colour colour, float amount) {
    if (x < 0 || y < 0 || x >= picture_width || y >= picture_height || amount <= 0) return;
    Colour& p = picture.at(x, y);
    p = {p.r + colour.r * amount, p.g + colour.g * amount, p.b + colour.b * amount};
}

void picture_fill(Picture& picture, int x0, int y0, int x1, int y1, Colour colour) {
    for (int y = std::max(y0, 0); y <= std::min(y1, picture_height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, picture_width - 1); ++x) picture.at(x, y) = colour;
}

std::vector<unsigned> picture_pack(const Picture& picture) {
    // a 4 x 4 Bayer matrix, centred on 0, in steps of 1/16 of a level
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<unsigned> packed(picture.pixels.size());
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const Colour& c = picture.at(x, y);
            // The offset runs from -0.469 to 0.469, so a whole level is never changed. A value of
            // 100.25 becomes 101 in the four cells of 16 that hold 12 to 15, and 100 in the
            // others, which averages to 100.25.
            const float dither = (bayer[y & 3][x & 3] - 7.5f) / 16.0f;
            auto level = [dither](float v) {
                if (v <= 0) return 0u;
                const float scaled = v * 255.0f;
                // below one level the dither would turn black into dots
                const float shifted = scaled < 1.0f ? scaled : scaled + dither;
                return static_cast<unsigned>(std::clamp(std::lround(shifted), 0L, 255L));
            };
            // One offset serves all three channels, so equal channels stay equal and greys take no
            // tint.
            packed[y * picture_width + x] = level(c.r) << 16 | level(c.g) << 8 | level(c.b);
        }
    return packed;
}

namespace {

// Bytes are stored low first, as the bitmap format wants, whatever the machine's own order.
void put16(std::vector<unsigned char>& out, std::size_t at, unsigned v) {
    out[at] = v & 255;
    out[at + 1] = (v >> 8) & 255;
}

void put32(std::vector<unsigned char>& out, std::size_t at, unsigned v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<unsigned char> bitmap_encode(const std::vector<unsigned>& packed) {
    // The zero fill also sets the header fields not written below, among them the compression
    // field, where 0 means none.
    std::vector<unsigned char> out(bitmap_file_size, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, bitmap_file_size);
    put32(out, 10, bitmap_header_size);
    put32(out, 14, 40);
    put32(out, 18, picture_width);
    put32(out, 22, picture_height);  // positive: the bottom row comes first
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, picture_width * picture_height * 3);
    put32(out, 38, 2835);  // 72 dots per inch
    put32(out, 42, 2835);
    std::size_t at = bitmap_header_size;
    // Bitmap rows must fill a multiple of four bytes. 800 * 3 = 2400 does, so no padding is
    // written; another width could need it.
    for (int y = picture_height - 1; y >= 0; --y)
        for (int x = 0; x < picture_width; ++x) {
            const unsigned p = packed[y * picture_width + x];
            out[at++] = p & 255;
            out[at++] = (p >> 8) & 255;
            out[at++] = (p >> 16) & 255;
        }
    return out;
}

std::vector<unsigned char> png_encode(const std::vector<unsigned>& packed, int width, int height) {
    if (packed.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return {};
    // The cast below reads the values in place, which needs both types to have one size.
    static_assert(sizeof(unsigned) == sizeof(std::uint32_t));
    return display_png_encode(reinterpret_cast<const std::uint32_t*>(packed.data()), width, height);
}
