// lettering.h -- the generator's two faces: a vector face for the large
// titles and the bitmap font of the pages for small print
//
// The vector face is built from strokes (bars, rounded rings, diagonals)
// measured as signed distances, so edges are anti-aliased exactly and the
// same field gives outlines, shadows, glows and bevels. It has the capitals
// A-Z, the digits and the space, so the titles can name any issue and month.
#pragma once

#include <string>
#include <vector>

#include "tools/artgen/picture.h"
#include "tools/fontbuild/glyph_art.h"

// The signed distance, in pixels, from every pixel of a box to a line of the
// vector face (negative inside the strokes). The capitals' ink is `height`
// pixels tall; `stroke` is the stroke width and `spacing` the gap between
// letters, both relative to the height of the strokes' centre lines.
struct TextField {
    int x0 = 0, y0 = 0, width = 0, height = 0;  // the box in picture pixels
    std::vector<float> distance;                // width x height, row-major
    float top = 0, bottom = 0;                  // the capitals' top and baseline in pixels
    float at(int x, int y) const;               // picture coordinates; far outside gives a large value
    float gradient_x(int x, int y) const;       // the field's slope, for bevel light
    float gradient_y(int x, int y) const;
};

// The width in pixels of a line of the vector face.
float vector_text_width(const std::string& text, float height, float stroke, float spacing);
// The field of a line of the vector face with its left edge at x and the top
// of its capitals at y; margin pixels of field are kept around the ink.
TextField vector_text_field(const std::string& text, float x, float y, float height, float stroke,
                            float spacing, int margin);

// Small print in the pages' bitmap font: one pixel per font pixel, `advance`
// pixels per character (9 is the pages' own spacing, 8 packs the letters a
// little closer). ink(x, y, row) is called for every ink pixel with the
// glyph row it comes from (0..11).
template <typename Ink>
void bitmap_text(const GlyphArt& art, const std::string& text, int x, int y, int advance, Ink ink) {
    for (unsigned char code : text) {
        const auto& cell = glyph_art_cell(art, code);
        for (int row = 0; row < glyph_height; ++row)
            for (int column = 0; column < glyph_width; ++column)
                if (cell[row][column]) ink(x + column, y + row, row);
        x += advance;
    }
}
