// The page store, the keys, the mouse zones and the scroll motion.
#include <algorithm>
#include <cstdio>

#include "content/content.h"
#include "content/issue_shape.h"
#include "display/display.h"
#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/draw.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

// ---- the page store ----

using PageStoreTest = ViewerTest;

TEST_F(PageStoreTest, PageLengthIsTheFirstMarkerLine) {
    struct Case {
        const char* name;
        std::vector<int> markers;  // lines that hold "<END>"
        int length;
    };
    const Case cases[] = {
        {"marker after 39 lines", {39}, 39},
        {"no marker: only line 0 shows", {}, 1},
        {"marker on line 0: nothing shows", {0}, 0},
        {"the first of two markers", {5, 9}, 5},
        {"a marker on line 1 reads as not found yet", {1, 7}, 7},
        {"marker on the last line", {5000}, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < page_line_count; ++i) PageTable[i][4].assign(1, 'x');
        for (int m : c.markers) PageTable[m][4] = "<END>";
        PageTable[3][4] = "<END> ";  // not the marker: five characters and nothing more
        load_page(4);
        EXPECT_EQ(ScrollState.page_length, c.length);
    }
}

TEST_F(PageStoreTest, LoadingCopiesEveryLineAndPutsThePageBackToItsTop) {
    make_page(2, 60);
    PageTable[4999][2] = "after the marker";
    make_page(3, 10);
    load_page(2);
    ScrollState = {-3, 20, 60, -7};
    load_page(3);
    EXPECT_EQ(ScrollState.pixel_offset, 13);
    EXPECT_EQ(ScrollState.top_line, 0);
    EXPECT_EQ(ScrollState.page_length, 10);
    EXPECT_EQ(ScrollState.velocity, 0);
    // Lines past the marker are copied too: nothing of page 2 is left.
    EXPECT_EQ(current_page[10], "<END>");
    EXPECT_EQ(current_page[59], "");
    EXPECT_EQ(current_page[4999], "");
}

TEST_F(PageStoreTest, ReloadingReusesTheLinesStorage) {
    for (int i = 0; i < 200; ++i) {
        PageTable[i][5] = std::string(80, 'a' + i % 26);
        PageTable[i][6] = std::string(70, 'z');
    }
    PageTable[200][5] = PageTable[200][6] = "<END>";
    load_page(5);
    std::vector<const char*> storage;
    for (int i = 0; i < 200; ++i) storage.push_back(current_page[i].data());
    load_page(6);
    load_page(5);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(current_page[i].data(), storage[i]) << "line " << i;
    EXPECT_EQ(current_page[199], std::string(80, 'a' + 199 % 26));
}

TEST_F(PageStoreTest, BuildContentFillsEveryColumnFromTheResources) {
    build_content();
    // the count compiled in and the shape the page build wrote agree, and
    // the program carries a resource for each page and none past the last
    EXPECT_EQ(content_issue_shape().page_count, page_count);
    char past_the_last[8];
    std::snprintf(past_the_last, sizeof past_the_last, "page%02d", page_count + 1);
    EXPECT_EQ(content_find(past_the_last), nullptr);
    EXPECT_EQ(std::vector<int>(menu_row_y, menu_row_y + 11),
              (std::vector<int>{8, 20, 32, 43, 54, 66, 77, 89, 100, 112, 123}));
    for (int i = 0; i < page_line_count; ++i) ASSERT_TRUE(PageTable[i][0].empty());
    for (int n = 1; n <= page_count; ++n) {
        SCOPED_TRACE(n);
        char name[8];
        std::snprintf(name, sizeof name, "page%02d", n);
        const ContentResource* page = content_find(name);
        ASSERT_NE(page, nullptr);
        const std::string text(reinterpret_cast<const char*>(page->data), page->size);
        const std::size_t marker = text.rfind("\n<END>");
        ASSERT_NE(marker, std::string::npos);
        const int marker_line = static_cast<int>(std::count(text.begin(), text.begin() + marker + 1, '\n'));
        load_page(n);
        EXPECT_EQ(ScrollState.page_length, marker_line);
        EXPECT_EQ(current_page[0] + "\n", text.substr(0, text.find('\n') + 1));
        EXPECT_EQ(current_page[marker_line + 1], "");
    }
}

// ---- keys, zones and scrolling, through whole frames of the interface ----

class InputTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        start_in_interface();
        plain_background(background);
        std::fill(std::begin(cursor_pixels), std::end(cursor_pixels), 0u);
        for (int n = 1; n <= 10; ++n) make_page(n, 100 + n);  // each page tells itself by its length
        make_page(7, 100);
        load_page(7);
    }
    // Input given now is delivered by the next frame's display_update and
    // acts from the frame after.
    static void deliver() { ASSERT_TRUE(frame()); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(frame());
    }
    static void key(int vk, bool down) { down ? headless_key_down(vk) : headless_key_up(vk); }

    static constexpr uint32_t background = 0x202020;
};

struct Scroll {
    int top_line, pixel_offset, velocity;
    bool operator==(const Scroll&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Scroll& s) {
    return out << "{line " << s.top_line << ", offset " << s.pixel_offset << ", speed " << s.velocity << "}";
}
Scroll scroll_now() { return {ScrollState.top_line, ScrollState.pixel_offset, ScrollState.velocity}; }

TEST_F(InputTest, DownBuildsUpSpeedAndStopsWithoutCoasting) {
    key(vk_down, true);
    deliver();
    const Scroll expected[] = {
        {0, 12, -1}, {0, 10, -2}, {0, 7, -3},
        {0, 3, -4},  {1, 10, -5},  // the offset fell below 0: one line on, 12 pixels back
        {1, 4, -6},  {2, 9, -7},  {2, 2, -7},
    };
    for (const Scroll& e : expected) {
        frames(1);
        EXPECT_EQ(scroll_now(), e);
    }
    key(vk_down, false);
    deliver();  // still held in this frame
    frames(1);
    EXPECT_EQ(scroll_now(), (Scroll{3, 7, -6}));  // the text stands, the speed eases
    frames(6);
    EXPECT_EQ(scroll_now(), (Scroll{3, 7, 0}));
}

TEST_F(InputTest, DownAtTheEndSinksTheOffsetByOneStepAtMost) {
    make_page(7, 40);  // the last line that scrolling reaches is 40 - 34 = 6
    load_page(7);
    key(vk_down, true);
    deliver();
    for (int i = 0; i < 120; ++i) {
        frames(1);
        ASSERT_LE(ScrollState.top_line, 6);
        ASSERT_GE(ScrollState.pixel_offset, -7);
    }
    const Scroll at_end = scroll_now();
    EXPECT_EQ(at_end.top_line, 6);
    EXPECT_GE(at_end.pixel_offset, -7);
    EXPECT_LE(at_end.pixel_offset, -1);
    frames(20);
    EXPECT_EQ(scroll_now(), at_end);
}

TEST_F(InputTest, UpAtTheTopRisesToNineteenAtMost) {
    key(vk_up, true);
    deliver();
    frames(10);
    EXPECT_EQ(scroll_now(), (Scroll{0, 13, 7}));  // a fresh page does not move up
    key(vk_up, false);
    key(vk_down, true);
    deliver();
    frames(30);
    key(vk_down, false);
    key(vk_up, true);
    deliver();
    int highest = -100;
    for (int i = 0; i < 200; ++i) {
        frames(1);
        if (ScrollState.top_line == 0) highest = std::max(highest, ScrollState.pixel_offset);
    }
    EXPECT_EQ(ScrollState.top_line, 0);
    EXPECT_GT(highest, 12);
    EXPECT_LE(highest, 19);
    EXPECT_EQ(ScrollState.pixel_offset, highest);  // it stays where it rose to
}

TEST_F(InputTest, EndStandsTheLastTopLineAndGoesFurtherThanScrolling) {
    // END's top line on pages of these lengths; a page shorter than a window
    // (the issue's pages 6 and 10 end at lines 29 and 27) keeps line 0 on top
    const struct {
        int length;
        int top_line;
    } ends[] = {{39, 6}, {34, 1}, {33, 0}, {29, 0}, {27, 0}, {1, 0}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.length);
        make_page(7, e.length);
        load_page(7);
        headless_key_down(vk_end);
        headless_key_up(vk_end);
        deliver();
        frames(1);
        EXPECT_EQ(scroll_now(), (Scroll{e.top_line, 13, 0}));
    }
    make_page(7, 39);
    load_page(7);
    headless_key_down(vk_end);
    headless_key_up(vk_end);
    deliver();
    frames(1);
    key(vk_down, true);
    deliver();
    frames(20);
    EXPECT_EQ(scroll_now(), (Scroll{6, 13, 0}));  // 6 is not below 39 - 34
    key(vk_down, false);
    key(vk_up, true);
    deliver();
    frames(3);
    EXPECT_LT(ScrollState.top_line, 6);
}

TEST_F(InputTest, HomeAndEndKeepTheOffset) {
    key(vk_down, true);
    deliver();
    frames(6);  // {1, 4, -6}
    key(vk_down, false);
    deliver();  // {2, 9, -7}: still held in this frame
    frames(8);  // the speed back to 0
    ASSERT_EQ(scroll_now(), (Scroll{2, 9, 0}));
    const struct {
        int vk;
        Scroll after;
    } taps[] = {{vk_end, {100 - 33, 9, 0}}, {vk_home, {0, 9, 0}}};
    for (const auto& t : taps) {
        headless_key_down(t.vk);
        headless_key_up(t.vk);
        deliver();
        frames(1);
        EXPECT_EQ(scroll_now(), t.after);
    }
}

TEST_F(InputTest, BothDirectionsActInOneFrameDownFirst) {
    key(vk_down, true);
    key(vk_up, true);
    deliver();
    frames(3);
    // Each frame: down takes the speed to -1 and moves a pixel, up brings it back to 0.
    EXPECT_EQ(scroll_now(), (Scroll{0, 10, 0}));
}

TEST_F(InputTest, ArrowsScrollLikeTheKeys) {
    struct Case {
        const char* name;
        int x, y, vk;
    };
    const Case cases[] = {{"down arrow", 720, 190, vk_down}, {"up arrow", 745, 190, vk_up}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Scroll> by_key, by_mouse;
        for (int way = 0; way < 2; ++way) {
            load_page(7);
            ScrollState.top_line = 20;
            if (way == 0) {
                key(c.vk, true);
            } else {
                headless_mouse_move(c.x, c.y);
                headless_left_button(1);
            }
            deliver();
            for (int i = 0; i < 12; ++i) {
                frames(1);
                (way == 0 ? by_key : by_mouse).push_back(scroll_now());
            }
            key(c.vk, false);
            headless_left_button(0);
            headless_mouse_move(300, 300);
            deliver();
        }
        EXPECT_EQ(by_key, by_mouse);
    }
}

TEST_F(InputTest, MenuRowsAndTheGapsBetweenThem) {
    struct Case {
        int x, y, request;
    };
    const Case cases[] = {
        {583, 8, 1},    {781, 18, 1},   {600, 19, 0},                 // one pixel between rows 1 and 2
        {600, 20, 2},   {600, 31, 0},   {600, 42, 3},  {600, 43, 4},  // rows 3 and 4 touch
        {582, 25, 0},   {782, 25, 0},                                 // the zone leaves out both edge columns
        {600, 122, 10}, {600, 133, 11}, {600, 134, 0},
    };
    headless_left_button(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        headless_mouse_move(c.x, c.y);
        deliver();
        frames(1);
        EXPECT_EQ(InputState.page_request, c.request);
    }
}

TEST_F(InputTest, HighlightsCoverTheirRectanglesOnly) {
    struct Case {
        const char* name;
        int mouse_x, mouse_y;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"quit mark", 9, 9, 0, 0, 12, 8},  // wider than its zone, and less tall
        {"down arrow", 712, 197, 712, 182, 729, 198},
        {"up arrow", 755, 182, 739, 182, 756, 198},
        {"menu row 4", 700, 53, 582, 43, 782, 53},
    };
    const uint32_t lit = blend_pixel(background, highlight_colour);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_mouse_move(c.mouse_x, c.mouse_y);
        deliver();
        frames(1);
        const uint32_t* f = headless_last_frame();
        auto at = [f](int x, int y) { return f[y * frame_width + x]; };
        EXPECT_EQ(at(c.left, c.top), lit);
        EXPECT_EQ(at(c.right, c.top), lit);
        EXPECT_EQ(at(c.left, c.bottom), lit);
        EXPECT_EQ(at(c.right, c.bottom), lit);
        if (c.left > 0) {
            EXPECT_EQ(at(c.left - 1, c.top), background);
        }
        EXPECT_EQ(at(c.right + 1, c.bottom), background);
        EXPECT_EQ(at(c.left, c.bottom + 1), background);
    }
}

TEST_F(InputTest, PageKeysOverrideTheMenuAndTheHighestWins) {
    headless_mouse_move(600, 25);  // menu row 2
    headless_left_button(1);
    key(vk_f1 + 4, true);  // F5
    deliver();
    frames(1);
    EXPECT_EQ(ScrollState.page_length, 105);
    key(vk_f1 + 2, true);  // F3 as well: F5 is tested later and wins
    deliver();
    frames(1);
    EXPECT_EQ(ScrollState.page_length, 105);
    key(vk_f1 + 2, false);
    key(vk_f1 + 4, false);
    deliver();
    frames(1);
    EXPECT_EQ(ScrollState.page_length, 102);  // the menu alone
}

TEST_F(InputTest, HoldingAPageKeyKeepsThePageAtItsTop) {
    key(vk_f1 + 6, true);  // F7
    key(vk_down, true);
    deliver();
    frames(10);
    // Reloaded before every scroll step: the step never accumulates.
    EXPECT_EQ(scroll_now(), (Scroll{0, 12, -1}));
}

TEST_F(InputTest, MusicSwitchesAtMostOnceIn40Frames) {
    static const unsigned char not_a_module[] = "not a module";
    module_bytes = not_a_module;  // a restart that fails still counts as switched on
    module_size = sizeof not_a_module;
    struct Step {
        int frames_before;  // frames run before the press is given
        bool by_menu;       // the music row of the menu instead of F11
        int music_off_after;
    };
    const Step steps[] = {
        {0, false, 1},   // the first switch stops the music
        {20, false, 1},  // 21 frames later: too soon, ignored
        {20, true, 0},   // 44 frames after the switch: restarted, here by the menu
        {0, false, 0},   // at once again: ignored
    };
    music_calls().clear();
    for (const Step& s : steps) {
        frames(s.frames_before);
        if (s.by_menu) {
            headless_mouse_move(600, content_issue_shape().rows.back().top + 5);  // the music row
            headless_left_button(1);
        } else {
            headless_key_down(vk_f11);
            headless_key_up(vk_f11);
        }
        deliver();
        frames(1);
        headless_left_button(0);
        headless_mouse_move(300, 300);
        EXPECT_EQ(MusicToggle.music_off, s.music_off_after);
    }
    ASSERT_EQ(music_calls().size(), 2u);
    EXPECT_EQ(music_calls()[0].source, nullptr);
    EXPECT_EQ(music_calls()[1].source, not_a_module);
    EXPECT_EQ(music_calls()[1].size, sizeof not_a_module);
    EXPECT_EQ(music_calls()[1].kind, 1);
}

}  // namespace
