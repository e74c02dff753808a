// No press is lost: a key or button that goes down and up between two frames
// acts once, a hold acts every frame, and the digits and P keep out of the
// find line's way. Through whole frames of the loop on the headless display.
#include <functional>

#include "content/issue_shape.h"
#include "display/display.h"
#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/pages.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

// The find line, held open by the test, or as find says (the test binary is
// linked with --wrap for find_line_open).
bool find_line_open_in_test = false;
extern "C" bool __real__Z14find_line_openv();
extern "C" bool __wrap__Z14find_line_openv() {
    return find_line_open_in_test || __real__Z14find_line_openv();
}

namespace {

// Where the interface's zones are, in FrameBuffer pixels: the menu's rows
// stand where the issue's shape puts them.
constexpr int menu_x = 650;
const int menu_row_3_y = content_issue_shape().rows.at(2).top + 4;
const int music_row_y = content_issue_shape().rows.back().top + 5;
constexpr int down_arrow_x = 720, down_arrow_y = 190;

class LatchTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        find_line_open_in_test = false;
        start_in_interface();
        for (int n = 1; n <= 10; ++n) make_page(n, 100 + n);  // each page tells itself by its length
        load_page(7);
        headless_mouse_move(300, 300);
        frames(1);
    }
    void TearDown() override {
        find_line_open_in_test = false;
        ViewerTest::TearDown();
    }
    // false when the viewer left.
    static bool frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!frame()) return false;
        return true;
    }
    static void click() {
        headless_left_button(1);
        headless_left_button(0);
    }
    static void tap(int vk) {
        headless_key_down(vk);
        headless_key_up(vk);
    }
};

struct Outcome {
    bool left = false;      // the viewer left
    int page_length = 107;  // page 7 still shown
    int top_line = 0, pixel_offset = 13;
    int music_off = 0;
    bool ticker_paused = false;
};

TEST_F(LatchTest, TapsShorterThanAFrameActOnceAndHoldsEveryFrame) {
    struct Case {
        const char* name;
        std::function<void()> press;    // given before the frame that delivers it
        int held_frames;                // frames it stays so, 0 for a tap
        std::function<void()> release;  // given after those frames
        Outcome outcome;                // after the input was served and three frames more
    };
    auto at = [](int x, int y) { return [x, y] { headless_mouse_move(x, y); }; };
    auto then = [](std::function<void()> a, std::function<void()> b) {
        return [a, b] {
            a();
            b();
        };
    };
    const Case cases[] = {
        {"short ESC", [] { tap(vk_escape); }, 0, nullptr, {.left = true}},
        {"0 ms click on the quit mark", then(at(5, 5), click), 0, nullptr, {.left = true}},
        {"0 ms click on menu row 3", then(at(menu_x, menu_row_3_y), click), 0, nullptr, {.page_length = 103}},
        {"0 ms click on the music row", then(at(menu_x, music_row_y), click), 0, nullptr, {.music_off = 1}},
        // One step of the scroll law, then the text stands.
        {"0 ms click on the down arrow",
         then(at(down_arrow_x, down_arrow_y), click),
         0,
         nullptr,
         {.pixel_offset = 12}},
        {"tap Down", [] { tap(vk_down); }, 0, nullptr, {.pixel_offset = 12}},
        {"tap 3", [] { tap(vk_0 + 3); }, 0, nullptr, {.page_length = 103}},
        {"tap 0: page 10", [] { tap(vk_0); }, 0, nullptr, {.page_length = 110}},
        {"tap END", [] { tap(vk_end); }, 0, nullptr, {.top_line = 107 - 33}},
        {"tap F11", [] { tap(vk_f11); }, 0, nullptr, {.music_off = 1}},
        {"the page's music switch", [] { viewer_switch_music(); }, 0, nullptr, {.music_off = 1}},
        {"tap P", [] { tap(vk_p); }, 0, nullptr, {.ticker_paused = true}},
        // Five frames of the law: 12, 10, 7, 3, then a line on at 10.
        {"down arrow held 5 frames",
         [] {
             headless_mouse_move(down_arrow_x, down_arrow_y);
             headless_left_button(1);
         },
         4,
         [] { headless_left_button(0); },
         {.top_line = 1, .pixel_offset = 10}},
        {"Down held 5 frames",
         [] { headless_key_down(vk_down); },
         4,
         [] { headless_key_up(vk_down); },
         {.top_line = 1, .pixel_offset = 10}},
        // A toggle acts once per press, however long the key is held.
        {"P held 5 frames",
         [] { headless_key_down(vk_p); },
         4,
         [] { headless_key_up(vk_p); },
         {.ticker_paused = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (headless_is_open()) viewer_shutdown();
        SetUp();
        c.press();
        bool stayed = frames(1);  // delivered
        if (stayed) stayed = frames(c.held_frames);
        if (c.release) c.release();
        headless_mouse_move(300, 300);
        if (stayed) stayed = frames(4);
        EXPECT_EQ(!stayed, c.outcome.left);
        if (!stayed) continue;
        EXPECT_EQ(ScrollState.page_length, c.outcome.page_length);
        EXPECT_EQ(ScrollState.top_line, c.outcome.top_line);
        EXPECT_EQ(ScrollState.pixel_offset, c.outcome.pixel_offset);
        EXPECT_EQ(MusicToggle.music_off, c.outcome.music_off);
        EXPECT_EQ(viewer_ticker_paused() != 0, c.outcome.ticker_paused);
    }
}

TEST_F(LatchTest, AClickShorterThanAFrameEndsTheSplash) {
    viewer_shutdown();
    headless_reset();
    viewer_reset();
    ASSERT_EQ(viewer_start(), 1);
    headless_mouse_move(400, 300);
    while (timer_seconds() - start_time < 2.0) ASSERT_TRUE(frame());
    ASSERT_FALSE(splash_done);
    click();
    ASSERT_TRUE(frames(2));  // delivered, then read
    EXPECT_TRUE(splash_done);
}

// A digit or P typed into the find line is not the reader's: not while the
// line is open, and not later once it has closed.
TEST_F(LatchTest, TheDigitsAndPKeepOutOfTheFindLine) {
    find_line_open_in_test = true;
    tap(vk_0 + 3);
    tap(vk_p);
    ASSERT_TRUE(frames(2));
    find_line_open_in_test = false;
    ASSERT_TRUE(frames(2));
    EXPECT_EQ(ScrollState.page_length, 107);
    EXPECT_FALSE(viewer_ticker_paused());
    tap(vk_f1 + 2);  // the F keys are not typed: they act while it is open
    find_line_open_in_test = true;
    ASSERT_TRUE(frames(2));
    EXPECT_EQ(ScrollState.page_length, 103);
}

}  // namespace

namespace {

// On a 1920 x 1080 full screen the picture is 1440 x 1080 between two bars of
// 240: a click in a bar is a click on nothing, however near a zone it lies.
TEST_F(ViewerTest, AClickInAFullScreenBarHitsNothing) {
    struct Case {
        const char* name;
        int x, y;  // screen pixels
        bool leaves;
        int page_length;
    };
    const Case cases[] = {
        {"left bar beside the quit mark", 120, 8, false, 107},
        {"the bar's last column", 239, 5, false, 107},
        {"right bar level with menu row 3", 1800, 65, false, 107},
        {"the quit mark itself", 245, 5, true, 107},
        {"menu row 3 itself", 240 + 650 * 9 / 5, 36 * 9 / 5, false, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (headless_is_open()) viewer_shutdown();
        headless_reset();
        viewer_reset();
        headless_set_screen_size(1920, 1080);
        headless_set_prompt_answer(1);
        start_in_interface();
        for (int n = 1; n <= 10; ++n) make_page(n, 100 + n);
        load_page(7);
        headless_mouse_move(c.x, c.y);
        headless_left_button(1);
        bool stayed = frame() && frame();
        headless_left_button(0);
        stayed = stayed && frame() && frame();
        EXPECT_EQ(!stayed, c.leaves);
        if (stayed) {
            EXPECT_EQ(ScrollState.page_length, c.page_length);
        }
    }
}

}  // namespace
