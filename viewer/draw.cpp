// draw.cpp -- translucent triangles and rectangles, the status bar, the cursor
#include "viewer/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "content/content.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

// Blends the pixels of row y from the rounded smaller to the rounded larger
// edge position. Equal ends draw nothing, so the pointed row at a lone top or
// bottom vertex stays empty; a right end of 800 lies outside the row.
void blend_span(long y, double e1, double e2, uint32_t colour) {
    if (y < 0 || y >= frame_height) return;
    // Cut far-off positions before converting; anything beyond -1 or 801
    // ends up cut to 0 or 800 all the same.
    const double low = std::clamp(std::min(e1, e2), -1.0, double(frame_width) + 1);
    const double high = std::clamp(std::max(e1, e2), -1.0, double(frame_width) + 1);
    const long left = std::max(std::lrint(low), 0L);
    const long right = std::min(std::lrint(high), long(frame_width));
    if (right <= left) return;
    uint32_t* row = FrameBuffer + y * frame_width;
    const long last = std::min(right, long(frame_width) - 1);
    for (long x = left; x <= last; ++x) row[x] = blend_pixel(row[x], colour);
}

// Edge positions move by -step per row; a step over zero rows is never
// applied before a drawn row, so it may be anything.
double edge_step(int from_x, int to_x, int from_y, int to_y) {
    if (from_y == to_y) return 0.0;
    return (double(from_x) - double(to_x)) / (double(to_y) - double(from_y));
}

struct Edges {
    double e1, e2, s1, s2;
};

// Rows first..last, both included, between the two edges, advancing them
// after every row. Rows above the screen still advance the edges (so every
// row sees exactly the positions a full walk gives); false once row 600 is
// reached, where nothing more can show.
bool blend_rows(long first, long last, Edges& edges, uint32_t colour) {
    for (long y = first; y <= last; ++y) {
        if (y >= frame_height) return false;
        blend_span(y, edges.e1, edges.e2, colour);
        edges.e1 -= edges.s1;
        edges.e2 -= edges.s2;
    }
    return true;
}

void fill_rows(int first_row, int last_row, int first_x, int last_x, uint32_t colour) {
    first_row = std::max(first_row, 0);
    last_row = std::min(last_row, frame_height - 1);
    first_x = std::max(first_x, 0);
    last_x = std::min(last_x, frame_width - 1);
    if (first_x > last_x) return;
    for (int y = first_row; y <= last_row; ++y)
        std::fill(FrameBuffer + y * frame_width + first_x, FrameBuffer + y * frame_width + last_x + 1,
                  colour);
}

}  // namespace

void blend_triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour) {
    // Two passes over the pairs (1, 2), (2, 3); equal ys change places too,
    // which only decides which of the equal vertices comes first.
    for (int pass = 0; pass < 2; ++pass) {
        if (y1 >= y2) std::swap(x1, x2), std::swap(y1, y2);
        if (y2 >= y3) std::swap(x2, x3), std::swap(y2, y3);
    }
    if (x1 < 0 && x2 < 0 && x3 < 0) return;
    if (x1 > frame_width && x2 > frame_width && x3 > frame_width) return;
    if (y1 > frame_height && y2 > frame_height && y3 > frame_height) return;

    if ((y1 < y2 && y2 < y3) || y2 == y3) {
        // A lone top vertex: both edges start there; the first changes
        // direction at the middle vertex.
        Edges edges{double(x1), double(x1), edge_step(x1, x2, y1, y2), edge_step(x1, x3, y1, y3)};
        if (!blend_rows(y1, long(y2) - 1, edges, colour)) return;
        edges.e1 = x2;
        edges.s1 = edge_step(x2, x3, y2, y3);
        blend_rows(y2, y3, edges, colour);
    } else {
        // A flat top: the edges run from the two top vertices to the bottom one.
        Edges edges{double(x1), double(x2), edge_step(x1, x3, y1, y3), edge_step(x2, x3, y2, y3)};
        blend_rows(y1, y3, edges, colour);
    }
}

void blend_rect(int left, int top, int right, int bottom) {
    // Split along the diagonal: its pixels strictly inside are blended twice
    // and show as a slightly stronger line.
    blend_triangle(left, top, right, top, right, bottom, highlight_colour);
    blend_triangle(left, top, left, bottom, right, bottom, highlight_colour);
}

void draw_status_bar() {
    // The border is one pixel high at top and bottom and two wide at the sides.
    fill_rows(584, 599, TextWindow.left - 4, TextWindow.right - 3, status_bar_border);
    fill_rows(585, 598, TextWindow.left - 2, TextWindow.right - 5, status_bar_interior);
}

void blend_text_cells(int left, int top, int right, int bottom, uint32_t colour) {
    left = std::max({left, TextWindow.left, 0});
    right = std::min({right, TextWindow.right, frame_width - 1});
    top = std::max({top, TextWindow.top, 0});
    bottom = std::min({bottom, TextWindow.bottom, frame_height - 1});
    for (int y = top; y <= bottom; ++y) {
        uint32_t* row = FrameBuffer + y * frame_width;
        for (int x = left; x <= right; ++x) row[x] = blend_pixel(row[x], colour);
    }
}

namespace {

// The find line's characters sit on the ticker's row, 9 pixels apart, cut to
// the ticker's columns.
constexpr int find_line_top = 587;
constexpr int find_line_end = 758;  // first column not drawn

// One character in a flat colour; returns the next character's x.
int draw_bar_glyph(int x, unsigned char code, uint32_t colour) {
    const int column = font_glyph_width * font_glyph_index(code);
    for (int row = 0; row < font_rows; ++row) {
        const uint16_t ink = font_ink_row(column, row);
        uint32_t* pixels = FrameBuffer + (find_line_top + row) * frame_width;
        for (int k = 0; k < font_glyph_width; ++k)
            if ((ink >> k & 1) && x + k >= TextWindow.left && x + k < find_line_end) pixels[x + k] = colour;
    }
    return x + font_glyph_width;
}

int draw_bar_text(int x, std::string_view text, uint32_t colour) {
    for (char c : text) x = draw_bar_glyph(x, static_cast<unsigned char>(c), colour);
    return x;
}

}  // namespace

void draw_find_line(std::string_view text, std::string_view status, uint32_t status_colour) {
    // The bar's interior again, so the ticker under it does not show through.
    fill_rows(585, 598, TextWindow.left - 2, TextWindow.right - 5, status_bar_interior);
    int x = draw_bar_text(TextWindow.left, "Find: ", find_prompt_colour);
    x = draw_bar_text(x, text, find_text_colour);
    draw_bar_glyph(x, '_', find_text_colour);
    draw_bar_text(find_line_end - font_glyph_width * int(status.size()), status, status_colour);
}

void draw_cursor(int x, int y) {
    // The screen's first row and column are never painted by the cursor.
    const long first_row = std::max(0L, 1 - long(y));
    const long last_row = std::min(long(cursor_size) - 1, long(frame_height) - 1 - y);
    const long first_column = std::max(0L, 1 - long(x));
    const long last_column = std::min(long(cursor_size) - 1, long(frame_width) - 1 - x);
    for (long r = first_row; r <= last_row; ++r) {
        uint32_t* row = FrameBuffer + (y + r) * frame_width;
        for (long k = first_column; k <= last_column; ++k)
            if (const uint32_t p = cursor_pixels[r * cursor_size + k]; p != 0) row[x + k] = p;
    }
}

uint32_t cursor_colour(int code) {
    switch (code) {
    case 1: return 0xFFFFFF;
    case 2: return 0x111111;
    case 3: return 0x777777;
    default: return 0;
    }
}

void decode_cursor_shape() {
    const ContentResource* shape = content_find("cursor");
    for (int i = 0; i < cursor_entry_count; ++i) {
        const bool carried =
            shape != nullptr && std::size_t(i) < shape->size && i < cursor_size * cursor_size;
        cursor_pixels[i] = carried ? cursor_colour(shape->data[i]) : 0;
    }
}

void draw_reset() { std::memset(cursor_pixels, 0, sizeof cursor_pixels); }
