// draw_test.cpp -- blending, triangles and rectangles, the status bar, the cursor
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "content/content.h"
#include "viewer/draw.h"
#include "viewer/viewer.h"

namespace {

constexpr uint32_t canvas = 0x00808080;
constexpr uint32_t once = 0x0C1967;  // the highlight over black

void clear_frame(uint32_t colour) { std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), colour); }

uint32_t pixel(int x, int y) { return FrameBuffer[y * 800 + x]; }

TEST(Blend, HighlightOverBlackAndWhiteIgnoringTheTopByte) {
    const struct {
        uint32_t destination, expected;
    } cases[] = {
        {0x000000, 0x0C1967},
        {0xFFFFFF, 0x9EABF8},
        {0xFF000000, 0x0C1967},
        {0x0C1967, 0x1328A1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blend_pixel(c.destination, highlight_colour), c.expected) << std::hex << c.destination;
}

TEST(Blend, RectangleBlendsEveryPixelOnceAndItsDiagonalTwice) {
    viewer_reset();
    blend_rect(0, 0, 12, 8);
    const uint32_t twice = blend_pixel(once, highlight_colour);
    // The diagonal from (0, 0) to (12, 8) goes 1.5 pixels a row, halves to even.
    const int diagonal_x[8] = {-1, 2, 3, 4, 6, 8, 9, 10};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t expected = 0;
            if (x <= 12 && y <= 8) expected = once;
            if (y >= 1 && y <= 7 && x == diagonal_x[y]) expected = twice;
            EXPECT_EQ(pixel(x, y), expected) << "x " << x << " y " << y;
        }
}

TEST(Blend, TriangleLeavesThePointedRowEmpty) {
    viewer_reset();
    blend_triangle(50, 10, 40, 20, 60, 20, highlight_colour);
    for (int x = 30; x < 70; ++x) EXPECT_EQ(pixel(x, 10), 0u) << x;
    EXPECT_EQ(pixel(50, 11), once);
    EXPECT_EQ(pixel(40, 20), once);
    EXPECT_EQ(pixel(60, 20), once);
    EXPECT_EQ(pixel(61, 20), 0u);
    EXPECT_EQ(pixel(50, 21), 0u);
}

TEST(Blend, FlatTrianglesDrawTheirSingleRowBetweenTheSortedEnds) {
    viewer_reset();
    blend_triangle(10, 30, 20, 30, 15, 30, highlight_colour);
    // Sorting equal ys swaps at every comparison: the vertices end as (15, 30),
    // (10, 30), (20, 30), and the row runs between the second and the first.
    for (int x = 8; x < 24; ++x) EXPECT_EQ(pixel(x, 30), (x >= 10 && x <= 15) ? once : 0u) << x;
}

TEST(Blend, TrianglesOffScreenDrawNothingAndTheRestIsCutAtTheEdges) {
    const struct {
        int x1, y1, x2, y2, x3, y3;
    } off_screen[] = {
        {-30, 10, -1, 50, -20, 90},   // every x below 0
        {801, 10, 900, 50, 850, 90},  // every x above 800
        {10, 601, 50, 700, 90, 650},  // every y above 600
        {10, -90, 50, -10, 90, -50},  // every row above the screen
        {800, 10, 800, 50, 800, 90},  // a column at x 800, outside the rows
    };
    for (const auto& t : off_screen) {
        clear_frame(canvas);
        blend_triangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, highlight_colour);
        EXPECT_EQ(std::count(std::begin(FrameBuffer), std::end(FrameBuffer), canvas), 800 * 600)
            << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2 << " " << t.x3 << "," << t.y3;
    }

    // A rectangle over the bottom-right corner blends exactly the 10 x 5 pixels on screen.
    viewer_reset();
    blend_rect(790, 595, 810, 640);
    long blended = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (pixel(x, y) != 0) {
                ++blended;
                EXPECT_TRUE(x >= 790 && y >= 595) << x << "," << y;
            }
    EXPECT_EQ(blended, 50);

    // And one over the top-left corner from far off.
    viewer_reset();
    blend_rect(-4000, -3000, 5, 5);
    blended =
        std::count_if(std::begin(FrameBuffer), std::end(FrameBuffer), [](uint32_t p) { return p != 0; });
    EXPECT_EQ(blended, 36);
}

TEST(StatusBar, CoversExactlyItsExtent) {
    viewer_reset();
    clear_frame(canvas);
    draw_status_bar();
    for (int y = 570; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint32_t expected = canvas;
            if (y >= 584 && x >= 38 && x <= 762) expected = 0xFFFFFF;
            if (y >= 585 && y <= 598 && x >= 40 && x <= 760) expected = 0x001122;
            ASSERT_EQ(pixel(x, y), expected) << "x " << x << " y " << y;
        }
}

// A cursor whose every entry is different, with a few transparent ones.
void install_numbered_cursor() {
    for (int i = 0; i < 196; ++i) cursor_pixels[i] = 0x100000u + uint32_t(i);
    cursor_pixels[5 * 14 + 5] = 0;
    cursor_pixels[196] = 0;
}

TEST(Cursor, IsCutAtTheScreensEdgesAndNeverPaintsItsFirstRowOrColumn) {
    const struct {
        int x, y;
    } positions[] = {{0, 0},     {790, 590}, {-5, 300},  {400, -13},
                     {799, 599}, {800, 10},  {-14, -14}, {300, 200}};
    for (const auto& p : positions) {
        viewer_reset();
        install_numbered_cursor();
        clear_frame(canvas);
        draw_cursor(p.x, p.y);
        long painted = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const int r = y - p.y;
                const int k = x - p.x;
                uint32_t expected = canvas;
                if (x > 0 && y > 0 && r >= 0 && r < 14 && k >= 0 && k < 14 && cursor_pixels[r * 14 + k] != 0)
                    expected = cursor_pixels[r * 14 + k];
                painted += expected != canvas;
                ASSERT_EQ(pixel(x, y), expected)
                    << "cursor at " << p.x << "," << p.y << ": x " << x << " y " << y;
            }
        if (p.x == 0 && p.y == 0) {
            EXPECT_EQ(painted, 13 * 13 - 1);
        }
        if (p.x == 790 && p.y == 590) {
            EXPECT_EQ(painted, 10 * 10 - 1);
        }
    }
}

TEST(Cursor, ShapeCodesBecomeTheirColours) {
    const struct {
        int code;
        uint32_t colour;
    } cases[] = {{0, 0}, {1, 0xFFFFFF}, {2, 0x111111}, {3, 0x777777}, {4, 0}, {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(cursor_colour(c.code), c.colour) << c.code;

    if (content_find("cursor") == nullptr) GTEST_SKIP() << "no cursor shape built in";
    viewer_reset();
    decode_cursor_shape();
    EXPECT_EQ(cursor_pixels[0], 0x111111u);        // the outline along the top
    EXPECT_EQ(cursor_pixels[14 + 1], 0x777777u);   // grey in the lower left
    EXPECT_EQ(cursor_pixels[14 + 2], 0xFFFFFFu);   // white in the upper right
    EXPECT_EQ(cursor_pixels[14 + 13], 0u);         // transparent beyond the diagonal
    EXPECT_EQ(cursor_pixels[13 * 14], 0x111111u);  // the tip of the left column
    EXPECT_EQ(cursor_pixels[196], 0u);
}

}  // namespace
