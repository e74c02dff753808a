// The glyph art and cursor readers: every rule of the sources, broken once.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "tools/artgen/artgen.h"
#include "tools/fontbuild/glyph_art.h"

namespace {

// A well-formed font: every glyph paper, glyph 65 with one ink pixel. The
// header of glyph 32 is on line 3 and each glyph takes 14 lines (a blank
// line, the header, 12 rows), so the header of code k is on line
// 3 + 14 (k - 32) and its row r on the line after that plus r.
std::vector<std::string> fixture_lines() {
    std::vector<std::string> lines = {"; a test font", ";"};
    for (int code = 32; code <= 255; ++code) {
        lines.push_back(std::to_string(code) + " ? TEST GLYPH");
        for (int row = 0; row < 12; ++row) lines.push_back(code == 65 && row == 1 ? "....#...." : ".........");
        lines.push_back("");
    }
    return lines;
}

constexpr int header_line(int code) { return 3 + 14 * (code - 32); }

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(GlyphArt, WellFormedArtGivesItsPixels) {
    GlyphArt art;
    std::string error;
    std::string text = join(fixture_lines());
    ASSERT_TRUE(glyph_art_parse(text, art, error)) << error;
    EXPECT_EQ(art.ink[65 - 32][1][4], 1);
    EXPECT_EQ(art.ink[65 - 32][1][3], 0);
    EXPECT_EQ(art.ink[65 - 32][0][4], 0);

    // files saved with CR LF line ends read the same
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    GlyphArt again;
    ASSERT_TRUE(glyph_art_parse(crlf, again, error)) << error;
    EXPECT_EQ(std::memcmp(&art, &again, sizeof art), 0);
}

struct BrokenArt {
    const char* rule;
    std::function<void(std::vector<std::string>&)> breakit;
    const char* message;  // the start of the error
};

class GlyphArtErrors : public testing::TestWithParam<BrokenArt> {};

TEST_P(GlyphArtErrors, NameTheLineAndColumn) {
    std::vector<std::string> lines = fixture_lines();
    GetParam().breakit(lines);
    GlyphArt art;
    std::string error;
    EXPECT_FALSE(glyph_art_parse(join(lines), art, error));
    EXPECT_EQ(error.substr(0, std::string(GetParam().message).size()), GetParam().message) << error;
}

// line indices into fixture_lines() are one less than the line numbers
INSTANTIATE_TEST_SUITE_P(
    EveryRule, GlyphArtErrors,
    testing::Values(
        BrokenArt{"header", [](auto& l) { l[header_line(40) - 1] = "forty ( LEFT PARENTHESIS"; },
                  "line 115: expected the header of glyph 40"},
        BrokenArt{"order", [](auto& l) { l[header_line(40) - 1] = "41 ) RIGHT PARENTHESIS"; },
                  "line 115: glyph 41 where glyph 40 was expected"},
        BrokenArt{"rows", [](auto& l) { l.erase(l.begin() + header_line(40) + 11); },
                  "line 127: glyph 40 (header on line 115) has 11 rows"},
        BrokenArt{"short row", [](auto& l) { l[header_line(40) + 2] = "........"; },
                  "line 118, column 9: row 2 of glyph 40 has 8 pixels"},
        BrokenArt{"long row", [](auto& l) { l[header_line(40) + 2] = ".........."; },
                  "line 118, column 10: row 2 of glyph 40 has 10 pixels"},
        BrokenArt{"character", [](auto& l) { l[header_line(40) + 2] = "...o....."; },
                  "line 118, column 4: 'o' in glyph 40 is neither"},
        BrokenArt{"too few", [](auto& l) { l.resize(l.size() - 14); },
                  "end of file after 223 glyphs: the font needs 224"},
        BrokenArt{"too many", [](auto& l) { l.push_back("256 ? ONE TOO MANY"); },
                  "line 3139: \"256 ? ONE TOO MANY\" after glyph 255"},
        BrokenArt{"blank space", [](auto& l) { l[header_line(32) + 5] = "#........"; },
                  "glyph 32 has ink: codes 32 and 255 are blank"},
        BrokenArt{"blank 255", [](auto& l) { l[header_line(255) + 11] = "........#"; },
                  "glyph 255 has ink: codes 32 and 255 are blank"}),
    [](const testing::TestParamInfo<BrokenArt>& info) {
        std::string name;
        for (const char* c = info.param.rule; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(GlyphArt, ToolNamesTheFileAndWritesNothing) {
    std::vector<std::string> lines = fixture_lines();
    lines[header_line(33) + 3] = "....x....";
    const std::string source = std::string(QV_TEST_DIR) + "/broken_glyphs.txt";
    const std::string output = std::string(QV_TEST_DIR) + "/broken_font.bin";
    std::ofstream(source) << join(lines);
    std::remove(output.c_str());
    const std::string log = std::string(QV_TEST_DIR) + "/broken_font.log";
    const int status = std::system((std::string(QV_FONTBUILD) + " " + source + " " + output + " 2>" + log).c_str());
    EXPECT_NE(status, 0);
    std::ifstream in(log);
    std::string message;
    std::getline(in, message);
    EXPECT_EQ(message, "fontbuild: " + source + ": line 21, column 5: 'x' in glyph 33 is neither '#' (ink) nor '.' (paper)");
    EXPECT_FALSE(std::ifstream(output).good());
}

struct BrokenCursor {
    const char* rule;
    std::function<void(std::vector<std::string>&)> breakit;
    const char* message;
};

class CursorErrors : public testing::TestWithParam<BrokenCursor> {};

std::vector<std::string> cursor_lines() {
    std::vector<std::string> lines = {"; a cursor"};
    for (int row = 0; row < 14; ++row) lines.push_back(std::string(14, static_cast<char>('0' + row % 4)));
    return lines;
}

TEST(CursorSource, WellFormedSourceGivesItsCodes) {
    unsigned char codes[196];
    std::string error;
    ASSERT_TRUE(artgen_cursor_parse(join(cursor_lines()), codes, error)) << error;
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[14 * 3 + 13], 3);
    EXPECT_EQ(codes[195], 1);
}

TEST_P(CursorErrors, NameTheLineAndColumn) {
    std::vector<std::string> lines = cursor_lines();
    GetParam().breakit(lines);
    unsigned char codes[196];
    std::string error;
    EXPECT_FALSE(artgen_cursor_parse(join(lines), codes, error));
    EXPECT_EQ(error.substr(0, std::string(GetParam().message).size()), GetParam().message) << error;
}

INSTANTIATE_TEST_SUITE_P(
    EveryRule, CursorErrors,
    testing::Values(BrokenCursor{"code", [](auto& l) { l[5][7] = '4'; }, "line 6, column 8: '4' is not a cursor code"},
                    BrokenCursor{"short", [](auto& l) { l[5].pop_back(); }, "line 6: 13 codes, a cursor row has 14"},
                    BrokenCursor{"missing", [](auto& l) { l.pop_back(); }, "end of file after 13 rows"},
                    BrokenCursor{"extra", [](auto& l) { l.push_back(std::string(14, '0')); },
                                 "line 16: a fifteenth row"}),
    [](const testing::TestParamInfo<BrokenCursor>& info) { return std::string(info.param.rule); });

}  // namespace
