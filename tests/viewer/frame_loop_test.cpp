// The frame loop: its phases by time, the exit test, the quit request,
// start-up and shutdown.
#include <algorithm>

#include "content/content.h"
#include "display/display.h"
#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

constexpr uint32_t background_grey = 0x202020;
constexpr uint32_t splash_blue = 0x0000FF;

enum class Phase { black, splash_on_black, splash_over_page, interface, other };

const char* phase_name(Phase p) {
    switch (p) {
    case Phase::black: return "black";
    case Phase::splash_on_black: return "splash on black";
    case Phase::splash_over_page: return "splash over page";
    case Phase::interface: return "interface";
    default: return "other";
    }
}

// What the last presented frame shows, with a grey background, a blue splash,
// no cursor and an empty page.
Phase presented_phase() {
    const uint32_t* f = headless_last_frame();
    if (f == nullptr) return Phase::other;
    long black = 0, grey = 0, blue = 0;
    for (int i = 0; i < frame_width * frame_height; ++i) {
        black += f[i] == 0;
        grey += f[i] == background_grey;
        blue += f[i] == splash_blue;
    }
    const bool status_bar = f[584 * frame_width + 100] == 0xFFFFFF;
    if (black == frame_width * frame_height) return Phase::black;
    if (blue > 0 && grey == 0 && blue + black == frame_width * frame_height && !status_bar)
        return Phase::splash_on_black;
    if (blue > 0 && grey > 0 && !status_bar) return Phase::splash_over_page;
    if (blue == 0 && grey > 0 && status_bar) return Phase::interface;
    return Phase::other;
}

class FrameLoopTest : public ViewerTest {
protected:
    // Started, with pictures and cursor that tell the phases apart.
    void start_plain() {
        ASSERT_EQ(viewer_start(), 1);
        started_ = true;
        plain_background(background_grey);
        plain_splash(splash_blue);
        std::fill(std::begin(cursor_pixels), std::end(cursor_pixels), 0u);
        pages_reset();
        load_page(1);
    }
};

TEST_F(FrameLoopTest, PhasesFollowTheClockWithStrictBoundaries) {
    // A quarter second per frame lands frames exactly on 1 s and 12 s.
    headless_set_clock_step(0.25);
    start_plain();
    headless_mouse_move(400, 300);  // away from the quit mark
    headless_set_script([](long f) {
        if (f == 59) headless_left_button(1);  // read by frame 60
        if (f == 60) headless_left_button(0);
    });
    struct Case {
        long frame;
        Phase phase;
    };
    const Case cases[] = {
        {0, Phase::black},
        {4, Phase::black},  // exactly 1 s
        {5, Phase::splash_on_black},
        {48, Phase::splash_on_black},  // exactly 12 s
        {49, Phase::splash_over_page},
        {59, Phase::splash_over_page},
        {61, Phase::interface},  // the click in frame 60 ended the splash
        {70, Phase::interface},
    };
    long frame_number = 0;
    for (const Case& c : cases) {
        for (; frame_number <= c.frame; ++frame_number) ASSERT_TRUE(frame());
        EXPECT_EQ(phase_name(presented_phase()), std::string(phase_name(c.phase))) << "frame " << c.frame;
    }
    EXPECT_TRUE(splash_done);
}

TEST_F(FrameLoopTest, AnEscapePressLeavesOnceEvenIfLetGoBeforeTheFrame) {
    struct Case {
        const char* name;
        void (*press)();    // before the frame whose display_update delivers it
        bool query_before;  // someone asked for ESC after delivery, before the exit test
        bool leaves;
    };
    const Case cases[] = {
        {"no key", [] {}, false, false},
        {"pressed and held (0x8001)", [] { headless_key_down(vk_escape); }, false, true},
        {"tapped between two frames (0x0001)",
         [] {
             headless_key_down(vk_escape);
             headless_key_up(vk_escape);
         },
         false, true},
        {"held, already reported (0x8000)", [] { headless_key_down(vk_escape); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_reset();
        viewer_reset();
        start_plain();
        c.press();
        ASSERT_TRUE(frame());
        if (c.query_before) display_key_state(vk_escape);
        const long presented = headless_frame_count();
        EXPECT_EQ(!frame(), c.leaves);
        // Leaving draws and presents nothing more.
        EXPECT_EQ(headless_frame_count(), presented + (c.leaves ? 0 : 1));
        viewer_shutdown();
    }
    started_ = false;
}

TEST_F(FrameLoopTest, QuitMarkFinishesItsFrameAndLeavesAtTheNext) {
    start_in_interface();
    headless_mouse_move(5, 5);
    headless_left_button(1);
    ASSERT_TRUE(frame());  // the click is read during this frame's display_update
    ASSERT_TRUE(frame());  // this frame sees the click and sets the quit request
    EXPECT_EQ(InputState.quit_request, 1);
    const long presented = headless_frame_count();
    const uint32_t* f = headless_last_frame();
    ASSERT_NE(f, nullptr);
    // The frame with the click was presented whole: the status bar is there.
    EXPECT_EQ(f[584 * frame_width + 100], 0xFFFFFFu);
    EXPECT_FALSE(frame());
    EXPECT_EQ(headless_frame_count(), presented);
}

TEST_F(FrameLoopTest, RunLeavesWithZeroAfterStoppingTheMusic) {
    headless_set_script([](long f) {
        if (f == 3) headless_key_down(vk_escape);
    });
    EXPECT_EQ(viewer_run(), 0);
    EXPECT_EQ(headless_frame_count(), 4);
    EXPECT_FALSE(headless_is_open());
    EXPECT_FALSE(headless_system_cursor_shown());
    ASSERT_FALSE(music_calls().empty());
    EXPECT_EQ(music_calls().back().source, nullptr);
    EXPECT_TRUE(music_calls().back().display_was_open);  // stopped before the display closed
    if (module_bytes != nullptr) {
        ASSERT_EQ(music_calls().size(), 2u);
        EXPECT_EQ(music_calls().front().source, module_bytes);
        EXPECT_EQ(music_calls().front().size, static_cast<uintptr_t>(module_size));
        EXPECT_EQ(music_calls().front().kind, 1);
    }
}

TEST_F(FrameLoopTest, RefusedDisplayEndsWithMinusOneAndNoMusic) {
    headless_refuse_open(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(viewer_run(), -1);
    // One line of our own, naming what was missing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quorvane: no display to open: the headless display refuses\n");
    EXPECT_TRUE(music_calls().empty());
    EXPECT_EQ(headless_frame_count(), 0);
}

TEST_F(FrameLoopTest, StartUpLeavesPageOneAtItsTopAndTheTickerReady) {
    ASSERT_EQ(viewer_start(), 1);
    started_ = true;
    EXPECT_EQ(ScrollState.pixel_offset, 13);
    EXPECT_EQ(ScrollState.top_line, 0);
    EXPECT_EQ(ScrollState.velocity, 0);
    EXPECT_EQ(current_page[0], PageTable[0][1]);
    // 101 spaces, then the messages without their line ends.
    EXPECT_EQ(ticker_text.substr(0, 101), std::string(101, ' '));
    EXPECT_EQ(ticker_text.find('\n'), std::string::npos);
    if (const ContentResource* messages = content_find("ticker")) {
        const std::string text(reinterpret_cast<const char*>(messages->data), messages->size);
        EXPECT_EQ(ticker_text.size(), 101 + text.size() - std::count(text.begin(), text.end(), '\n'));
    }
}

}  // namespace
