// Find in the issue and copying the lines in view, through whole frames of
// the interface on small pages of our own.
#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "tools/shot/shot_script.h"
#include "viewer/draw.h"
#include "viewer/find.h"
#include "viewer/pages.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

// What the reader does: types text, or taps a key (Shift held around it).
struct Step {
    const char* text;  // typed, or null
    int vk = 0;
    bool shifted = false;
    bool held = false;  // the key stays down for a frame
};
Step type(const char* text) { return {text}; }
Step tap(int vk, bool shifted = false) { return {nullptr, vk, shifted}; }
// ESC is read when it is down and was pressed since the last frame.
Step escape() { return {nullptr, vk_escape, false, true}; }

class FindTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        start_in_interface();
        plain_background(0);
        // Every page 60 lines of filler that nothing below looks for.
        for (int n = 1; n <= page_count; ++n) make_page(n, 60);
        for (int n = 1; n <= page_count; ++n)
            for (int i = 0; i < 60; ++i) PageTable[i][n] = "filler " + std::to_string(n);
        load_page(1);
        frames(1);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(frame());
    }
    // One step: delivered in one frame, acted on in the next.
    static void act(const Step& step) {
        if (step.shifted) headless_key_down(vk_shift);
        if (step.text != nullptr) headless_type_text(step.text);
        if (step.vk != 0) headless_key_down(step.vk);
        if (step.vk != 0 && step.held) frames(2);
        if (step.vk != 0) headless_key_up(step.vk);
        frames(2);
        if (step.shifted) headless_key_up(vk_shift);
    }
    // The current match stands whole in the window, clear of the fades: the
    // text fades in over the window's top 50 rows and out over its bottom 25.
    // Near a page's top nothing brings it lower than the page's start puts it.
    static bool current_in_view() {
        FindMatch m{};
        if (!find_current_match(&m) || m.page != view_page()) return false;
        const int y = TextWindow.top + ScrollState.pixel_offset - 12 + 12 * (m.line - view_top_line());
        const bool at_page_top = view_top_line() == 0 && ScrollState.pixel_offset == 13;
        return (y >= TextWindow.top + 50 || (at_page_top && y >= TextWindow.top)) &&
               y + 11 <= TextWindow.bottom - 25;
    }
};

TEST_F(FindTest, TypingAndSteppingGoToTheMatches) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> places;  // (page, line) holding "Quasar Drift"
        int start_page, start_line;
        std::vector<Step> steps;
        const char* status;
        int page;                                      // the page shown at the end
        int top_line = -1;                             // the view's top line at the end, where it is checked
        const char* line = "  the Quasar Drift crew";  // what the places hold
    };
    const Case cases[] = {
        // six lines of context above the match, clear of the fade
        {"a match on another page opens it", {{7, 20}}, 1, 0, {type("/quasar")}, "1 of 1", 7, 14},
        {"overlapping matches count from the left, one after the other",
         {{5, 10}},
         1,
         0,
         {type("/aa")},
         "1 of 2",
         5,
         -1,
         "  aaaa"},
        {"the first match after the view", {{2, 5}, {4, 40}, {9, 3}}, 3, 10, {type("/quasar")}, "2 of 3", 4},
        {"past the last match it wraps round", {{2, 5}, {9, 3}}, 9, 10, {type("/quasar")}, "1 of 2", 2},
        {"Enter goes on and wraps",
         {{2, 5}, {9, 3}},
         1,
         0,
         {type("/quasar"), tap(vk_return), tap(vk_return)},
         "1 of 2",
         2},
        {"Shift+Enter goes back and wraps",
         {{2, 5}, {9, 3}},
         1,
         0,
         {type("/quasar"), tap(vk_return, true)},
         "2 of 2",
         9},
        {"n and N once the line is closed",
         {{2, 5}, {4, 40}, {9, 3}},
         1,
         0,
         {type("/quasar"), escape(), type("n"), type("n"), type("N")},
         "2 of 3",
         4},
        {"capitals find small letters", {{6, 20}}, 1, 0, {type("/QUASAR DRIFT")}, "1 of 1", 6},
        {"no match leaves the view", {{6, 20}}, 3, 0, {type("/xyz")}, "not found", 3},
        {"Backspace finds again", {{6, 20}}, 3, 0, {type("/quasars"), tap(vk_back)}, "1 of 1", 6},
        {"an empty find looks for nothing", {{6, 20}}, 3, 0, {type("/"), tap(vk_return)}, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        find_reset();
        for (int n = 1; n <= page_count; ++n)
            for (int i = 0; i < 60; ++i) PageTable[i][n] = "filler " + std::to_string(n);
        for (auto [page, line] : c.places) PageTable[line][page] = c.line;
        view_open(c.start_page, c.start_line);
        frames(1);
        for (const Step& step : c.steps) act(step);
        EXPECT_EQ(find_status(), c.status);
        EXPECT_EQ(view_page(), c.page);
        if (c.top_line >= 0) {
            EXPECT_EQ(view_top_line(), c.top_line);
        }
        if (std::string(c.status).find(" of ") != std::string::npos) {
            EXPECT_TRUE(current_in_view());
        }
    }
}

TEST_F(FindTest, TheWebFieldsTextIsFoundAsTypedAndStepsGoOn) {
    find_reset();
    for (auto [page, line] : {std::pair{2, 5}, {4, 40}, {9, 3}})
        PageTable[line][page] = "  the Quasar Drift crew";
    view_open(3, 0);
    // Each edit of the field is the whole text anew, from the match shown.
    for (const char* text : {"Q", "Qua", "QUASAR D"}) find_set_text(text);
    EXPECT_EQ(find_status(), "2 of 3");
    EXPECT_EQ(view_page(), 4);
    EXPECT_TRUE(current_in_view());
    find_step(1);
    EXPECT_EQ(find_status(), "3 of 3");
    EXPECT_EQ(view_page(), 9);
    find_step(-1);
    find_step(-1);
    EXPECT_EQ(find_status(), "1 of 3");
    find_set_text("\xE2\x82\xAC");  // not in the code page
    EXPECT_EQ(find_status(), "not in the font");
    find_set_text("");
    EXPECT_EQ(find_status(), "");
    EXPECT_FALSE(find_current_match(nullptr));
}

TEST_F(FindTest, AccentedCapitalsMatchTheirSmallLetters) {
    PageTable[8][5] =
        "\x8E"
        "ngel \x81"
        "ber";  // Ängel über, in the code page
    act(
        type("/\xC3\xA4ngel \xC3\x9C"
             "BER"));  // typed as äNGEL ÜBER
    EXPECT_EQ(find_status(), "1 of 1");
    EXPECT_EQ(view_page(), 5);
}

// A chart row: the match lies mid-row among the code page's rules, and the
// highlight covers exactly its cells, whatever the row holds round it.
TEST_F(FindTest, AMatchInAChartRowIsHighlightedOverItsCells) {
    PageTable[20][3] = "\xB3  3 \xB3 Zero Crossing   \xB3 Nullwave      \xB3  24.0 \xB3";
    act(type("/zero crossing"));
    ASSERT_EQ(find_status(), "1 of 1");
    frames(1);
    FindMatch m{};
    ASSERT_TRUE(find_current_match(&m));
    EXPECT_EQ(m.column, 7);
    const int y = TextWindow.top + ScrollState.pixel_offset - 12 + 12 * (m.line - ScrollState.top_line);
    const uint32_t* frame = headless_last_frame();
    // The space inside the match (column 7 + 4), and the spaces just outside it.
    auto at = [&](int column) { return frame[(y + 6) * frame_width + TextWindow.left + 9 * column + 4]; };
    EXPECT_EQ(at(11), blend_pixel(0, find_current_colour));
    EXPECT_EQ(at(6), 0u);
    EXPECT_EQ(at(20), 0u);
}

TEST_F(FindTest, EscapeClosesOnlyTheFindLineThenLeaves) {
    act(type("/fill"));
    ASSERT_TRUE(find_line_open());
    act(escape());  // the viewer stays
    EXPECT_FALSE(find_line_open());
    EXPECT_EQ(find_text(), "fill");  // the find stays for n and N
    headless_key_down(vk_escape);
    frames(1);
    EXPECT_FALSE(frame());
}

TEST_F(FindTest, TheLineRefusesWhatItCannotTakeAndStaysUsable) {
    struct Case {
        const char* name;
        std::string typed;
        std::string text;  // what the line holds afterwards
        const char* status;
    };
    const std::string long_text(60, 'q');
    const Case cases[] = {
        {"longer than the line", long_text, std::string(find_max_length, 'q'), "line full"},
        {"a character the code page lacks",
         "fi\xE2\x82\xAC"
         "ll",
         "fill", nullptr},
        {"only characters the code page lacks", "\xE2\x82\xAC\xF0\x9F\x99\x82", "", "not in the font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        find_reset();
        view_open(1, 0);
        act(type(("/" + c.typed).c_str()));
        EXPECT_EQ(find_text(), c.text);
        // (null: the refusal was overtaken by the characters after it)
        if (c.status != nullptr) {
            EXPECT_EQ(find_status(), c.status);
        }
    }
    // A blank glyph cannot be found by eye: refused too.
    find_reset();
    for (int row = 0; row < 12; ++row) GlyphInkMask[font_glyph_index(0xB0)][row] = 0;
    act(type("/\xE2\x96\x91"));  // U+2591, the code page's 0xB0
    EXPECT_EQ(find_text(), "");
    EXPECT_EQ(find_status(), "not in the font");
}

TEST_F(FindTest, TypedCharactersGoToTheLineNotToTheReadersKeys) {
    make_page(4, 400);
    load_page(4);
    frames(1);
    act(type("/"));
    headless_key_down(vk_space);
    headless_type_text(" ");
    headless_key_up(vk_space);
    frames(40);
    EXPECT_EQ(view_top_line(), 0);  // a space typed into the line does not page
    EXPECT_EQ(find_text(), " ");
    act(type("n"));
    EXPECT_EQ(find_text(), " n");
}

TEST_F(FindTest, CtrlCCopiesTheLinesInViewAsUtf8) {
    make_page(2, 200);
    PageTable[41][2] = "caf\x82 \xB3";  // café │
    view_open(2, 40);
    frames(1);
    headless_key_down(vk_control);
    headless_key_down(vk_c);
    headless_key_up(vk_c);
    frames(2);
    headless_key_up(vk_control);
    std::string expected = "line 40\ncaf\xC3\xA9 \xE2\x94\x82\n";
    // 40 .. 71 whole, 72 with 10 of its 12 rows above the window's foot
    for (int i = 42; i <= 72; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(headless_clipboard(), expected);
}

// A shot script types as a reader does: its text, inner spaces and all,
// ends at the statement's end.
TEST(ShotScriptType, TypesTheRestOfTheStatement) {
    ShotScript script;
    std::string error;
    ASSERT_TRUE(shot_parse("frame 3: type  /Zero  Crossing ; tap ENTER # next", &script, &error)) << error;
    ASSERT_EQ(script.statements.size(), 2u);
    EXPECT_EQ(script.statements[0].kind, ShotStatement::type);
    EXPECT_EQ(script.statements[0].text, "/Zero  Crossing");
    EXPECT_EQ(script.statements[1].a, vk_return);
    EXPECT_FALSE(shot_parse("frame 3: type", &script, &error));
}

}  // namespace
