// glyph_art.h -- reads the font's glyph art and builds the "font" resource
//
// The glyph art is UTF-8 text: for each code from 32 to 255 in order, a
// header line "<code> <character> <name>" and then 12 rows of 9 pixels,
// '#' ink and '.' paper, top row first. The header's character is the one
// the code shows in code page 437 ('-' stands for the blank codes 32 and
// 255), so that art cannot sit under the wrong name unnoticed. Blank lines
// between glyphs and lines that start with ';' are ignored. Used by
// fontbuild (the resource) and by artgen (the pictures' lettering).
#pragma once

#include <string>
#include <vector>

#include "tools/common/tool_error.h"

constexpr int glyph_first_code = 32;
constexpr int glyph_last_code = 255;
constexpr int glyph_count = glyph_last_code - glyph_first_code + 1;  // 224
constexpr int glyph_width = 9;
constexpr int glyph_height = 12;

// The font's pixels: ink[g][row][column] is 1 for ink, 0 for paper, where
// g = code - 32.
struct GlyphArt {
    unsigned char ink[glyph_count][glyph_height][glyph_width];
};

// The parser goes on after a fault at the next glyph header, so that one run
// lists every fault of a file; it stops listing after this many.
constexpr int glyph_art_fault_limit = 20;

// Parses glyph art text. On success fills art and returns true; otherwise
// returns false with every fault found, in the order of the file (columns
// count characters).
bool glyph_art_parse(const std::string& text, GlyphArt& art, std::vector<ToolFault>& faults);

// Reads and parses a glyph art file. On failure returns false with one error
// line per fault, "<path>:<line>:<column>: error: ..." (or "<path>: error:
// ..." when the file cannot be read).
bool glyph_art_load(const std::string& path, GlyphArt& art, std::vector<std::string>& errors);

// The glyph of a character code; codes below 32 give the blank glyph of 32.
inline const unsigned char (&glyph_art_cell(const GlyphArt& art, int code))[glyph_height][glyph_width] {
    return art.ink[code < glyph_first_code ? 0 : code - glyph_first_code];
}

// The 25,344-byte font resource: a 256-entry RGB palette (entry 0 black,
// entry 255 white, a grey ramp between) and then the 12 rows of the glyph
// atlas, 2,048 palette indices each, glyph g in columns 9g..9g+8; ink is
// index 255, paper and the unused columns 2,016..2,047 index 0.
constexpr int font_atlas_width = 2048;
constexpr int font_resource_size = 768 + glyph_height * font_atlas_width;
std::vector<unsigned char> font_resource_build(const GlyphArt& art);
