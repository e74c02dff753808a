// The built font: its layout, and the geometry that lets blocks, lines and
// shades join from cell to cell.
#include <gtest/gtest.h>

#include <set>

#include "resource_file.h"

namespace {

// Loads the built font once for the whole suite and checks it pixel by pixel. The tests share the
// loaded bytes and only read them, through a helper that finds a glyph's pixel in one wide atlas
// and another that gathers the rows a glyph touches. One test fixes the file layout, and the
// others check solid blocks, line joins, shade patterns and letter heights in the cells of 9 by 12
// pixels.
class Font : public testing::Test {
protected:
    static void SetUpTestSuite() { bytes = read_resource("font.bin"); }
    static std::vector<unsigned char> bytes;

    // 1 where glyph `code` has ink at (column, row)
    static bool ink(int code, int column, int row) {
        // The palette takes 768 bytes, then come 12 rows of 2048 pixels with the glyphs side by
        // side from code 32. For 'A' (65) at column 4, row 2 the index is 768 + 4096 + 297 + 4 =
        // 5165. Codes below 32 have no cell here.
        return bytes[768 + row * 2048 + (code - 32) * 9 + column] != 0;
    }
    static std::set<int> ink_rows(int code) {
        std::set<int> rows;
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 9; ++column)
                if (ink(code, column, row)) rows.insert(row);
        return rows;
    }
};
std::vector<unsigned char> Font::bytes;

TEST_F(Font, PaletteAndAtlasLayout) {
    // 768 palette bytes plus 12 * 2048 pixels. This must stop the test on failure, since the loops
    // below index up to the last byte.
    ASSERT_EQ(bytes.size(), 25344u);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(bytes[channel], 0);
        EXPECT_EQ(bytes[3 * 255 + channel], 255);
    }
    // OR-ing the three channels gives 0 only for pure black, so entry 0 stays the only black one.
    for (int entry = 1; entry < 255; ++entry)
        EXPECT_NE(bytes[3 * entry] | bytes[3 * entry + 1] | bytes[3 * entry + 2], 0) << "entry " << entry;
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 2048; ++column) {
            const unsigned char index = bytes[768 + row * 2048 + column];
            ASSERT_TRUE(index == 0 || index == 255) << "row " << row << " column " << column;
            // Codes 32 to 255 are 224 glyphs of 9 columns, which fill columns 0 to 2015; the
            // remaining 32 must be blank.
            if (column >= 2016) {
                ASSERT_EQ(index, 0) << "unused column " << column;
            }
        }
    for (int code : {32, 255}) EXPECT_TRUE(ink_rows(code).empty()) << code;
}

TEST_F(Font, BlocksAndStraightLines) {
    struct Case {
        int code;
        bool (*inked)(int column, int row);
    };
    // Each rule is compared with all 108 pixels, so missing and stray ink both fail. The half
    // blocks 220 and 223 share out the 12 rows evenly, while 221 and 222 take four columns each
    // and leave column 4 blank.
    const Case cases[] = {
        {219, [](int, int) { return true; }},
        {220, [](int, int row) { return row >= 6; }},
        {223, [](int, int row) { return row <= 5; }},
        {221, [](int column, int) { return column <= 3; }},
        {222, [](int column, int) { return column >= 5; }},
        {196, [](int, int row) { return row == 5; }},
        {179, [](int column, int) { return column == 4; }},
        {205, [](int, int row) { return row == 4 || row == 6; }},
        {186, [](int column, int) { return column == 3 || column == 5; }},
    };
    for (const Case& c : cases)
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 9; ++column)
                EXPECT_EQ(ink(c.code, column, row), c.inked(column, row))
                    << "code " << c.code << " column " << column << " row " << row;
}

// Each box-drawing character leaves its cell through the sides it connects:
// a single line at column 4 (top, bottom) or row 5 (left, right), a double
// line at columns 3 and 5 or rows 4 and 6, and nothing elsewhere on the edge.
TEST_F(Font, BoxDrawingJoinsAtEveryEdge) {
    struct Arms {
        int code;
        int up, down, left, right;  // 0 none, 1 single, 2 double
    };
    // Codes 179 to 218 without a gap. 181, for example, has single arms up and down, a double arm
    // to the left and none to the right: ink at column 4 on the top and bottom edges, at rows 4
    // and 6 on the left edge, and a bare right edge.
    const Arms table[] = {
        {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0}, {183, 0, 2, 1, 0},
        {184, 0, 1, 2, 0}, {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0}, {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0},
        {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0}, {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1},
        {194, 0, 1, 1, 1}, {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1}, {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2},
        {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2}, {203, 0, 2, 2, 2},
        {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2}, {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1},
        {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1}, {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2},
        {214, 0, 2, 0, 1}, {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
    };
    // Turns an arm's weight into the exact positions where it may cross the edge. Weight 0 gives
    // an empty set, so a side without an arm must have no ink at all.
    auto crossing = [](int weight, int single, int first, int second) {
        std::set<int> at;
        if (weight == 1) at = {single};
        if (weight == 2) at = {first, second};
        return at;
    };
    for (const Arms& a : table) {
        std::set<int> top, bottom, left, right;
        for (int column = 0; column < 9; ++column) {
            if (ink(a.code, column, 0)) top.insert(column);
            if (ink(a.code, column, 11)) bottom.insert(column);
        }
        for (int row = 0; row < 12; ++row) {
            if (ink(a.code, 0, row)) left.insert(row);
            if (ink(a.code, 8, row)) right.insert(row);
        }
        // Comparing whole sets catches a line that stops short of the edge as well as ink beside
        // it.
        EXPECT_EQ(top, crossing(a.up, 4, 3, 5)) << "top edge of " << a.code;
        EXPECT_EQ(bottom, crossing(a.down, 4, 3, 5)) << "bottom edge of " << a.code;
        EXPECT_EQ(left, crossing(a.left, 5, 4, 6)) << "left edge of " << a.code;
        EXPECT_EQ(right, crossing(a.right, 5, 4, 6)) << "right edge of " << a.code;
        // and nothing strays off the lines
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 9; ++column)
                if (ink(a.code, column, row)) {
                    // Ink may lie only in the cross formed by rows 4 to 6 and columns 3 to 5.
                    // Column 1 passes at row 5 but fails at row 2, which the edge checks above
                    // would not notice.
                    EXPECT_TRUE((row >= 4 && row <= 6) || (column >= 3 && column <= 5))
                        << "stray ink in " << a.code << " at column " << column << " row " << row;
                }
    }
}

// Over a wall of shade cells the pattern must not show the cell grid: it
// repeats every 3 columns (so across the 9-pixel advance) and with a period
// that divides the 12-pixel line pitch; and the three shades darken in turn.
TEST_F(Font, ShadesTileAndDarkenInTurn) {
    // Starting from 0 means that the lightest shade must have some ink too.
    int previous = 0;
    for (int code : {176, 177, 178}) {
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 9; ++column)
                ASSERT_EQ(ink(code, column, row), ink(code, (column + 3) % 9, row))
                    << "code " << code << " column " << column << " row " << row;
        int period = 0;
        // The divisors of 12 in rising order, so the first match is the shortest period. 12 itself
        // is left out because every glyph would match it: each row would be compared with itself.
        for (int candidate : {1, 2, 3, 4, 6}) {
            bool repeats = true;
            for (int row = 0; row < 12 && repeats; ++row)
                for (int column = 0; column < 9; ++column)
                    repeats = repeats && ink(code, column, row) == ink(code, column, (row + candidate) % 12);
            if (repeats) {
                period = candidate;
                break;
            }
        }
        EXPECT_NE(period, 0) << "code " << code << " does not repeat within the line pitch";
        int count = 0;
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 9; ++column) count += ink(code, column, row);
        EXPECT_GT(count, previous) << code;
        // 108 is the full cell of 9 * 12 pixels, so even the darkest shade stays distinct from the
        // solid block.
        EXPECT_LT(count, 108) << code;
        previous = count;
    }
}

TEST_F(Font, LettersStandOnTheBaseline) {
    struct Case {
        char letter;
        int top, bottom;
    };
    // The first and last inked rows. Capitals, digits and tall letters span rows 1 to 9, x, n and
    // o start at row 3, and the descenders of j, g, p and y reach row 11, the last of the cell.
    const Case cases[] = {
        {'H', 1, 9}, {'E', 1, 9},  {'O', 1, 9},  {'0', 1, 9},  {'7', 1, 9},
        {'x', 3, 9}, {'n', 3, 9},  {'o', 3, 9},  {'b', 1, 9},  {'h', 1, 9},
        {'i', 0, 9}, {'j', 0, 11}, {'g', 3, 11}, {'p', 3, 11}, {'y', 3, 11},
    };
    for (const Case& c : cases) {
        const std::set<int> rows = ink_rows(static_cast<unsigned char>(c.letter));
        // An empty set has no first or last element to dereference, so a blank glyph must end the
        // test here.
        ASSERT_FALSE(rows.empty()) << c.letter;
        // The set is sorted, so its ends are the topmost and lowest inked rows.
        EXPECT_EQ(*rows.begin(), c.top) << c.letter;
        EXPECT_EQ(*rows.rbegin(), c.bottom) << c.letter;
    }
    // upright strokes are two pixels wide, in columns 2..3 and 6..7
    for (int row = 1; row <= 9; ++row) {
        // The bar inks columns between the strokes, which the exact comparison below would reject.
        if (row == 5) continue;  // the bar
        for (int column = 0; column < 9; ++column)
            EXPECT_EQ(ink('H', column, row), column == 2 || column == 3 || column == 6 || column == 7)
                << "H column " << column << " row " << row;
    }
}

}  // namespace
