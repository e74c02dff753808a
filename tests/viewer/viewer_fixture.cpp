// viewer_fixture.cpp -- the fixture, and a recorder in front of music_play
//
// The test binary is linked with --wrap for music_play: every call the viewer
// makes lands in __wrap_ below, is recorded, and goes on to the real player.
#include "tests/viewer/viewer_fixture.h"

#include "display/display.h"
#include "display/headless.h"
#include "viewer/pages.h"
#include "viewer/pictures.h"
#include "viewer/viewer.h"

extern "C" const void* __real__Z10music_playPKvmi(const void* source, uintptr_t size, int kind);

extern "C" const void* __wrap__Z10music_playPKvmi(const void* source, uintptr_t size, int kind) {
    music_calls().push_back({source, size, kind, headless_is_open() != 0});
    return __real__Z10music_playPKvmi(source, size, kind);
}

std::vector<MusicCall>& music_calls() {
    static std::vector<MusicCall> calls;
    return calls;
}

void ViewerTest::SetUp() {
    headless_reset();
    viewer_reset();
    music_calls().clear();
}

void ViewerTest::TearDown() {
    headless_set_script(nullptr);
    if (started_ && headless_is_open()) viewer_shutdown();
}

void ViewerTest::start_in_interface() {
    ASSERT_EQ(viewer_start(), 1);
    started_ = true;
    splash_done = true;
    start_time = timer_seconds() - 20.0;
}

void ViewerTest::make_page(int n, int length) {
    for (int i = 0; i < page_line_count; ++i) PageTable[i][n].clear();
    for (int i = 0; i < length; ++i) PageTable[i][n] = "line " + std::to_string(i);
    PageTable[length][n] = "<END>";
}

bool ViewerTest::frame() { return viewer_frame() != 0; }

namespace {

// An 800 x 600 24-bit bitmap of one colour: the headers (left zero, the
// decoders only skip them), then blue, green, red for every pixel.
std::vector<unsigned char> plain_bitmap(uint32_t colour) {
    std::vector<unsigned char> file(picture_data_offset + 3 * picture_pixel_count);
    for (std::size_t p = picture_data_offset; p < file.size(); p += 3) {
        file[p] = colour & 0xFF;
        file[p + 1] = (colour >> 8) & 0xFF;
        file[p + 2] = (colour >> 16) & 0xFF;
    }
    return file;
}

}  // namespace

void ViewerTest::plain_background(uint32_t colour) {
    const std::vector<unsigned char> file = plain_bitmap(colour);
    decode_background_from(file.data(), file.size());
}

void ViewerTest::plain_splash(uint32_t colour) {
    const std::vector<unsigned char> file = plain_bitmap(colour);
    decode_splash_from(file.data(), file.size());
}
