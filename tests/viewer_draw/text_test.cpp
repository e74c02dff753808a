// text_test.cpp -- the row colours, the glyph painter against a plain
// reference, lines at the window's right edge and the page
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "content/content.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

constexpr uint32_t paper_index = 0;
constexpr uint32_t ink_index = 255;
constexpr uint32_t grey_index = 7;   // another ink colour: any non-black entry is ink
constexpr uint32_t black_index = 9;  // a non-zero index whose colour is black: paper

// A small font: every glyph a different pseudo-random pattern, glyph 0
// (space) blank and glyph 187 (code 219) a full cell, with indices that test
// the ink rule by the palette's colour rather than by the index.
void install_test_font() {
    text_reset();
    FontPalette[ink_index] = 0xFFFFFF;
    FontPalette[grey_index] = 0x404040;
    FontPalette[black_index] = 0x000000;
    std::mt19937 random(17);
    const uint32_t choices[] = {paper_index, ink_index, grey_index, black_index};
    for (int r = 0; r < font_rows; ++r)
        for (int k = 0; k < font_atlas_width; ++k) {
            const int glyph = k / font_glyph_width;
            uint32_t index = choices[random() % 4];
            if (glyph == 0) index = paper_index;
            if (glyph == 219 - 32) index = ink_index;
            FontAtlas[r * font_atlas_width + k] = index;
        }
    text_build_ink_masks();
}

// A frame where black and coloured pixels alternate irregularly, so that
// both the painting over black and the painting over anything show.
void fill_patterned_frame() {
    std::mt19937 random(4);
    for (uint32_t& pixel : FrameBuffer) pixel = (random() % 3 == 0) ? 0 : (random() & 0xFFFFFF) | 1;
}

struct DrawFixture : ::testing::Test {
    void SetUp() override {
        viewer_reset();
        install_test_font();
        build_row_ramp();
    }
};

// The painter as it reads when written out pixel by pixel.
void reference_glyph(std::vector<uint32_t>& frame, int x, int y, int atlas_column) {
    const bool near_top = y < TextWindow.top + 30;
    for (int i = 0; i < 12; ++i) {
        const int yy = y + i;
        if (yy < TextWindow.top || yy > TextWindow.bottom) continue;
        for (int k = 0; k < 9; ++k) {
            const int xx = x + k;
            if (xx < TextWindow.left || xx > TextWindow.right) continue;
            const int column = atlas_column + k;
            if (column < 0 || column >= 2048) continue;
            if (FontPalette[FontAtlas[i * 2048 + column]] == 0) continue;
            uint32_t& pixel = frame[yy * 800 + xx];
            if (!near_top || pixel == 0) pixel = RowColourTable[yy];
        }
    }
}

int count_differences(const std::vector<uint32_t>& expected) {
    if (std::memcmp(expected.data(), FrameBuffer, sizeof FrameBuffer) == 0) return 0;
    int differences = 0;
    for (int i = 0; i < 800 * 600; ++i) differences += expected[i] != FrameBuffer[i];
    return differences;
}

TEST(RowRamp, FadesInOverFortyNineRowsAndOutTwiceAsFast) {
    viewer_reset();
    build_row_ramp();
    const struct {
        int row;
        uint32_t colour;
    } cases[] =
        {
            {0, 0x000000},   {185, 0x000000}, {186, 0x050505}, {187, 0x090A0A},
            {195, 0x2F3032},  // a = 50: the products land on 46.5 and 48.5 as doubles
            {215, 0x8C9196},  // a = 150: 139.5 and 145.5
            {234, 0xE4EEF5}, {235, 0xE4EEF5}, {554, 0xE4EEF5}, {555, 0xDBE4EB},
            {577, 0x0E0F0F}, {578, 0x050505}, {579, 0x050505}, {600, 0x050505},
        };
    for (const auto& c : cases) EXPECT_EQ(RowColourTable[c.row], c.colour) << "row " << c.row;
}

TEST_F(DrawFixture, GlyphPainterMatchesThePlainReference) {
    // Every clipping case of both axes, the rows where glyphs paint only over
    // black (tops above 215) and those where they paint over anything, atlas
    // columns of whole glyphs, of no glyph and outside the atlas.
    const int xs[] = {-100, 33, 34, 35, 42, 400, 756, 757, 760, 765, 766, 900};
    const int ys[] = {-50, 173, 174, 175, 184, 185, 186, 203, 213, 214,
                      215, 216, 400, 568, 569, 578, 579, 580, 700};
    const int columns[] = {0, 9 * 33, 9 * 187, 9 * 223, 4, 2040, 2047, -5};
    fill_patterned_frame();
    const std::vector<uint32_t> before(FrameBuffer, FrameBuffer + 800 * 600);
    std::vector<uint32_t> expected;
    for (int x : xs)
        for (int y : ys)
            for (int column : columns) {
                std::memcpy(FrameBuffer, before.data(), sizeof FrameBuffer);
                expected = before;
                reference_glyph(expected, x, y, column);
                draw_glyph(x, y, column);
                ASSERT_EQ(count_differences(expected), 0) << "x " << x << " y " << y << " column " << column;
            }
}

TEST_F(DrawFixture, TextPainterMatchesThePlainReferenceEitherWayOfPainting) {
    // Lines that start left of, on and inside the window's left edge, and run
    // to and past its right edge, at the heights where they paint over black
    // only and over anything; every code from 0 to 255 among them.
    std::string all_codes(256, ' ');
    for (int k = 0; k < 256; ++k) all_codes[k] = char(255 - k);
    const int xs[] = {-2000, -30, 33, 37, 42, 50, 700, 761, 765, 766};
    const int ys[] = {-20, 174, 180, 185, 203, 214, 215, 400, 570, 579, 580};
    const long lengths[] = {1, 9, 80, 81, 256};
    fill_patterned_frame();
    const std::vector<uint32_t> before(FrameBuffer, FrameBuffer + 800 * 600);
    std::vector<uint32_t> expected;
    for (const bool narrow : {false, true}) {
        text_force_narrow_lanes(narrow);
        for (int x : xs)
            for (int y : ys)
                for (long length : lengths) {
                    std::memcpy(FrameBuffer, before.data(), sizeof FrameBuffer);
                    expected = before;
                    for (long k = 0; k < length; ++k) {
                        const int code = static_cast<unsigned char>(all_codes[k]);
                        reference_glyph(expected, x + 9 * int(k), y, 9 * std::max(code - 32, 0));
                    }
                    draw_text_span(x, y, all_codes.data(), length);
                    ASSERT_EQ(count_differences(expected), 0)
                        << (narrow ? "narrow" : "wide") << " x " << x << " y " << y << " length " << length;
                }
    }
    text_force_narrow_lanes(false);
}

TEST_F(DrawFixture, NearTheTopAGlyphPaintsOnlyOverBlack) {
    const int full_cell = 9 * (219 - 32);
    const struct {
        int y;
        bool over_anything;
    } cases[] = {{214, false}, {215, true}};
    for (const auto& c : cases) {
        std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0x123456u);
        FrameBuffer[(c.y + 5) * 800 + 104] = 0;  // one black pixel inside the cell
        draw_glyph(100, c.y, full_cell);
        const uint32_t expected_over_colour = c.over_anything ? RowColourTable[c.y] : 0x123456u;
        EXPECT_EQ(FrameBuffer[c.y * 800 + 100], expected_over_colour) << "y " << c.y;
        EXPECT_EQ(FrameBuffer[(c.y + 11) * 800 + 108],
                  c.over_anything ? RowColourTable[c.y + 11] : 0x123456u);
        EXPECT_EQ(FrameBuffer[(c.y + 5) * 800 + 104], RowColourTable[c.y + 5]) << "y " << c.y;
    }
}

TEST_F(DrawFixture, InkOnTheWindowEdgesTakesTheirRowColours) {
    const int full_cell = 9 * (219 - 32);
    draw_glyph(100, 180, full_cell);  // rows 180..191: 185 is the top row
    draw_glyph(100, 575, full_cell);  // rows 575..586: 579 is the bottom row
    EXPECT_EQ(FrameBuffer[184 * 800 + 100], 0u);
    EXPECT_EQ(FrameBuffer[185 * 800 + 100], 0u);  // colour 0 over black
    EXPECT_EQ(FrameBuffer[186 * 800 + 100], 0x050505u);
    EXPECT_EQ(FrameBuffer[579 * 800 + 100], 0x050505u);
    EXPECT_EQ(FrameBuffer[580 * 800 + 100], 0u);
}

TEST_F(DrawFixture, LinesEndAtTheWindowsRightEdge) {
    // 80 characters end at 761; the 81st is cut to 762..765; the 82nd leaves
    // nothing; a character that starts on the edge keeps its first column.
    const struct {
        int x, length;
        int first_painted_x, last_painted_x;
    } cases[] = {
        {42, 80, 42, 761}, {42, 81, 42, 765}, {42, 82, 42, 765}, {738, 4, 738, 765}, {-9, 6, 42, 44}};
    for (const auto& c : cases) {
        std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0u);
        const std::string line(c.length, char(219));
        draw_text(c.x, 300, line.c_str());
        int first = -1, last = -1;
        for (int x = 0; x < 800; ++x)
            if (FrameBuffer[305 * 800 + x] != 0) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_EQ(first, c.first_painted_x) << c.length << " characters from " << c.x;
        EXPECT_EQ(last, c.last_painted_x) << c.length << " characters from " << c.x;
    }
}

TEST_F(DrawFixture, TextDrawsControlCodesAsSpacesAndNothingWhenEmpty) {
    fill_patterned_frame();
    const std::vector<uint32_t> before(FrameBuffer, FrameBuffer + 800 * 600);
    draw_text(42, 300, "");
    draw_text(42, 300, nullptr);
    draw_text(42, 300, "\x01\x1F ");
    EXPECT_EQ(count_differences(before), 0);

    // The 9-pixel advance, glyph by glyph.
    std::vector<uint32_t> expected = before;
    reference_glyph(expected, 60, 300, 9 * ('A' - 32));
    reference_glyph(expected, 69, 300, 9 * (0xE9 - 32));
    draw_text(60, 300, "A\xE9");
    EXPECT_EQ(count_differences(expected), 0);
}

TEST_F(DrawFixture, PageDrawsTheVisibleLinesAtTheScrollPosition) {
    for (int i = 0; i < 60; ++i) current_page[i] = std::string(1 + i % 70, char('A' + i % 26));
    current_page[3][2] = '\0';  // a zero inside a line draws blank and does not end it
    const struct {
        int top_line, pixel_offset, page_length;
    } cases[] = {{0, 13, 50}, {5, -7, 50}, {10, 19, 12}, {3, 0, 3}, {40, 4, 60}};
    for (const auto& c : cases) {
        fill_patterned_frame();
        std::vector<uint32_t> expected(FrameBuffer, FrameBuffer + 800 * 600);
        for (int slot = 0; slot < 36; ++slot) {
            const int line = c.top_line + slot;
            if (line >= c.page_length) continue;
            const std::string& text = current_page[line];
            for (std::size_t k = 0; k < text.size(); ++k) {
                const int glyph = std::max(int(static_cast<unsigned char>(text[k])) - 32, 0);
                reference_glyph(expected, 42 + 9 * int(k), 185 + c.pixel_offset - 12 + 12 * slot, 9 * glyph);
            }
        }
        ScrollState = {c.pixel_offset, c.top_line, c.page_length, 0};
        draw_page();
        EXPECT_EQ(count_differences(expected), 0) << "top line " << c.top_line;
    }
}

TEST(BuiltInFont, SpaceIsBlankAndTheFullBlockFillsItsCell) {
    const ContentResource* font = content_find("font");
    if (font == nullptr) GTEST_SKIP() << "no font built in";
    viewer_reset();
    init_palette_and_font();
    EXPECT_EQ(FontPalette[0], 0u);
    EXPECT_EQ(FontPalette[255], 0xFFFFFFu);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(font_ink_row(0, i), 0) << "space, row " << i;
        EXPECT_EQ(font_ink_row(9 * (255 - 32), i), 0) << "code 255, row " << i;
        EXPECT_EQ(font_ink_row(9 * (219 - 32), i), 0x1FF) << "code 219, row " << i;
    }
}

}  // namespace
