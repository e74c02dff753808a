// The colour-tagged ticker, with a font whose every printable glyph is a
// solid block of 8 x 12 pixels, so that each 8-pixel cell shows its colour.
#include <algorithm>
#include <map>

#include "tests/viewer/viewer_fixture.h"
#include "viewer/text.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

namespace {

constexpr int ticker_row = 590;  // a row inside the ticker's 587..598

class TickerTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        FontPalette[255] = 0xFFFFFF;
        for (int g = 1; g < font_glyph_count; ++g)
            for (int r = 0; r < font_rows; ++r)
                for (int k = 0; k < 8; ++k) FontAtlas[r * font_atlas_width + g * font_glyph_width + k] = 255;
        text_build_ink_masks();
    }
    static void clear() { std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0u); }
    static uint32_t at(int x, int y) { return FrameBuffer[y * frame_width + x]; }

    // One letter per 8-pixel cell from x: W R G B D for the tag colours,
    // "." for nothing drawn, "?" for anything else.
    static std::string cells(int x, int count) {
        static const std::map<uint32_t, char> letters = {{0xFFFFFF, 'W'}, {0xFF5555, 'R'}, {0x55FF55, 'G'},
                                                         {0x5555FF, 'B'}, {0xBBBBBB, 'D'}, {0, '.'}};
        std::string out;
        for (int j = 0; j < count; ++j) {
            const auto it = letters.find(at(x + 8 * j + 3, ticker_row));
            out += it == letters.end() ? '?' : it->second;
        }
        return out;
    }
    // The columns of the ticker row that carry ink.
    static std::vector<int> ink_columns() {
        std::vector<int> out;
        for (int x = 0; x < frame_width; ++x)
            if (at(x, ticker_row) != 0) out.push_back(x);
        return out;
    }
};

TEST_F(TickerTest, TagsColourWhatFollowsAndBraceGroupsStayBlank) {
    struct Case {
        const char* text;
        const char* cells;
        char colour_after;
    };
    const Case cases[] = {
        {"AB", "WW", 'W'},
        {"A{R}BC", "W...RR", 'R'},
        {"{G}AB", "...GG", 'G'},
        {"{D}A{B}B{W}C", "...D...B...W", 'W'},
        {"A{x}B", "W...W", 'W'},  // not a tag: blank, no colour
        {"A{r}B", "W...W", 'W'},  // tags are upper case only
        {"A{RB", "WWWW", 'W'},    // no "}" two places on: drawn
        {"AB{R}", "WW...", 'W'},  // a tag that ends the text changes nothing
        {"A{", "WW", 'W'},
        {"A \x01"
         "B",
         "W..W", 'W'},  // space and control codes are blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clear();
        TickerState.colour = 0xFFFFFF;
        draw_tagged_text(42, 587, c.text);
        EXPECT_EQ(cells(42, static_cast<int>(std::string(c.cells).size())), c.cells);
        const std::map<char, uint32_t> colours = {{'W', 0xFFFFFF}, {'R', 0xFF5555}, {'G', 0x55FF55}};
        EXPECT_EQ(TickerState.colour, colours.at(c.colour_after));
    }
}

TEST_F(TickerTest, FlatGlyphsAreCutToTheTickerColumnsAndTheFrame) {
    struct Case {
        int x, y;
        int first_column, last_column, first_row, last_row;
    };
    const Case cases[] = {
        {38, 587, 42, 45, 587, 598},
        {752, 587, 752, 758, 587, 598},
        {300, 595, 300, 307, 595, 599},
        {300, -3, 300, 307, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        clear();
        TickerState.colour = 0xFF5555;
        draw_flat_glyph(c.x, c.y, 9 * ('A' - 32));
        int drawn = 0;
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < frame_width; ++x)
                if (at(x, y) != 0) {
                    ++drawn;
                    EXPECT_TRUE(x >= c.first_column && x <= c.last_column && y >= c.first_row &&
                                y <= c.last_row)
                        << x << ", " << y;
                }
        EXPECT_EQ(drawn, (c.last_column - c.first_column + 1) * (c.last_row - c.first_row + 1));
    }
}

TEST_F(TickerTest, FirstTenFramesAreEmptyAndMoveOnePixelEach) {
    ticker_text = std::string(101, ' ') + "HELLO WORLD";
    const struct {
        int x, index;
    } after[] = {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0}, {-7, 0}, {-8, 0}, {-1, 1}, {-2, 1}};
    for (const auto& a : after) {
        clear();
        draw_ticker();
        EXPECT_TRUE(ink_columns().empty());
        EXPECT_EQ(TickerState.x, a.x);
        EXPECT_EQ(TickerState.index, a.index);
    }
    // The first message enters at the right and moves one pixel per frame,
    // across the character steps too.
    int frames = 10, leftmost = -1;
    do {
        clear();
        draw_ticker();
        ++frames;
        ASSERT_LT(frames, 2000);
    } while (ink_columns().empty());
    leftmost = ink_columns().front();
    EXPECT_GE(leftmost, 751);
    EXPECT_EQ(ink_columns().back(), 758);
    for (int i = 1; i <= 20; ++i) {
        clear();
        draw_ticker();
        ASSERT_FALSE(ink_columns().empty());
        EXPECT_EQ(ink_columns().front(), leftmost - i);
    }
}

TEST_F(TickerTest, AfterTheLastCharacterEightEmptyFramesThenFromTheStart) {
    ticker_text = "ABCDEFGHIJ";
    // (length + 1) x 8 frames a cycle, after the first nine.
    for (int i = 0; i < 9 + 8 * 10; ++i) draw_ticker();
    ASSERT_EQ(TickerState.index, 0);
    ASSERT_EQ(TickerState.x, -1);
    for (int i = 0; i < 8; ++i) {
        clear();
        draw_ticker();
        EXPECT_TRUE(ink_columns().empty()) << "frame " << i;
    }
    EXPECT_EQ(TickerState.index, 1);
    EXPECT_EQ(TickerState.x, -1);
    clear();
    draw_ticker();
    // Drawn at x -1: "F" at 39 reaches into column 42, "G" stands at 47.
    EXPECT_EQ(ink_columns().front(), 42);
    EXPECT_EQ(cells(46, 4), "WWWW");
}

TEST_F(TickerTest, ALeadingTagKeepsItsColourAfterItScrollsOut) {
    ticker_text = "{G}ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 9 + 8 * 20; ++i) {
        clear();
        draw_ticker();
        for (int x : ink_columns()) ASSERT_EQ(at(x, ticker_row), 0x55FF55u) << "frame " << i << ", x " << x;
    }
    EXPECT_GT(TickerState.index, 4);  // the tag is long gone
    EXPECT_EQ(TickerState.pending_colour, 0x55FF55u);
}

}  // namespace
