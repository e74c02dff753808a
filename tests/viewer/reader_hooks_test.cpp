// What the web page asks of the viewer beside keys and the mouse: a finger's
// drag and fling, reduced motion, the ticker's pause. Each call comes between
// two frames, as the page's events do; through whole frames of the loop.
#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/pages.h"
#include "viewer/pictures.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

namespace {

constexpr int window_pixels = 32 * 12;  // Page Down's distance

class ReaderHooksTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        start_in_interface();
        make_page(7, 1000);
        load_page(7);
        frames(1);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(frame());
    }
    // Pixels into the page: grows towards the end.
    static int position() { return ScrollState.top_line * 12 - ScrollState.pixel_offset; }
    // Frames until the text stood still for 10 frames: the positions seen.
    static std::vector<int> settle() {
        std::vector<int> seen;
        for (int still = 0, guard = 0; still < 10 && guard < 2000; ++guard) {
            frames(1);
            still = !seen.empty() && seen.back() == position() ? still + 1 : 0;
            seen.push_back(position());
        }
        return seen;
    }
};

TEST_F(ReaderHooksTest, ADragFollowsTheFingerAndStopsWhereScrollingStops) {
    struct Case {
        const char* name;
        int page_length;
        int top_line;            // where the text stands before
        std::vector<int> drags;  // one call each, in one gap between frames
        int position;            // where it stands after one frame
    };
    const int fresh_top = -13;         // a page just loaded
    const int end = (1000 - 34) * 12;  // the last top line scrolling reaches
    const Case cases[] = {
        {"a few pixels on", 1000, 400, {5}, 400 * 12 - 13 + 5},
        {"back, in several moves", 1000, 400, {-7, -20, 2}, 400 * 12 - 13 - 25},
        {"past the top", 1000, 3, {-500}, fresh_top},
        {"past the end", 1000, 900, {100000}, end},
        {"as far as an int goes", 1000, 900, {INT_MAX, INT_MAX}, end},
        {"back as far as an int goes", 1000, 900, {INT_MIN, INT_MIN}, fresh_top},
        {"a page shorter than the window", 20, 0, {50}, fresh_top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_page(7, c.page_length);
        load_page(7);
        ScrollState.top_line = c.top_line;
        for (int pixels : c.drags) viewer_drag_text(pixels);
        frames(1);
        EXPECT_EQ(position(), c.position);
        EXPECT_EQ(ScrollState.velocity, 0);
        // It is held where the finger left it, lines and offset as scrolling keeps them.
        EXPECT_GE(ScrollState.pixel_offset, 1);
        EXPECT_LE(ScrollState.pixel_offset, 13);
        settle();
        EXPECT_EQ(position(), c.position);
    }
}

// A fling is a travel: it glides as Page Down does, frame for frame, and ends
// on the pixel; with reduced motion both jump there in one frame.
TEST_F(ReaderHooksTest, AFlingGlidesAsPageDownAndReducedMotionJumps) {
    struct Case {
        const char* name;
        bool reduced;
        std::function<void()> ask;
        bool by_key;  // delivered by the next frame and read by the one after
        int distance;
    };
    auto page_down = [] {
        headless_key_down(vk_page_down);
        headless_key_up(vk_page_down);
    };
    const Case cases[] = {
        {"Page Down", false, page_down, true, window_pixels},
        {"a fling of a window", false, [] { viewer_fling_text(window_pixels); }, false, window_pixels},
        {"a fling back", false, [] { viewer_fling_text(-100); }, false, -100},
        {"Page Down, reduced", true, page_down, true, window_pixels},
        {"a fling, reduced", true, [] { viewer_fling_text(250); }, false, 250},
        {"a drag, then a fling", false, [] { viewer_drag_text(10), viewer_fling_text(50); }, false, 60},
    };
    std::vector<int> page_down_glide;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_page(7);
        ScrollState.top_line = 400;
        viewer_set_reduced_motion(c.reduced);
        const int start = position();
        c.ask();
        if (c.by_key) frames(1);
        const std::vector<int> seen = settle();
        EXPECT_EQ(position() - start, c.distance);
        EXPECT_EQ(ScrollTravel.pixels, 0);
        if (c.reduced) {
            EXPECT_EQ(seen.front() - start, c.distance) << "not a jump";
        } else {
            EXPECT_GT(std::count_if(seen.begin(), seen.end(),
                                    [&](int p) { return p != start && p != start + c.distance; }),
                      5)
                << "not a glide";
        }
        if (!c.reduced && c.distance == window_pixels) {
            if (page_down_glide.empty())
                page_down_glide = seen;
            else
                EXPECT_EQ(seen, page_down_glide);
        }
    }
}

TEST_F(ReaderHooksTest, AHeldPageKeyWithReducedMotionPagesOnHalfASecondApart) {
    viewer_set_reduced_motion(1);
    ScrollState.top_line = 100;
    const int start = position();
    headless_key_down(vk_page_down);
    frames(1);
    std::vector<int> jumps;  // frame numbers of the jumps
    for (int f = 0, before = position(); f < 75; ++f, before = position()) {
        frames(1);
        if (position() != before) jumps.push_back(f);
    }
    headless_key_up(vk_page_down);
    EXPECT_EQ(jumps, (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(position() - start, 3 * window_pixels);
}

TEST_F(ReaderHooksTest, AFingerDuringTheSplashMovesNothing) {
    viewer_shutdown();
    headless_reset();
    viewer_reset();
    view_set_start(7, 0);
    make_page(7, 1000);
    ASSERT_EQ(viewer_start(), 1);
    make_page(7, 1000);
    load_page(7);
    frames(70);  // the splash condensing
    viewer_drag_text(200);
    viewer_fling_text(300);
    frames(1);
    headless_mouse_move(400, 300);
    headless_left_button(1);
    headless_left_button(0);
    frames(3);  // the splash clicked away
    ASSERT_TRUE(splash_done);
    EXPECT_EQ(position(), -13);
}

TEST_F(ReaderHooksTest, ReducedMotionShowsTheSplashWholeAndTakesItAwayWhole) {
    viewer_shutdown();
    headless_reset();
    viewer_reset();
    viewer_set_reduced_motion(1);
    ASSERT_EQ(viewer_start(), 1);
    plain_splash(0x0000FF);
    plain_background(0x202020);
    std::fill(std::begin(cursor_pixels), std::end(cursor_pixels), 0u);
    headless_mouse_move(400, 300);  // off every zone
    auto blue_pixels = [] {
        const uint32_t* f = headless_last_frame();
        return std::count(f, f + frame_width * frame_height, 0x0000FFu);
    };
    // Whole: every pixel but the status bar, which its last frame already shows.
    const long whole = frame_width * frame_height - 16 * 725;
    long first_splash = -1, gone = -1, dotted = 0;
    for (long f = 0; f < 40 * 60 && gone < 0; ++f) {
        frames(1);
        const long blue = blue_pixels();
        if (blue > 0 && first_splash < 0) first_splash = f;
        if (first_splash >= 0 && blue == 0) gone = f;
        if (blue > 0 && blue < whole) ++dotted;
    }
    EXPECT_EQ(dotted, 0);
    EXPECT_NEAR(first_splash, 60, 1);   // after the black second
    EXPECT_NEAR(gone, 18 * 60 + 2, 1);  // the first frame past 18 s is its last
    EXPECT_TRUE(splash_done);
}

TEST_F(ReaderHooksTest, APausedTickerStandsAndMovesOnFromWhereItStood) {
    struct Case {
        const char* name;
        std::function<void()> toggle;
        int frames_to_act;  // frames in which the line still moves (or stands) after the toggle
    };
    const Case cases[] = {
        {"the page's control", [] { viewer_toggle_ticker_pause(); }, 0},
        // Delivered in one frame, read in the next after the ticker was drawn.
        {"P", [] { headless_key_down(vk_p), headless_key_up(vk_p); }, 2},
    };
    ticker_text = std::string(400, 'A');  // ink in every cell
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames(20);
        c.toggle();
        frames(3);
        ASSERT_TRUE(viewer_ticker_paused());
        const TickerStateRecord stood = TickerState;
        const std::vector<uint32_t> line(FrameBuffer + 587 * frame_width, FrameBuffer + 599 * frame_width);
        frames(50);
        EXPECT_EQ(TickerState.x, stood.x);
        EXPECT_EQ(TickerState.index, stood.index);
        EXPECT_TRUE(std::equal(line.begin(), line.end(), FrameBuffer + 587 * frame_width))
            << "the line moved";
        c.toggle();
        frames(3);
        EXPECT_FALSE(viewer_ticker_paused());
        // A pixel a frame on from where it stood, since it moved again.
        EXPECT_EQ(stood.x - TickerState.x + 8 * (TickerState.index - stood.index), 3 - c.frames_to_act);
    }
}

}  // namespace
