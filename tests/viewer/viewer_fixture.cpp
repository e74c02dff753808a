// viewer_fixture.cpp -- the fixture, and a recorder in front of music_play
//
// The test binary is linked with --wrap for music_play: every call the viewer
// makes lands in __wrap_ below, is recorded, and goes on to the real player
// when the program has one.
#include "tests/viewer/viewer_fixture.h"

#include "display/display.h"
#include "display/headless.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

#ifdef QV_HAVE_MUSIC_PLAYER
extern "C" const void* __real__Z10music_playPKvmi(const void* source, uintptr_t size, int kind);
#endif

extern "C" const void* __wrap__Z10music_playPKvmi(const void* source, uintptr_t size, int kind) {
    music_calls().push_back({source, size, kind, headless_is_open() != 0});
#ifdef QV_HAVE_MUSIC_PLAYER
    return __real__Z10music_playPKvmi(source, size, kind);
#else
    return nullptr;
#endif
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
