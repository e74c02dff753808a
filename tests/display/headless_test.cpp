// headless_test.cpp -- the display operations through the headless backend:
// the start-up question, key state bits, mouse, clock, frames, close
// requests, screen formats and the PNG writer
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "display/png.h"

namespace {

// Drives the display operations without a real screen: the headless_ calls play the user and the
// desktop, and the display_ calls are what a program would use. Settings such as the prompt
// answer, screen size and format are given before display_open(), which acts on them. Input is
// queued by the headless_ calls and becomes visible to the display_ readers at the next
// display_update(), which also moves the clock and delivers the frame. All of this state is
// global, so the fixture resets it around each test. The PNG tests at the end need no display and
// stand apart from the fixture.
class Headless : public ::testing::Test {
protected:
    void SetUp() override { headless_reset(); }
    void TearDown() override { headless_reset(); }
    // The size must match the 800 by 600 that the tests open. The colour has a different value in
    // each channel, so swapped channels would show.
    std::vector<uint32_t> frame = std::vector<uint32_t>(800 * 600, 0x00123456);
    // ASSERT in this helper returns from the helper alone; a test that calls it goes on after a
    // failed update.
    void update() { ASSERT_EQ(display_update(frame.data()), 1); }
};

TEST_F(Headless, StartUpQuestion) {
    struct Case {
        int enable;
        const char* prompt;
        int windowed, popup;  // the setter's arguments
        int answer_yes;
        const char* asked;  // "" when no question is shown
        int fullscreen;
    };
    // When the question is shown, the answer decides: the second row sets windowed to 0 and still
    // ends in a window. With enable 0 the windowed argument decides instead, and with 2 or 0x100
    // neither does, which leaves the window that a reset starts with.
    const Case cases[] = {
        {1, "GO FULL SCREEN?", 0, 1, 1, "GO FULL SCREEN?", 1},
        {1, "GO FULL SCREEN?", 0, 1, 0, "GO FULL SCREEN?", 0},
        {1, nullptr, 0, 0, 0, "Fullscreen Mode ?", 0},
        {1, "", 0, 0, 1, "Fullscreen Mode ?", 1},
        {0x101, "Q", 0, 0, 1, "Q", 1},  // only the low byte counts
        {2, "Q", 0, 0, 1, "", 0},       // not exactly 1: no question, mode as it was
        {0x100, "Q", 0, 0, 1, "", 0},   // low byte 0 but not 0: mode as it was
        {0, "Q", 0, 0, 1, "", 1},       // no question, full screen as set
        {0, "Q", 1, 1, 1, "", 0},
    };
    for (const Case& c : cases) {
        // Without this, the mode set by one row would carry over into the rows that expect it
        // unchanged.
        headless_reset();
        headless_set_prompt_answer(c.answer_yes);
        display_set_dialog(c.enable, c.prompt, c.windowed, c.popup);
        ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
        EXPECT_EQ(headless_prompt_asked(), c.asked) << "enable " << c.enable;
        EXPECT_EQ(headless_was_fullscreen(), c.fullscreen) << "enable " << c.enable;
        display_close();
    }
}

TEST_F(Headless, NothingConfiguredOpensAWindowWithoutAQuestion) {
    // A yes is prepared so that a question asked by mistake would show up as full screen as well.
    headless_set_prompt_answer(1);
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    EXPECT_EQ(headless_prompt_asked(), "");
    EXPECT_EQ(headless_was_fullscreen(), 0);
}

TEST_F(Headless, RefusedOpenAndCloseWithoutOpen) {
    display_close();  // nothing open: harmless
    headless_refuse_open(1);
    // A question is configured on purpose, to show that the refusal comes before it.
    display_set_dialog(1, "GO FULL SCREEN?", 0, 1);
    EXPECT_EQ(display_open("QUORVANE", 800, 600), 0);
    EXPECT_EQ(headless_prompt_asked(), "") << "no question without a display";
    EXPECT_EQ(headless_is_open(), 0);
    EXPECT_EQ(display_update(frame.data()), 0);
    // Closing after a failed open must be as harmless as closing before any open.
    display_close();
}

// The query reports bit 15 while the key is down and bit 0 once per press.
TEST_F(Headless, KeyStateBits) {
    // The default for expected lets the other steps be written as a bare {S::down}.
    struct Step {
        enum { down, up, frame, query } what;
        int expected = 0;  // for a query
    };
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case the first query gives 0x8001, down and newly pressed. Asking uses up bit
    // 0, so the second gives 0x8000, and another frame does not bring the bit back. A tap that
    // ends before the frame leaves bit 0 alone, 0x0001.
    const Case cases[] = {
        {"pressed and held",
         {{S::down}, {S::frame}, {S::query, 0x8001}, {S::query, 0x8000}, {S::frame}, {S::query, 0x8000}}},
        {"tapped between two queries", {{S::down}, {S::up}, {S::frame}, {S::query, 0x0001}, {S::query, 0}}},
        {"released after a frame", {{S::down}, {S::frame}, {S::up}, {S::frame}, {S::query, 0x0001}}},
        {"a held key's repeats are no new press",
         {{S::down}, {S::frame}, {S::query, 0x8001}, {S::down}, {S::frame}, {S::query, 0x8000}}},
        {"pressed again after a release",
         {{S::down},
          {S::frame},
          {S::query, 0x8001},
          {S::up},
          {S::frame},
          {S::query, 0},
          {S::down},
          {S::frame},
          {S::query, 0x8001}}},
        {"not seen before the next frame", {{S::down}, {S::query, 0}, {S::frame}, {S::query, 0x8001}}},
    };
    for (const Case& c : cases) {
        headless_reset();
        ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
        for (const Step& s : c.steps) {
            switch (s.what) {
            case S::down: headless_key_down(vk_f1 + 2); break;
            case S::up: headless_key_up(vk_f1 + 2); break;
            case S::frame: update(); break;
            // The state is a signed 16-bit value, so 0x8001 arrives as -32767; the cast makes it
            // comparable with the positive numbers in the table.
            case S::query: EXPECT_EQ(uint16_t(display_key_state(vk_f1 + 2)), s.expected) << c.name; break;
            }
        }
        display_close();
    }
}

// A button reads 1 while down, and for one frame after a press that was let
// go before the frame read it; reading it does not use the press up.
TEST_F(Headless, AButtonPressShorterThanAFrameReadsDownForOneFrame) {
    struct Case {
        const char* name;
        std::vector<int> events;  // per frame: button levels given before it, in order
        std::vector<int> reads;   // what display_left_button gives after each frame
    };
    // Marks the end of a frame in events, so each none gives one entry in reads.
    constexpr int none = -1;
    // In the last case the button goes up and down again between two updates. Both frames read 1,
    // so the short gap is not seen, and the 0 comes with the later release.
    const Case cases[] = {
        {"0 ms click", {1, 0, none, none}, {1, 0}},
        {"held two frames", {1, none, none, 0, none}, {1, 1, 0}},
        {"two clicks in one frame", {1, 0, 1, 0, none, none}, {1, 0}},
        {"let go and pressed again in one frame", {1, none, 0, 1, none, 0, none}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_reset();
        ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
        std::vector<int> reads;
        for (int e : c.events) {
            if (e != none) {
                headless_left_button(e);
                // Both buttons get the same levels, so the left button's readings serve as the
                // expected values for the right one.
                headless_right_button(e);
                continue;
            }
            update();
            reads.push_back(display_left_button());
            EXPECT_EQ(display_left_button(), reads.back()) << "a second reading in the same frame";
            EXPECT_EQ(display_right_button(), reads.back());
        }
        EXPECT_EQ(reads, c.reads);
        display_close();
    }
}

// A click let go before the frame is read where it went down, even when the
// mouse moved on at once; a held button is read where the mouse is.
TEST_F(Headless, AShortClickIsReadWhereItWentDown) {
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    headless_mouse_move(650, 36);
    headless_left_button(1);
    headless_left_button(0);
    headless_mouse_move(790, 300);
    update();
    EXPECT_EQ(display_left_button(), 1);
    EXPECT_EQ(display_mouse_x(), 650);
    EXPECT_EQ(display_mouse_y(), 36);
    // The press has been delivered, so this update catches up with the move made before it: x goes
    // from 650 to 790.
    update();
    EXPECT_EQ(display_mouse_x(), 790);
    headless_left_button(1);
    // The button is still down at the update, so the position is the current one, 700, and not the
    // 790 where it was pressed.
    headless_mouse_move(700, 200);
    update();
    EXPECT_EQ(display_mouse_x(), 700);
    EXPECT_EQ(display_mouse_y(), 200);
}

TEST_F(Headless, EveryViewerKeyIsKnownAndOthersReadZero) {
    display_allow_close(0);  // ESC would end the process
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    std::vector<int> keys = {vk_escape, vk_end, vk_home, vk_up, vk_down};
    // Relies on the codes from vk_f1 to vk_f11, and from vk_0 to vk_9, being consecutive.
    for (int vk = vk_f1; vk <= vk_f11; ++vk) keys.push_back(vk);
    for (int vk = vk_0; vk <= vk_9; ++vk) keys.push_back(vk);
    keys.push_back(vk_p);
    for (int vk : keys) headless_key_down(vk);
    // Keys outside the list are pressed too, so the zeros below show that they are ignored and not
    // just idle.
    headless_key_down('A');
    headless_key_down(0x1234);
    update();
    for (int vk : keys) EXPECT_EQ(display_key_state(vk), int16_t(0x8001)) << vk;
    EXPECT_EQ(display_key_state('A'), 0);
    EXPECT_EQ(display_key_state(0x1234), 0);
    EXPECT_EQ(display_key_state(-1), 0);
}

TEST_F(Headless, ClockAdvancesOneRefreshPerUpdate) {
    EXPECT_EQ(display_clock_seconds(), 0.0);
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    for (int i = 0; i < 60; ++i) update();
    // 1/60 has no exact binary form, so sixty steps add up to 1 only within a tolerance.
    EXPECT_NEAR(display_clock_seconds(), 1.0, 1e-9);
    EXPECT_EQ(headless_clock(), display_clock_seconds());
    // Changes the step from here on and leaves the time already counted: 1.0 + 0.5 = 1.5.
    headless_set_clock_step(0.5);
    update();
    EXPECT_NEAR(display_clock_seconds(), 1.5, 1e-9);
    EXPECT_EQ(headless_frame_count(), 61);
    // The reset takes clock and frame count back to 0 even though the display was not closed
    // first.
    headless_reset();
    EXPECT_EQ(display_clock_seconds(), 0.0);
    EXPECT_EQ(headless_frame_count(), 0);
}

TEST_F(Headless, MouseInFrameBufferPixels) {
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    EXPECT_EQ(display_mouse_x(), 0);
    EXPECT_EQ(display_mouse_y(), 0);
    headless_mouse_move(321, 123);
    headless_left_button(1);
    headless_right_button(1);
    EXPECT_EQ(display_mouse_x(), 0) << "seen only at the next update";
    update();
    EXPECT_EQ(display_mouse_x(), 321);
    EXPECT_EQ(display_mouse_y(), 123);
    EXPECT_EQ(display_left_button(), 1);
    EXPECT_EQ(display_right_button(), 1);
    // This press was already read by a frame, so the release shows at the next update without an
    // extra frame of 1.
    headless_left_button(0);
    update();
    EXPECT_EQ(display_left_button(), 0);
    EXPECT_EQ(display_right_button(), 1);
    EXPECT_EQ(display_mouse_x(), 321) << "the position stays";
}

TEST_F(Headless, FullScreenMouseIsMappedThroughTheScaledPicture) {
    // An 800 by 600 picture fills the height of 720 at scale 1.2, which makes it 960 wide with
    // bars of 160 on each side.
    headless_set_screen_size(1280, 720);
    headless_set_prompt_answer(1);
    display_set_dialog(1, nullptr, 0, 0);
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    struct Case {
        int x, y, frame_x, frame_y;
    };
    // The numbers follow from the centre of the screen pixel, rounded down: x = 5 gives (5.5 -
    // 160) / 1.2 = -128.75, so -129, and x = 1119 gives 959.5 / 1.2 = 799.6, so 799, the last
    // column.
    for (Case c : {Case{640, 360, 400, 300}, Case{160, 0, 0, 0}, Case{1119, 719, 799, 599},
                   Case{5, 360, -129, 300}, Case{1275, 10, 929, 8}}) {  // the bars: off the frame
        headless_mouse_move(c.x, c.y);
        update();
        EXPECT_EQ(display_mouse_x(), c.frame_x) << c.x << "," << c.y;
        EXPECT_EQ(display_mouse_y(), c.frame_y) << c.x << "," << c.y;
    }
}

TEST_F(Headless, ScriptAndFramesInOrder) {
    std::vector<long> scripted, presented;
    // Both callbacks hold references to locals of this test, so neither may run once its body has
    // ended.
    headless_set_script([&](long n) {
        scripted.push_back(n);
        if (n == 2) headless_key_down(vk_down);
    });
    headless_set_frame_callback([&](long n, const uint32_t* pixels, int w, int h) {
        presented.push_back(n);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        // The test writes the frame number into pixel 0 before each update, so an old or wrong
        // buffer would be noticed here.
        EXPECT_EQ(pixels[0], uint32_t(n));
    });
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    // There is no last frame until the first update, even with the display open.
    EXPECT_EQ(headless_last_frame(), nullptr);
    for (long n = 0; n < 4; ++n) {
        frame[0] = uint32_t(n);
        update();
        // Input set by the script is seen by the frame it ran for.
        if (n == 2) {
            EXPECT_EQ(display_key_state(vk_down), int16_t(0x8001));
        }
    }
    EXPECT_EQ(scripted, (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(presented, (std::vector<long>{0, 1, 2, 3}));
    ASSERT_NE(headless_last_frame(), nullptr);
    EXPECT_EQ(headless_last_frame()[0], 3u);
    EXPECT_EQ(headless_last_frame()[1], 0x00123456u);
    EXPECT_EQ(headless_width(), 800);
    EXPECT_EQ(headless_height(), 600);
}

TEST_F(Headless, ScreenFormatPicksTheConverterOrRefuses) {
    // The format has to be set before the open, because that is where an unsupported one is
    // refused.
    headless_set_screen_format(16, 0xF800, 0x7E0, 0x1F);
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    update();
    ASSERT_NE(headless_surface(), nullptr);
    int pitch = headless_surface_pitch();
    // The pitch is in bytes and may be larger than 800 * 2 = 1600, so rows are found through it
    // and not through the width.
    EXPECT_GE(pitch, 1600);
    // Every row converted, the last pixel of the last row included.
    const uint8_t* last = headless_surface() + 599 * pitch + 799 * 2;
    // 0x123456 in 5-6-5 is 0x11AA, stored low byte first.
    EXPECT_EQ(last[0], 0xAA);
    EXPECT_EQ(last[1], 0x11);
    display_close();

    // The masks are valid 5-5-5 ones, so at 15 it is the bit count alone that causes the refusal.
    for (int bits : {8, 15}) {
        headless_reset();
        headless_set_screen_format(bits, 0x7C00, 0x3E0, 0x1F);
        EXPECT_EQ(display_open("QUORVANE", 800, 600), 0) << bits;
        display_close();
    }
}

TEST_F(Headless, SystemCursor) {
    // The cursor can be switched with no display open, and it is shown after a reset.
    EXPECT_EQ(headless_system_cursor_shown(), 1);
    display_show_system_cursor(0);
    EXPECT_EQ(headless_system_cursor_shown(), 0);
    display_show_system_cursor(1);
    EXPECT_EQ(headless_system_cursor_shown(), 1);
}

using HeadlessDeathTest = Headless;

// With closing allowed, ESC or a close request seen by the window ends the
// process at once with exit code 0; without, they change nothing.
TEST_F(HeadlessDeathTest, CloseRequestsFollowAllowClose) {
    // In this style the child process starts the test program afresh and runs this test up to the
    // statement, instead of going on from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int esc : {1, 0}) {
        // If the update returned, the child would print a line and exit with 3, and so fail both
        // the exit code and the empty error output.
        EXPECT_EXIT(
            {
                headless_reset();
                display_allow_close(1);
                display_open("QUORVANE", 800, 600);
                if (esc) {
                    headless_key_down(vk_escape);
                } else {
                    headless_close_request();
                }
                display_update(frame.data());
                std::fprintf(stderr, "still running\n");
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
    // The children changed nothing in this process. This half runs in the test program itself, so
    // a close that was wrongly obeyed would end the whole run.
    headless_reset();
    display_allow_close(0);
    ASSERT_EQ(display_open("QUORVANE", 800, 600), 1);
    headless_key_down(vk_escape);
    headless_close_request();
    update();
    EXPECT_EQ(headless_is_open(), 1);
    EXPECT_EQ(display_key_state(vk_escape), int16_t(0x8001)) << "the viewer still sees ESC";
}

TEST(HeadlessPng, WritesAnRgbImageThatDecodes) {
    // Three pixels by two rows. The 0xAA in the top byte of the fourth must not reach an RGB file.
    const uint32_t pixels[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xAA123456, 0x00FFFFFF, 0};
    std::string path = ::testing::TempDir() + "display_png_test.png";
    ASSERT_EQ(headless_write_png(path, pixels, 3, 2), 1);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, so a failed ASSERT leaves no file behind.
    std::remove(path.c_str());
    // The signature, the 25 bytes of IHDR, and 12 bytes each for an empty IDAT and IEND.
    ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);

    auto be32 = [&](size_t at) {
        // PNG numbers have the high byte first. The first byte is widened before its shift, since
        // 24 places could overflow a signed int; the other shifts fit.
        return uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    // Walk the chunks, checking every CRC, and gather the image data.
    std::vector<uint8_t> idat;
    std::vector<std::string> types;
    // A chunk is at least 12 bytes: length, type and CRC. The loop condition makes the length
    // readable, and the check on it comes before the data is touched.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = be32(at);
        ASSERT_LE(at + 12 + length, png.size());
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        types.push_back(type);
        // The CRC covers the type and the data but not the length field, hence 4 + length bytes
        // from the type on.
        EXPECT_EQ(crc32(0, png.data() + at + 4, 4 + length), be32(at + 8 + length)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(be32(at + 8), 3u);
            EXPECT_EQ(be32(at + 12), 2u);
            EXPECT_EQ(png[at + 16], 8);  // bits per channel
            EXPECT_EQ(png[at + 17], 2);  // RGB
        }
        if (type == "IDAT") idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // Each row is one filter byte and three pixels of three bytes, so two rows make 20.
    std::vector<uint8_t> raw(2 * (1 + 9));
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
    // uncompress fails when the data is too long for the buffer; this catches data that is too
    // short.
    EXPECT_EQ(raw_size, raw.size());
    // The 0 at the start of each row is the filter type, none, so the channels follow as they are.
    EXPECT_EQ(raw, (std::vector<uint8_t>{0, 0xFF, 0,    0,    0,    0xFF, 0,    0, 0, 0xFF,
                                         0, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
}

TEST(HeadlessPng, EncodesOpacityForRgba) {
    // the icons' form: the top byte is the opacity, written after blue
    const uint32_t pixels[] = {0x80FF0000, 0x00000000, 0xFF123456};
    const std::vector<uint8_t> png = display_png_encode(pixels, 3, 1, PngChannels::rgba);
    ASSERT_GT(png.size(), 8u + 25);
    // After the signature and the chunk's length and type, width, height and bit depth take 9
    // bytes, and the colour type comes next.
    EXPECT_EQ(png[8 + 8 + 9], 6) << "colour type RGBA";
    const size_t idat = 8 + 25;  // the first chunk after IHDR
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    const uint32_t length =
        uint32_t(png[idat]) << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3];
    std::vector<uint8_t> raw(1 + 12);
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_size, png.data() + idat + 8, length), Z_OK);
    // 0x80FF0000 becomes FF 00 00 80: the opacity moves from the top byte to the end of the pixel.
    EXPECT_EQ(raw, (std::vector<uint8_t>{0, 0xFF, 0, 0, 0x80, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0xFF}));
}

TEST(HeadlessPng, KeepsTheEarlierFileWhenTheWriteFails) {
    const std::string path = ::testing::TempDir() + "display_png_keep.png";
    const uint32_t pixel = 0x00ABCDEF;
    ASSERT_EQ(headless_write_png(path, &pixel, 1, 1), 1);
    // An empty byte list makes the write fail without any trouble on the disk.
    EXPECT_FALSE(display_png_write_file(path, {})) << "nothing to write";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also shows that headless_write_png writes exactly what display_png_encode gives with its
    // default channels.
    EXPECT_EQ(kept, display_png_encode(&pixel, 1, 1));
    std::remove(path.c_str());
}

// A folder that does not exist, missing pixels and a width of 0 each give 0 instead of ending the
// program.
TEST(HeadlessPng, FailsForBadArguments) {
    const uint32_t pixel = 0;
    EXPECT_EQ(headless_write_png("/nonexistent-folder/x.png", &pixel, 1, 1), 0);
    EXPECT_EQ(headless_write_png(::testing::TempDir() + "x.png", nullptr, 1, 1), 0);
    EXPECT_EQ(headless_write_png(::testing::TempDir() + "x.png", &pixel, 0, 1), 0);
}

}  // namespace
