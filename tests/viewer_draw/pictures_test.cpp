// pictures_test.cpp -- picture decoding and layout, the background copy, the
// splash's stride and its timing by frames and by the click
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "viewer/pictures.h"
#include "viewer/viewer.h"

namespace {

constexpr std::size_t bitmap_size = 54 + 3 * 480000;

// A bitmap whose file pixel p (bottom row first) has the colour p, so every
// decoded pixel tells where in the file it came from.
std::vector<unsigned char> numbered_bitmap(std::size_t size = bitmap_size) {
    std::vector<unsigned char> file(bitmap_size, 0);
    file[0] = 'B';
    file[1] = 'M';
    for (int p = 0; p < 480000; ++p) {
        file[54 + 3 * p] = p & 0xFF;              // blue
        file[54 + 3 * p + 1] = (p >> 8) & 0xFF;   // green
        file[54 + 3 * p + 2] = (p >> 16) & 0xFF;  // red
    }
    file.resize(size);
    return file;
}

// The file pixel shown at row y (from the top), column x of the picture.
uint32_t file_pixel_at(int x, int y) { return uint32_t((599 - y) * 800 + x); }

TEST(Pictures, BackgroundIsStoredTopDownAndRightToLeftAndCopiedUpright) {
    viewer_reset();
    const std::vector<unsigned char> file = numbered_bitmap();
    decode_background_from(file.data(), file.size());
    EXPECT_EQ(BackgroundPicture[0], file_pixel_at(799, 0));
    EXPECT_EQ(BackgroundPicture[799], file_pixel_at(0, 0));
    EXPECT_EQ(BackgroundPicture[800], file_pixel_at(799, 1));
    for (int i = 0; i < 480000; ++i) ASSERT_EQ(BackgroundPicture[i], uint32_t(479999 - i)) << i;

    draw_background(0, 0);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(FrameBuffer[y * 800 + x], file_pixel_at(x, y)) << x << "," << y;

    // Placed elsewhere, the picture is cut at the frame's edges.
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0xABCDEFu);
    draw_background(-3, 2);
    EXPECT_EQ(FrameBuffer[1 * 800 + 0], 0xABCDEFu);
    EXPECT_EQ(FrameBuffer[2 * 800 + 0], file_pixel_at(3, 0));
    EXPECT_EQ(FrameBuffer[599 * 800 + 796], file_pixel_at(799, 597));
    EXPECT_EQ(FrameBuffer[599 * 800 + 797], 0xABCDEFu);
    draw_background(5000, -7000);  // nothing of it on the frame
    EXPECT_EQ(FrameBuffer[599 * 800 + 797], 0xABCDEFu);
}

TEST(Pictures, SplashIsStoredUpright) {
    viewer_reset();
    const std::vector<unsigned char> file = numbered_bitmap();
    decode_splash_from(file.data(), file.size());
    EXPECT_EQ(SplashPicture[0], file_pixel_at(0, 0));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(SplashPicture[y * 800 + x], file_pixel_at(x, y)) << x << "," << y;
}

TEST(Pictures, AShortOrMissingFileLeavesWhatItLacksBlack) {
    // Two rows and one pixel: the bitmap's bottom rows, which are the first in the file.
    viewer_reset();
    std::vector<unsigned char> file = numbered_bitmap(54 + 3 * 1601 + 2);
    decode_splash_from(file.data(), file.size());
    decode_background_from(file.data(), file.size());
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool present = y >= 598 || (y == 597 && x == 0);
            // File pixel 0 is black in the numbered bitmap as well.
            ASSERT_EQ(SplashPicture[y * 800 + x], present ? file_pixel_at(x, y) : 0u) << x << "," << y;
            ASSERT_EQ(BackgroundPicture[y * 800 + 799 - x], present ? file_pixel_at(x, y) : 0u)
                << x << "," << y;
        }

    std::fill(std::begin(SplashPicture), std::end(SplashPicture), 7u);
    decode_splash_from(nullptr, 0);
    EXPECT_EQ(std::count(std::begin(SplashPicture), std::end(SplashPicture), 0u), 480000);
}

TEST(Splash, DissolveCopiesEveryStepthPixel) {
    const struct {
        int step;
        long copied;
    } cases[] = {{1, 480000}, {100, 4800}, {150, 3200}, {7, 68572}};
    for (const auto& c : cases) {
        viewer_reset();
        std::fill(std::begin(SplashPicture), std::end(SplashPicture), 0x00FF00u);
        dissolve_step = c.step;
        splash_dissolve();
        long copied = 0;
        for (int i = 0; i < 480000; ++i) {
            const bool expected = i % c.step == 0;
            copied += FrameBuffer[i] != 0;
            ASSERT_EQ(FrameBuffer[i] != 0, expected) << "step " << c.step << " pixel " << i;
        }
        EXPECT_EQ(copied, c.copied) << "step " << c.step;
    }
}

// The splash driven through the headless display: 60 frames a second on its
// virtual clock, splash_update called as the frame loop calls it.
struct SplashClock : ::testing::Test {
    void SetUp() override {
        viewer_reset();
        headless_reset();
        ASSERT_EQ(display_open("splash", 800, 600), 1);
        std::fill(std::begin(SplashPicture), std::end(SplashPicture), 0x3366CCu);
        start_time = timer_seconds();
    }
    void TearDown() override { display_close(); }

    double elapsed() const { return timer_seconds() - start_time; }

    // One frame: splash_update while the frame loop would call it, then the
    // present, which moves the clock on; true when splash_update ran.
    bool frame() {
        const bool called = elapsed() > 1.0 && !splash_done;
        if (called) splash_update();
        display_update(FrameBuffer);
        return called;
    }
};

TEST_F(SplashClock, StepFallsToOneAndRisesToOneHundredFiftyByFrames) {
    int condensing_calls = 0;
    int thinning_calls = 0;
    while (!splash_done && elapsed() < 40.0) {
        const double t = elapsed();
        if (!frame()) continue;
        if (t < 12.0) {
            ++condensing_calls;
            ASSERT_EQ(dissolve_step, std::max(1, 100 - condensing_calls)) << "at " << t << " s";
        } else if (t <= 18.0) {
            ASSERT_EQ(dissolve_step, 1) << "at " << t << " s";
        } else {
            ++thinning_calls;
            ASSERT_EQ(dissolve_step, std::min(150, 1 + thinning_calls)) << "at " << t << " s";
            ASSERT_EQ(splash_done, thinning_calls == 150) << "at " << t << " s";
        }
    }
    EXPECT_TRUE(splash_done);
    EXPECT_EQ(thinning_calls, 150);
    EXPECT_GT(elapsed(), 18.0 + 149 / 60.0);
    EXPECT_LT(elapsed(), 18.0 + 152 / 60.0);
}

TEST_F(SplashClock, AClickAfterTheFirstSecondEndsTheSplashAndMovesTheClockToTwenty) {
    while (elapsed() < 5.0) frame();
    const int step = dissolve_step;
    headless_left_button(1);
    display_update(FrameBuffer);  // the press arrives with the window's events
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0u);
    ASSERT_TRUE(frame());
    EXPECT_TRUE(splash_done);
    EXPECT_NEAR(elapsed(), 20.0 + 1 / 60.0, 1e-9);
    EXPECT_EQ(dissolve_step, step);
    EXPECT_EQ(FrameBuffer[0], 0x3366CCu);  // the frame still shows the splash
    EXPECT_FALSE(frame());
}

TEST_F(SplashClock, AClickInTheFirstSecondDoesNothing) {
    headless_left_button(1);
    display_update(FrameBuffer);
    for (const double t : {0.5, 1.0}) {
        start_time = timer_seconds() - t;
        const double before = start_time;
        splash_update();
        EXPECT_FALSE(splash_done) << t;
        EXPECT_EQ(start_time, before) << t;
        EXPECT_EQ(FrameBuffer[0], 0u) << t;
    }
}

}  // namespace
