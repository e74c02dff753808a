// text.cpp -- the font, the page text colours and the page text painter
#include "viewer/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/content.h"
#include "viewer/viewer.h"

uint32_t FontPalette[256];
uint32_t FontAtlas[font_rows * font_atlas_width];
uint32_t RowColourTable[601];
uint16_t GlyphInkMask[font_glyph_count][font_rows];

namespace {

// Glyphs whose top row lies this close below the window top are painted only
// over black: the background's artwork hangs into the top rows of the text
// window, and text scrolled up there passes behind it.
constexpr int near_top_rows = 30;

// The rows of the ramp over which the text fades in below the window top and
// out above the window bottom; it fades out twice as fast.
constexpr int fade_in_rows = 50;
constexpr int fade_out_rows = 25;

bool is_ink(uint32_t palette_index) { return palette_index < 256 && FontPalette[palette_index] != 0; }

uint16_t ink_row_from_atlas(int atlas_column, int row) {
    uint16_t mask = 0;
    for (int k = 0; k < font_glyph_width; ++k) {
        const int column = atlas_column + k;
        if (column >= 0 && column < font_atlas_width && is_ink(FontAtlas[row * font_atlas_width + column]))
            mask |= uint16_t(1u << k);
    }
    return mask;
}

// Nearest integer to factor * a, taking the product exactly rather than as
// the double it rounds to: a product that lands on a half as a double may lie
// a hair above or below it, and that hair decides (50 * 0.93 gives 47, 50 *
// 0.97 gives 48).
int ramp_channel(int a, double factor) {
    const double value = a * factor;
    const double error = std::fma(double(a), factor, -value);
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double rounded = whole;
    if (fraction > 0.5 || (fraction == 0.5 && (error > 0 || (error == 0 && std::fmod(whole, 2.0) != 0))))
        rounded = whole + 1;
    return int(std::clamp(rounded, 0.0, 255.0));
}

uint32_t ramp_colour(int a) {
    return uint32_t(ramp_channel(a, 0.93)) << 16 | uint32_t(ramp_channel(a, 0.97)) << 8 |
           uint32_t(std::clamp(a, 0, 255));
}

// The text window cut to the frame, so that no painter can leave the buffer
// whatever the window holds.
struct Clip {
    int left, right, top, bottom;
};

Clip text_clip() {
    return {std::max(TextWindow.left, 0), std::min(TextWindow.right, frame_width - 1),
            std::max(TextWindow.top, 0), std::min(TextWindow.bottom, frame_height - 1)};
}

// One glyph with the clip already decided; the column mask holds the glyph
// columns that lie inside the clip.
void paint_glyph(int x, int y, int atlas_column, const Clip& clip) {
    if (y > clip.bottom || y < clip.top - (font_rows - 1)) return;
    if (x > clip.right || x < clip.left - (font_glyph_width - 1)) return;
    const int first_row = std::max(0, clip.top - y);
    const int last_row = std::min(font_rows - 1, clip.bottom - y);
    const int first_column = std::max(0, clip.left - x);
    const int last_column = std::min(font_glyph_width - 1, clip.right - x);
    if (first_row > last_row || first_column > last_column) return;
    const unsigned column_mask = ((2u << last_column) - 1) & ~((1u << first_column) - 1);

    const uint16_t* rows = nullptr;
    uint16_t built[font_rows];
    if (atlas_column >= 0 && atlas_column % font_glyph_width == 0 && atlas_column / font_glyph_width < font_glyph_count) {
        rows = GlyphInkMask[atlas_column / font_glyph_width];
    } else {
        for (int i = first_row; i <= last_row; ++i) built[i] = ink_row_from_atlas(atlas_column, i);
        rows = built;
    }

    const bool near_top = y < TextWindow.top + near_top_rows;
    for (int i = first_row; i <= last_row; ++i) {
        unsigned ink = rows[i] & column_mask;
        if (ink == 0) continue;
        const int yy = y + i;
        const uint32_t colour = RowColourTable[yy];
        uint32_t* out = FrameBuffer + yy * frame_width + x;
        if (near_top) {
            for (; ink != 0; ink &= ink - 1) {
                uint32_t& pixel = out[__builtin_ctz(ink)];
                if (pixel == 0) pixel = colour;
            }
        } else {
            for (; ink != 0; ink &= ink - 1) out[__builtin_ctz(ink)] = colour;
        }
    }
}

void paint_text(int x, int y, const unsigned char* text, long length, const Clip& clip) {
    if (y > clip.bottom || y + font_rows - 1 < clip.top) return;
    for (long i = 0; i < length; ++i, x += font_glyph_width) {
        // Characters only move further right: once one starts past the window
        // nothing after it can show.
        if (x > clip.right) return;
        if (x + font_glyph_width - 1 < clip.left) continue;
        paint_glyph(x, y, font_glyph_width * font_glyph_index(text[i]), clip);
    }
}

}  // namespace

uint16_t font_ink_row(int atlas_column, int row) {
    if (row < 0 || row >= font_rows) return 0;
    if (atlas_column >= 0 && atlas_column % font_glyph_width == 0 && atlas_column / font_glyph_width < font_glyph_count)
        return GlyphInkMask[atlas_column / font_glyph_width][row];
    return ink_row_from_atlas(atlas_column, row);
}

void text_build_ink_masks() {
    for (int g = 0; g < font_glyph_count; ++g)
        for (int i = 0; i < font_rows; ++i) GlyphInkMask[g][i] = ink_row_from_atlas(g * font_glyph_width, i);
}

void init_palette_and_font() {
    // A font that has not been built in leaves every pixel paper: blank text.
    std::memset(FontPalette, 0, sizeof FontPalette);
    std::memset(FontAtlas, 0, sizeof FontAtlas);
    const ContentResource* font = content_find("font");
    if (font != nullptr && font->size >= std::size_t(font_resource_size)) {
        const unsigned char* bytes = font->data;
        for (int i = 0; i < 256; ++i)
            FontPalette[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
        for (int k = 0; k < font_rows * font_atlas_width; ++k) FontAtlas[k] = bytes[768 + k];
    }
    text_build_ink_masks();
}

void build_row_ramp() {
    const int top = TextWindow.top;
    const int bottom = TextWindow.bottom;
    int brightness = 0;
    for (int r = 0; r <= 600; ++r) {
        if (top < r && r < top + fade_in_rows) brightness += 5;
        if (bottom - fade_out_rows < r && r < bottom) brightness -= 10;
        RowColourTable[r] = ramp_colour(brightness);
    }
}

void draw_glyph(int x, int y, int atlas_column) { paint_glyph(x, y, atlas_column, text_clip()); }

void draw_text(int x, int y, const char* text) {
    if (text == nullptr) return;
    draw_text_span(x, y, text, long(std::strlen(text)));
}

void draw_text_span(int x, int y, const char* text, long length) {
    if (text == nullptr) return;
    paint_text(x, y, reinterpret_cast<const unsigned char*>(text), length, text_clip());
}

void draw_page() {
    const Clip clip = text_clip();
    const int first_y = TextWindow.top + ScrollState.pixel_offset - font_rows;
    for (int slot = 0; slot < 36; ++slot) {
        const long line = long(ScrollState.top_line) + slot;
        if (line < 0 || line >= ScrollState.page_length || line >= page_line_count) continue;
        const std::string& text = current_page[line];
        paint_text(TextWindow.left, first_y + font_rows * slot, reinterpret_cast<const unsigned char*>(text.data()),
                   long(text.size()), clip);
    }
}

void text_reset() {
    std::memset(FontPalette, 0, sizeof FontPalette);
    std::memset(FontAtlas, 0, sizeof FontAtlas);
    std::memset(RowColourTable, 0, sizeof RowColourTable);
    std::memset(GlyphInkMask, 0, sizeof GlyphInkMask);
}
