// text.cpp -- the font, the page text colours and the page text painter
#include "viewer/text.h"

#include <algorithm>
#include <array>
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

// ---- the painters ----
//
// A glyph row is a 9-bit ink mask (bit k for column k). The painters turn
// eight bits at a time into lanes selected from a table and put the fill
// colour wherever a lane is selected, reading the pixels back only to keep
// those without ink (and, near the top, those that are not black). The
// vector extension compiles to plain SSE2 or NEON: two groups of four lanes
// and the ninth pixel alone. Characters wholly inside the window are painted
// row by row across the line, in memory order.
typedef uint32_t Lanes __attribute__((vector_size(16)));

struct InkLanes {
    uint32_t lane[8];  // all ones where the pixel has ink
};

constexpr std::array<InkLanes, 256> make_ink_lanes() {
    std::array<InkLanes, 256> table{};
    for (int bits = 0; bits < 256; ++bits)
        for (int k = 0; k < 8; ++k) table[bits].lane[k] = (bits >> k & 1) ? 0xFFFFFFFFu : 0u;
    return table;
}
alignas(64) constexpr std::array<InkLanes, 256> ink_lanes = make_ink_lanes();

// The same masks as GlyphInkMask, row by row, so that a row of text reads
// one small table.
uint16_t ink_by_row[font_rows][font_glyph_count];

inline Lanes load_lanes(const void* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(uint32_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// Paints one glyph row's ink (already cut to the clip) in the fill colour.
// All nine pixels are read and written back, those without ink unchanged, so
// all nine must lie in the frame. Near the top, ink lands only on black.
template <bool near_top>
inline void paint_ink_row(uint32_t* out, unsigned ink, Lanes fill, uint32_t colour) {
    const InkLanes& lanes = ink_lanes[ink & 0xFF];
    const Lanes low = load_lanes(out);
    const Lanes high = load_lanes(out + 4);
    Lanes low_select = load_lanes(lanes.lane);
    Lanes high_select = load_lanes(lanes.lane + 4);
    bool last = ink & 0x100;
    if constexpr (near_top) {
        const Lanes zero = {0, 0, 0, 0};
        low_select &= Lanes(low == zero);
        high_select &= Lanes(high == zero);
        last = last && out[8] == 0;
    }
    store_lanes(out, low ^ ((low ^ fill) & low_select));
    store_lanes(out + 4, high ^ ((high ^ fill) & high_select));
    out[8] = last ? colour : out[8];
}

inline Lanes broadcast(uint32_t colour) { return Lanes{colour, colour, colour, colour}; }

bool near_the_top(int y) { return y < TextWindow.top + near_top_rows; }

// One glyph anywhere, cut to the clip.
void paint_glyph(int x, int y, int atlas_column, const Clip& clip) {
    if (y > clip.bottom || y < clip.top - (font_rows - 1)) return;
    if (x > clip.right || x < clip.left - (font_glyph_width - 1)) return;
    const int first_row = std::max(0, clip.top - y);
    const int last_row = std::min(font_rows - 1, clip.bottom - y);
    const int first_column = std::max(0, clip.left - x);
    const int last_column = std::min(font_glyph_width - 1, clip.right - x);
    const unsigned column_mask = ((2u << last_column) - 1) & ~((1u << first_column) - 1);

    uint16_t rows[font_rows];
    for (int i = first_row; i <= last_row; ++i) rows[i] = font_ink_row(atlas_column, i);

    const bool near_top = near_the_top(y);
    if (x >= 0 && x + font_glyph_width <= frame_width) {
        for (int i = first_row; i <= last_row; ++i) {
            const int yy = y + i;
            const uint32_t colour = RowColourTable[yy];
            uint32_t* out = FrameBuffer + yy * frame_width + x;
            if (near_top)
                paint_ink_row<true>(out, rows[i] & column_mask, broadcast(colour), colour);
            else
                paint_ink_row<false>(out, rows[i] & column_mask, broadcast(colour), colour);
        }
        return;
    }
    // A cell that hangs over the frame's side: pixel by pixel.
    for (int i = first_row; i <= last_row; ++i) {
        const int yy = y + i;
        const uint32_t colour = RowColourTable[yy];
        uint32_t* out = FrameBuffer + yy * frame_width;
        for (unsigned ink = rows[i] & column_mask; ink != 0; ink &= ink - 1) {
            uint32_t& pixel = out[x + __builtin_ctz(ink)];
            if (!near_top || pixel == 0) pixel = colour;
        }
    }
}

// The most characters that fit side by side in one frame row.
constexpr int max_run = frame_width / font_glyph_width + 1;

// A run of characters that lie wholly inside the clip's columns, row by row:
// the same pixels as glyph by glyph, in the order a row is laid out in memory.
template <bool near_top>
void paint_run_rows(int x, int y, const uint8_t* glyphs, int count, int first_row, int last_row) {
    for (int i = first_row; i <= last_row; ++i) {
        const int yy = y + i;
        const uint32_t colour = RowColourTable[yy];
        const Lanes fill = broadcast(colour);
        const uint16_t* row_masks = ink_by_row[i];
        uint32_t* out = FrameBuffer + yy * frame_width + x;
        for (int c = 0; c < count; ++c, out += font_glyph_width)
            paint_ink_row<near_top>(out, row_masks[glyphs[c]], fill, colour);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Where the processor has AVX2 the first eight pixels of a glyph row go as
// one group of eight lanes; the result is the same, pixel for pixel.
typedef uint32_t WideLanes __attribute__((vector_size(32)));

// Eight pixels of a row, selected by the bits of `ink`, take the fill colour.
template <bool near_top>
__attribute__((target("avx2"))) inline void paint_eight(uint32_t* out, unsigned ink, WideLanes fill) {
    WideLanes select, pixels;
    std::memcpy(&select, ink_lanes[ink & 0xFF].lane, sizeof select);
    std::memcpy(&pixels, out, sizeof pixels);
    if constexpr (near_top) {
        const WideLanes zero = {0, 0, 0, 0, 0, 0, 0, 0};
        select &= WideLanes(pixels == zero);
    }
    pixels ^= (pixels ^ fill) & select;
    std::memcpy(out, &pixels, sizeof pixels);
}

template <bool near_top>
__attribute__((target("avx2"))) void paint_run_rows_wide(int x, int y, const uint8_t* glyphs, int count,
                                                         int first_row, int last_row) {
    for (int i = first_row; i <= last_row; ++i) {
        const int yy = y + i;
        const uint32_t colour = RowColourTable[yy];
        const WideLanes fill = {colour, colour, colour, colour, colour, colour, colour, colour};
        const uint16_t* row_masks = ink_by_row[i];
        uint32_t* out = FrameBuffer + yy * frame_width + x;
        int c = 0;
        // Eight characters are 72 pixels: their masks side by side make 72
        // bits, painted as nine groups of eight.
        for (; c + 8 <= count; c += 8, out += 8 * font_glyph_width) {
            uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits |= uint64_t(row_masks[glyphs[c + k]]) << (font_glyph_width * k);
            const unsigned last_eight = unsigned(row_masks[glyphs[c + 7]]) >> 1;
            for (int j = 0; j < 8; ++j) paint_eight<near_top>(out + 8 * j, unsigned(bits >> (8 * j)), fill);
            paint_eight<near_top>(out + 64, last_eight, fill);
        }
        for (; c < count; ++c, out += font_glyph_width) {
            const unsigned ink = row_masks[glyphs[c]];
            paint_eight<near_top>(out, ink, fill);
            const bool last = (ink & 0x100) && (!near_top || out[8] == 0);
            out[8] = last ? colour : out[8];
        }
    }
}

bool narrow_lanes_forced = false;

bool wide_lanes_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available && !narrow_lanes_forced;
}
#else
bool narrow_lanes_forced = false;

template <bool near_top>
void paint_run_rows_wide(int x, int y, const uint8_t* glyphs, int count, int first_row, int last_row) {
    paint_run_rows<near_top>(x, y, glyphs, count, first_row, last_row);
}

bool wide_lanes_available() { return false; }
#endif

void paint_run(int x, int y, const unsigned char* text, int count, const Clip& clip) {
    uint8_t glyphs[max_run];
    for (int c = 0; c < count; ++c) glyphs[c] = uint8_t(font_glyph_index(text[c]));
    const int first_row = std::max(0, clip.top - y);
    const int last_row = std::min(font_rows - 1, clip.bottom - y);
    const bool near_top = near_the_top(y);
    if (wide_lanes_available()) {
        if (near_top)
            paint_run_rows_wide<true>(x, y, glyphs, count, first_row, last_row);
        else
            paint_run_rows_wide<false>(x, y, glyphs, count, first_row, last_row);
    } else if (near_top) {
        paint_run_rows<true>(x, y, glyphs, count, first_row, last_row);
    } else {
        paint_run_rows<false>(x, y, glyphs, count, first_row, last_row);
    }
}

void paint_text(int x, int y, const unsigned char* text, long length, const Clip& clip) {
    if (y > clip.bottom || y < clip.top - (font_rows - 1) || clip.left > clip.right) return;
    long i = 0;
    long at = x;
    // Characters wholly left of the window show nothing.
    if (at + font_glyph_width - 1 < clip.left) {
        i = std::min(length, (long(clip.left) - at) / font_glyph_width);
        at += font_glyph_width * i;
    }
    // One may straddle the left edge; then come those wholly inside, then
    // perhaps one straddling the right edge; nothing after it can show.
    if (i < length && at < clip.left) {
        paint_glyph(int(at), y, font_glyph_width * font_glyph_index(text[i]), clip);
        ++i;
        at += font_glyph_width;
    }
    if (i < length && at + font_glyph_width - 1 <= clip.right) {
        const long inside =
            std::min(length - i, (clip.right - (font_glyph_width - 1) - at) / font_glyph_width + 1);
        paint_run(int(at), y, text + i, int(inside), clip);
        i += inside;
        at += font_glyph_width * inside;
    }
    if (i < length && at <= clip.right)
        paint_glyph(int(at), y, font_glyph_width * font_glyph_index(text[i]), clip);
}

}  // namespace

uint16_t font_ink_row_from_atlas(int atlas_column, int row) {
    if (row < 0 || row >= font_rows) return 0;
    return ink_row_from_atlas(atlas_column, row);
}

void text_build_ink_masks() {
    for (int g = 0; g < font_glyph_count; ++g)
        for (int i = 0; i < font_rows; ++i) {
            GlyphInkMask[g][i] = ink_row_from_atlas(g * font_glyph_width, i);
            ink_by_row[i][g] = GlyphInkMask[g][i];
        }
}

void init_palette_and_font() {
    // A font that has not been built in leaves every pixel paper: blank text.
    std::memset(FontPalette, 0, sizeof FontPalette);
    std::memset(FontAtlas, 0, sizeof FontAtlas);
    const ContentResource* font = content_find("font");
    if (font != nullptr && font->size >= std::size_t(font_resource_size)) {
        const unsigned char* bytes = font->data;
        for (int i = 0; i < 256; ++i)
            FontPalette[i] =
                uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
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
        paint_text(TextWindow.left, first_y + font_rows * slot,
                   reinterpret_cast<const unsigned char*>(text.data()), long(text.size()), clip);
    }
}

void text_force_narrow_lanes(bool force) { narrow_lanes_forced = force; }

void text_reset() {
    std::memset(FontPalette, 0, sizeof FontPalette);
    std::memset(FontAtlas, 0, sizeof FontAtlas);
    std::memset(RowColourTable, 0, sizeof RowColourTable);
    std::memset(GlyphInkMask, 0, sizeof GlyphInkMask);
    std::memset(ink_by_row, 0, sizeof ink_by_row);
}
