// The glyph art and cursor readers: every rule of the sources, broken once.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "content/cp437.h"
#include "tests/common/tool_run.h"
#include "tools/artgen/artgen.h"
#include "tools/fontbuild/glyph_art.h"

namespace {

// The header of a glyph as the font's own file writes it.
std::string header_of(int code) {
    // Code 65 gives "65 A TEST GLYPH" and code 32 gives "32 - TEST GLYPH". The character is
    // appended as UTF-8, so a header above code 127 holds more bytes than characters.
    std::string text = std::to_string(code) + " ";
    if (code == 32 || code == 255)
        text += "-";  // the blanks
    else
        cp437_append_utf8(text, cp437_code_point(code));
    return text + " TEST GLYPH";
}

// A well-formed font: every glyph paper, glyph 65 with one ink pixel. The
// header of glyph 32 is on line 3 and each glyph takes 14 lines (the header,
// 12 rows, a blank line), so the header of code k is on line 3 + 14 (k - 32)
// and its row r on the line after that plus r.
std::vector<std::string> fixture_lines() {
    std::vector<std::string> lines = {"; a test font", ";"};
    // The loop makes 224 glyphs of 14 lines, which with the two comment lines is 3138 lines. The
    // expected places near the end of the file rest on that count: dropping the last 14 lines
    // leaves 3124, and an added line is number 3139.
    for (int code = 32; code <= 255; ++code) {
        lines.push_back(header_of(code));
        for (int row = 0; row < 12; ++row)
            lines.push_back(code == 65 && row == 1 ? "....#...." : ".........");
        lines.push_back("");
    }
    return lines;
}

constexpr int header_line(int code) { return 3 + 14 * (code - 32); }

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    // Each line, the last one too, ends with a newline, so element i of the vector is line i + 1
    // of the text the parser counts.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Turns the faults into text for the failure messages, one "line:column: message" per fault.
std::string listed(const std::vector<ToolFault>& faults) {
    std::string text;
    for (const ToolFault& f : faults)
        text += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.message + "\n";
    return text;
}

TEST(GlyphArt, WellFormedArtGivesItsPixels) {
    GlyphArt art;
    std::vector<ToolFault> faults;
    std::string text = join(fixture_lines());
    ASSERT_TRUE(glyph_art_parse(text, art, faults)) << listed(faults);
    // The ink array is indexed by code minus 32, then row, then column, so the one '#' of the
    // fixture is at [33][1][4]. The next two checks look at its left neighbour and at the pixel
    // above, which would catch a shift by one.
    EXPECT_EQ(art.ink[65 - 32][1][4], 1);
    EXPECT_EQ(art.ink[65 - 32][1][3], 0);
    EXPECT_EQ(art.ink[65 - 32][0][4], 0);

    // files saved with CR LF line ends read the same
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    GlyphArt again;
    ASSERT_TRUE(glyph_art_parse(crlf, again, faults)) << listed(faults);
    // Compares the two results byte for byte, so a carriage return that changed something in a
    // glyph other than 65 would show as well.
    EXPECT_EQ(std::memcmp(&art, &again, sizeof art), 0);
}

// One way to break the fixture and the single fault it must give. The breakit function edits the
// lines in place by index, while line and column are the 1-based numbers the parser reports. A
// short row is reported at the first missing column (8 pixels, column 9) and a long one at the
// first extra column (10 pixels, column 10).
struct BrokenArt {
    const char* rule;
    std::function<void(std::vector<std::string>&)> breakit;
    int line, column;
    const char* message;  // the start of the error
};

class GlyphArtErrors : public testing::TestWithParam<BrokenArt> {};

// Runs once per BrokenArt of the table below. Each run starts from a fresh fixture, so the edits
// of one case do not reach the next.
TEST_P(GlyphArtErrors, NameTheLineAndColumnOnce) {
    std::vector<std::string> lines = fixture_lines();
    GetParam().breakit(lines);
    GlyphArt art;
    std::vector<ToolFault> faults;
    EXPECT_FALSE(glyph_art_parse(join(lines), art, faults));
    // the parser finds its feet again: one slip, one message
    ASSERT_EQ(faults.size(), 1u) << listed(faults);
    // The faults are indexed only after the ASSERT on their count. With an EXPECT there, an empty
    // list would be read out of bounds.
    EXPECT_EQ(faults[0].line, GetParam().line) << faults[0].message;
    EXPECT_EQ(faults[0].column, GetParam().column) << faults[0].message;
    // Cuts the message to the length of the expected text, so the table needs just the start of a
    // message and the parser may add an explanation after it.
    EXPECT_EQ(faults[0].message.substr(0, std::string(GetParam().message).size()), GetParam().message);
}

// line indices into fixture_lines() are one less than the line numbers
INSTANTIATE_TEST_SUITE_P(
    EveryRule, GlyphArtErrors,
    testing::Values(
        BrokenArt{"header", [](auto& l) { l[header_line(40) - 1] = "forty ( LEFT PARENTHESIS"; }, 115, 1,
                  "expected the header of glyph 40"},
        BrokenArt{"order", [](auto& l) { l[header_line(40) - 1] = "41 ) RIGHT PARENTHESIS"; }, 115, 1,
                  "glyph 41 where glyph 40 was expected"},
        BrokenArt{"outside the codes", [](auto& l) { l[header_line(40) - 1] = "300 ( LEFT PARENTHESIS"; },
                  115, 1, "code 300 is outside the font (codes 32 to 255)"},
        BrokenArt{"character outside the font",
                  [](auto& l) { l[header_line(65) - 1] = "65 \xE2\x82\xAC EURO"; }, 465, 4,
                  "U+20AC in the header of glyph 65 is outside the font"},
        BrokenArt{"byte that is no text", [](auto& l) { l[header_line(65) - 1] = "65 \xFF LETTER"; }, 465, 4,
                  "byte 0xFF in the header of glyph 65 is not UTF-8 text"},
        BrokenArt{"character of another code", [](auto& l) { l[header_line(66) - 1] = "66 A LETTER"; }, 479,
                  4, "the header of glyph 66 shows 'A', the character of code 65; code 66 shows 'B'"},
        BrokenArt{"no character", [](auto& l) { l[header_line(66) - 1] = "66"; }, 479, 4,
                  "the header of glyph 66 has no character"},
        BrokenArt{"rows", [](auto& l) { l.erase(l.begin() + header_line(40) + 11); }, 127, 1,
                  "glyph 40 (header on line 115) has 11 rows"},
        BrokenArt{"short row", [](auto& l) { l[header_line(40) + 2] = "........"; }, 118, 9,
                  "row 2 of glyph 40 has 8 pixels"},
        BrokenArt{"long row", [](auto& l) { l[header_line(40) + 2] = ".........."; }, 118, 10,
                  "row 2 of glyph 40 has 10 pixels"},
        BrokenArt{"character", [](auto& l) { l[header_line(40) + 2] = "...o....."; }, 118, 4,
                  "'o' in glyph 40 is neither"},
        BrokenArt{"too few", [](auto& l) { l.resize(l.size() - 14); }, 3124, 1,
                  "end of file before glyph 255: the font needs 224 glyphs"},
        BrokenArt{"too many", [](auto& l) { l.push_back("256 ? ONE TOO MANY"); }, 3139, 1,
                  "\"256 ? ONE TOO MANY\" after glyph 255"},
        BrokenArt{"blank space", [](auto& l) { l[header_line(32) + 5] = "#........"; }, 9, 1,
                  "glyph 32 has ink: codes 32 and 255 are blank"},
        BrokenArt{"blank 255", [](auto& l) { l[header_line(255) + 11] = "........#"; }, 3137, 9,
                  "glyph 255 has ink: codes 32 and 255 are blank"}),
    [](const testing::TestParamInfo<BrokenArt>& info) {
        // GoogleTest wants parameter names made of letters, digits and underscores, and no two
        // alike in a suite. "too few" becomes "too_few", so two rules must not differ in
        // punctuation alone. The cast matters because isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char* c = info.param.rule; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Quotes both paths for the shell, so a folder name with a space stays one argument.
ToolRun run_fontbuild(const std::string& source, const std::string& output) {
    return tool_run(std::string(QV_FONTBUILD) + " " + shell_quoted(source) + " " + shell_quoted(output),
                    std::string(QV_TEST_DIR) + "/fontbuild.log");
}

TEST(GlyphArt, ToolListsEveryFaultAndWritesNothing) {
    std::vector<std::string> lines = fixture_lines();
    lines[header_line(33) + 3] = "....x....";
    lines[header_line(90) - 1] = "90 Y LETTER";
    const std::string source = std::string(QV_TEST_DIR) + "/broken_glyphs.txt";
    const std::string output = std::string(QV_TEST_DIR) + "/broken_font.bin";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it.
    std::ofstream(source) << join(lines);
    // Removes what an earlier run may have left, so that the check at the end speaks of this run
    // alone.
    std::remove(output.c_str());
    const ToolRun run = run_fontbuild(source, output);
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.error_lines.size(), 2u);
    EXPECT_EQ(run.error_lines[0],
              source + ":21:5: error: 'x' in glyph 33 is neither '#' (ink) nor '.' (paper)");
    EXPECT_EQ(
        run.error_lines[1],
        source +
            ":815:4: error: the header of glyph 90 shows 'Y', the character of code 89; code 90 shows 'Z'");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The cursor counterpart of BrokenArt: an edit of cursor_lines() and the one fault that must
// follow.
struct BrokenCursor {
    const char* rule;
    std::function<void(std::vector<std::string>&)> breakit;
    int line, column;
    const char* message;
};

class CursorErrors : public testing::TestWithParam<BrokenCursor> {};

// One comment line, then 14 rows of 14 codes, where row r repeats the digit r % 4. Row r is
// therefore element r + 1 and stands on line r + 2.
std::vector<std::string> cursor_lines() {
    std::vector<std::string> lines = {"; a cursor"};
    for (int row = 0; row < 14; ++row) lines.push_back(std::string(14, static_cast<char>('0' + row % 4)));
    return lines;
}

TEST(CursorSource, WellFormedSourceGivesItsCodes) {
    unsigned char codes[196];
    std::vector<ToolFault> faults;
    ASSERT_TRUE(artgen_cursor_parse(join(cursor_lines()), codes, faults)) << listed(faults);
    EXPECT_EQ(codes[0], 0);
    // The codes lie row after row, 14 to a row: index 14 * 3 + 13 = 55 is the last code of row 3,
    // whose digit is 3. Index 195 is the last code of row 13, and 13 % 4 = 1.
    EXPECT_EQ(codes[14 * 3 + 13], 3);
    EXPECT_EQ(codes[195], 1);
}

TEST_P(CursorErrors, NameTheLineAndColumn) {
    std::vector<std::string> lines = cursor_lines();
    GetParam().breakit(lines);
    unsigned char codes[196];
    std::vector<ToolFault> faults;
    EXPECT_FALSE(artgen_cursor_parse(join(lines), codes, faults));
    ASSERT_EQ(faults.size(), 1u) << listed(faults);
    EXPECT_EQ(faults[0].line, GetParam().line) << faults[0].message;
    EXPECT_EQ(faults[0].column, GetParam().column) << faults[0].message;
    EXPECT_EQ(faults[0].message.substr(0, std::string(GetParam().message).size()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRule, CursorErrors,
    testing::Values(
        BrokenCursor{"code", [](auto& l) { l[5][7] = '4'; }, 6, 8, "'4' is not a cursor code"},
        BrokenCursor{"short", [](auto& l) { l[5].pop_back(); }, 6, 14, "13 codes, a cursor row has 14"},
        BrokenCursor{"missing", [](auto& l) { l.pop_back(); }, 14, 1, "end of file after 13 rows"},
        BrokenCursor{"extra", [](auto& l) { l.push_back(std::string(14, '0')); }, 16, 1, "a fifteenth row"}),
    [](const testing::TestParamInfo<BrokenCursor>& info) { return std::string(info.param.rule); });

}  // namespace
