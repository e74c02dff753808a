// display_state_test.cpp -- the picture's place in a window, the mapping of
// window positions to FrameBuffer pixels, and frame pacing
#include <gtest/gtest.h>

#include "display/display_local.h"

namespace {

TEST(FitRect, KeepsTheAspectAndCentres) {
    struct Case {
        int outer_w, outer_h;
        DisplayRect expected;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},     // a window: 1:1
        {1024, 768, {0, 0, 1024, 768}},   // the same aspect, larger
        {1280, 720, {160, 0, 960, 720}},  // wide: bars left and right
        {1920, 1080, {240, 0, 1440, 1080}},
        {800, 1000, {0, 200, 800, 600}},  // tall: bars above and below
        {400, 300, {0, 0, 400, 300}},     // smaller than the frame
        {794, 571, {16, 0, 761, 571}},    // a few pixels off the frame's size
        {0, 600, {0, 0, 0, 0}},           // nothing to fit into
    };
    for (const Case& c : cases) {
        DisplayRect r = display_fit_rect(c.outer_w, c.outer_h, 800, 600);
        EXPECT_EQ(r.x, c.expected.x) << c.outer_w << "x" << c.outer_h;
        EXPECT_EQ(r.y, c.expected.y) << c.outer_w << "x" << c.outer_h;
        EXPECT_EQ(r.w, c.expected.w) << c.outer_w << "x" << c.outer_h;
        EXPECT_EQ(r.h, c.expected.h) << c.outer_w << "x" << c.outer_h;
    }
}

TEST(MapPoint, WindowPixelsBecomeFrameBufferPixels) {
    struct Case {
        int outer_w, outer_h, x, y, frame_x, frame_y;
    };
    const Case cases[] = {
        {800, 600, 0, 0, 0, 0},  // 1:1
        {800, 600, 799, 599, 799, 599},
        {800, 600, 321, 123, 321, 123},
        {1920, 1080, 240, 0, 0, 0},  // scaled 1.8 with bars
        {1920, 1080, 1679, 1079, 799, 599},
        {1920, 1080, 960, 540, 400, 300},
        {1920, 1080, 0, 540, -134, 300},  // in a bar: outside the frame, as far off as it lies
        {1920, 1080, 120, 8, -67, 4},     // a click here once hit the quit mark
        {1920, 1080, 239, 540, -1, 300},  // the bar's last column is not the frame's first
        {1920, 1080, 1680, 540, 800, 300},
        {1920, 1080, 1919, 540, 933, 300},
        {800, 1000, 400, 100, 400, -100},  // bars above and below
        {800, 1000, 400, 199, 400, -1},
        {800, 1000, 400, 800, 400, 600},
        {400, 300, 399, 299, 799, 599},  // shrunk to half
        {400, 300, 200, 150, 401, 301},
        {794, 571, 16, 0, 0, 0},  // a popup a few pixels off
        {794, 571, 776, 570, 799, 599},
        {800, 600, -5, 70000, -5, 70000},  // outside the window: outside the frame
    };
    for (const Case& c : cases) {
        DisplayRect picture = display_fit_rect(c.outer_w, c.outer_h, 800, 600);
        int fx = -1, fy = -1;
        display_map_point(picture, 800, 600, c.x, c.y, &fx, &fy);
        EXPECT_EQ(fx, c.frame_x) << c.outer_w << "x" << c.outer_h << " at " << c.x << "," << c.y;
        EXPECT_EQ(fy, c.frame_y) << c.outer_w << "x" << c.outer_h << " at " << c.x << "," << c.y;
    }
}

TEST(WindowScale, TheLargestWholeScaleThatFitsAndACornerOnTheScreen) {
    struct Case {
        int room_w, room_h, scale;
        int offset_x, offset_y;  // the window's start in the room
    };
    const Case cases[] = {
        {1024, 768, 1, 112, 84},
        {1920, 1053, 1, 560, 226},  // a full-HD desktop less a panel: 1200 rows do not fit
        {1600, 1200, 2, 0, 0},      // exactly twice
        {1599, 1200, 1, 399, 300},  // one column short
        {2560, 1600, 2, 480, 200},
        {3840, 2130, 3, 720, 165},  // a 4K desktop less a panel
        {5120, 2880, 4, 960, 240},  // the height decides
        {640, 480, 1, 0, 0},        // smaller than the frame: the top-left corner stays
        {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const int scale = display_window_scale(c.room_w, c.room_h, 800, 600);
        EXPECT_EQ(scale, c.scale) << c.room_w << "x" << c.room_h;
        EXPECT_EQ(display_window_offset(c.room_w, 800 * scale), c.offset_x) << c.room_w;
        EXPECT_EQ(display_window_offset(c.room_h, 600 * scale), c.offset_y) << c.room_h;
    }
}

TEST(WindowScale, OnlyAWholeScaleOnBothAxesIsSampledNearest) {
    struct Case {
        DisplayRect picture;
        int nearest;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, 1},  {{0, 0, 1600, 1200}, 1}, {{160, 0, 960, 720}, 0}, {{240, 0, 1440, 1080}, 0},
        {{0, 0, 1600, 600}, 0}, {{0, 0, 400, 300}, 0},   {{0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_whole_scale(c.picture, 800, 600), c.nearest) << c.picture.w << "x" << c.picture.h;
}

// Presents at the given times; returns the sleep-until times.
std::vector<double> run(FramePacer& pacer, const std::vector<double>& times) {
    std::vector<double> until;
    for (double t : times) until.push_back(pacer_after_present(pacer, t));
    return until;
}

TEST(FramePacer, WithoutVsyncAvailableDeadlinesFollowTheRefresh) {
    FramePacer pacer;
    pacer_start(pacer, 50, true, false, 0.0);
    // Instant presents are held to 20 ms apart.
    std::vector<double> until = run(pacer, {0.0, 0.001, 0.021, 0.041});
    EXPECT_DOUBLE_EQ(until[0], 0.0);
    EXPECT_DOUBLE_EQ(until[1], 0.020);
    EXPECT_DOUBLE_EQ(until[2], 0.040);
    EXPECT_DOUBLE_EQ(until[3], 0.060);
    // A frame a little late is made up by the next one; after a long stall the
    // schedule starts afresh instead of rushing frames out.
    EXPECT_DOUBLE_EQ(pacer_after_present(pacer, 0.065), 0.080);
    EXPECT_DOUBLE_EQ(pacer_after_present(pacer, 0.500), 0.500);
    EXPECT_DOUBLE_EQ(pacer_after_present(pacer, 0.501), 0.520);
}

TEST(FramePacer, UnknownRefreshCountsAsSixtyHertz) {
    FramePacer pacer;
    pacer_start(pacer, 0, true, false, 0.0);
    run(pacer, {0.0});
    EXPECT_DOUBLE_EQ(pacer_after_present(pacer, 0.0), 1.0 / 60);
}

TEST(FramePacer, VsyncOffIsNeverPaced) {
    FramePacer pacer;
    pacer_start(pacer, 60, false, false, 0.0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(pacer_after_present(pacer, i * 1e-4), i * 1e-4);
}

TEST(FramePacer, AWorkingVsyncIsLeftAlone) {
    FramePacer pacer;
    pacer_start(pacer, 60, true, true, 0.0);
    for (int i = 1; i <= 200; ++i) {
        double now = i / 60.0;
        EXPECT_EQ(pacer_after_present(pacer, now), now) << i;
    }
}

// Presents that each take a little less than a refresh, as a software
// renderer's on a virtual screen, do not pass for a working vsync: the frames
// are held to the refresh rate. A real display a little off its nominal rate
// is never held back.
TEST(FramePacer, AClaimedVsyncIsHeldToTheRefresh) {
    struct Case {
        double present_hz;  // how fast presents return on their own
        double at_most_hz;  // the frame rate the pacer lets through
        bool ever_held;
    };
    const Case cases[] = {{63, 60.5, true}, {80, 60.5, true}, {60.05, 60.06, false}, {59.9, 59.91, false}};
    for (const Case& c : cases) {
        FramePacer pacer;
        pacer_start(pacer, 60, true, true, 0.0);
        double now = 0;
        bool held = false;
        const int frames = 600;
        for (int i = 0; i < frames; ++i) {
            now += 1.0 / c.present_hz;
            const double until = pacer_after_present(pacer, now);
            if (until > now) {
                held = true;
                now = until;
            }
        }
        EXPECT_LE(frames / now, c.at_most_hz) << c.present_hz << " Hz";
        EXPECT_EQ(held, c.ever_held) << c.present_hz << " Hz";
    }
}

TEST(FramePacer, AClaimedVsyncThatDoesNotWaitIsReplaced) {
    FramePacer pacer;
    pacer_start(pacer, 60, true, true, 0.0);
    double now = 0;
    int first_paced = -1;
    for (int i = 0; i < 40 && first_paced < 0; ++i) {
        now += 0.0005;  // presents return at once
        if (pacer_after_present(pacer, now) > now) first_paced = i;
    }
    EXPECT_GE(first_paced, 0) << "never paced";
    EXPECT_LE(first_paced, 20);
    // From then on it paces for good.
    double until = pacer_after_present(pacer, now + 0.0005);
    EXPECT_GT(until, now + 0.01);
}

}  // namespace
