// text.h -- the font, its ink test and the page text colours
//
// The font is a 9 x 12 cell font kept as an 8-bit palette image: an atlas of
// 12 rows of 2,048 palette indices, glyph g in columns 9g .. 9g + 8. A font
// pixel is ink when its palette entry is not black; the palette's colours are
// never shown. Page text takes its colour from the screen row it lies in
// (RowColourTable), which gives the text window its fades at top and bottom.
//
// Filled once at start-up (init_palette_and_font, build_row_ramp), read-only
// afterwards; main thread only. The drawing operations themselves are declared
// in viewer/viewer.h.
#pragma once

#include <cstdint>

inline constexpr int font_rows = 12;           // glyph height, also the line pitch
inline constexpr int font_glyph_width = 9;     // glyph width, also the page text advance
inline constexpr int font_atlas_width = 2048;  // atlas columns per row
inline constexpr int font_glyph_count = 224;   // codes 32..255
inline constexpr int font_resource_size = 768 + font_rows * font_atlas_width;  // 25,344

// FontPalette[i] = red * 65536 + green * 256 + blue of palette entry i.
extern uint32_t FontPalette[256];
// Row r, column k of the atlas at FontAtlas[r * 2048 + k]: a palette index.
extern uint32_t FontAtlas[font_rows * font_atlas_width];
// The colour of page text on screen row r (0..600).
extern uint32_t RowColourTable[601];

// Ink masks, derived from FontAtlas and FontPalette by init_palette_and_font
// (or text_build_ink_masks): bit k of GlyphInkMask[g][i] is set when column k
// of row i of glyph g is ink. The painters test 9 bits at once with them.
extern uint16_t GlyphInkMask[font_glyph_count][font_rows];

// The glyph index of a character code: code - 32, and 0 (blank) below 32.
inline int font_glyph_index(unsigned char code) { return code < 32 ? 0 : code - 32; }

// The 9-bit ink mask of glyph row `row` (0..11) starting at any atlas column:
// the precomputed mask for a glyph's own column, otherwise built from the
// atlas; columns outside the atlas count as paper.
inline uint16_t font_ink_row(int atlas_column, int row);

// The same for any column and row, from the atlas itself.
uint16_t font_ink_row_from_atlas(int atlas_column, int row);

inline uint16_t font_ink_row(int atlas_column, int row) {
    const unsigned glyph = unsigned(atlas_column) / font_glyph_width;
    if (atlas_column >= 0 && glyph * font_glyph_width == unsigned(atlas_column) && glyph < font_glyph_count &&
        unsigned(row) < font_rows)
        return GlyphInkMask[glyph][row];
    return font_ink_row_from_atlas(atlas_column, row);
}

// Rebuilds GlyphInkMask after FontAtlas or FontPalette were changed directly.
void text_build_ink_masks();

// Draws `length` characters of `text` (zeros included, as the blank glyph)
// at (x, y), 9 pixels apart; what draw_text does for a string with a length.
void draw_text_span(int x, int y, const char* text, long length);

// Paints page text four lanes at a time even where the processor has wider
// vectors, so that tests check both ways of painting on any machine.
void text_force_narrow_lanes(bool force);

// Tables back to their start (all zero), for tests.
void text_reset();
