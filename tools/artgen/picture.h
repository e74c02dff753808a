// picture.h -- the art generator's canvas and the files it writes
//
// A Picture is 800 x 600 pixels of floating-point red, green and blue in
// 0..1, top row first. Everything the generator paints is composed on it and
// turned into 8-bit colour once, at the end, so that soft edges and
// gradients keep their precision until then.
#pragma once

#include <string>
#include <vector>

constexpr int picture_width = 800;
constexpr int picture_height = 600;
constexpr int bitmap_header_size = 54;
constexpr int bitmap_file_size = bitmap_header_size + picture_width * picture_height * 3;  // 1,440,054

struct Colour {
    float r, g, b;
};

Colour colour_mix(Colour a, Colour b, float t);  // a at t = 0, b at t = 1
Colour colour_scale(Colour a, float k);
Colour colour_hex(unsigned rgb);  // 0xRRGGBB

struct Picture {
    std::vector<Colour> pixels = std::vector<Colour>(picture_width * picture_height, Colour{0, 0, 0});
    Colour& at(int x, int y) { return pixels[y * picture_width + x]; }
    const Colour& at(int x, int y) const { return pixels[y * picture_width + x]; }
};

// Lays colour over pixel (x, y) with opacity alpha (0..1); outside the
// picture nothing happens.
void picture_blend(Picture& picture, int x, int y, Colour colour, float alpha);
// Adds light to pixel (x, y) (glows and highlights).
void picture_add(Picture& picture, int x, int y, Colour colour, float amount);
// Fills the rectangle x0..x1, y0..y1 (inclusive) with one colour.
void picture_fill(Picture& picture, int x0, int y0, int x1, int y1, Colour colour);

// The picture as 0x00RRGGBB values, top row first. Channels are rounded with
// a fixed ordered dither of less than one step, so gradients show no bands
// and pure black stays pure black.
std::vector<unsigned> picture_pack(const Picture& picture);

// The 24-bit Windows bitmap of packed pixels: the 54-byte header, then the
// rows bottom first, each pixel blue, green, red.
std::vector<unsigned char> bitmap_encode(const std::vector<unsigned>& packed);
// A PNG of packed pixels (previews), by display_png_encode; empty when the
// size does not match.
std::vector<unsigned char> png_encode(const std::vector<unsigned>& packed, int width, int height);
