// viewer_fixture.h -- a fresh viewer on the headless display for every test,
// small pages to scroll, and the calls the viewer makes to the music player
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct MusicCall {
    const void* source;
    uintptr_t size;
    int kind;
    bool display_was_open;
};
// Every music_play the viewer made since the last reset, in order.
std::vector<MusicCall>& music_calls();

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up on the headless display, then the splash skipped: the next
    // frame is already in the interface phase.
    void start_in_interface();
    // Page n becomes `length` lines "line 0", "line 1", ... followed by the
    // "<END>" marker (and empty lines after it).
    static void make_page(int n, int length);
    // One frame of the loop; false when the viewer left.
    static bool frame();
    // The background or the splash becomes one plain colour, through the
    // decoders, as if the program carried such a picture.
    static void plain_background(uint32_t colour);
    static void plain_splash(uint32_t colour);

    bool started_ = false;
};
