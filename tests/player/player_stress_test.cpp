// player_stress_test.cpp -- many songs started, paused, resumed and stopped while the thread streams
//
// Built for ThreadSanitizer: every crossing between the caller's thread and
// the streaming thread (stop request, status, volume, the ring and the device
// position) is exercised hundreds of times.
#include <gtest/gtest.h>

#include "player_support.h"
#include "xm_module.h"

namespace {

TEST(PlayerStress, FiveHundredSongsStartPauseResumeAndStopWhileStreaming) {
    audio_capture_reset();
    music_set_volume(64);
    std::vector<uint8_t> songs[2] = {build_xm(busy_song(4, 1)), build_xm(busy_song(2, 1))};
    uint32_t levels = 0;
    for (int i = 0; i < 500; ++i) {
        const std::vector<uint8_t>& module = songs[i % 2];
        ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr) << "song " << i;
        // Two blocks heard, the first waited for so that the thread renders
        // at least once in every song; the second races the thread.
        int heard = 0;
        play_blocks(1, heard);
        audio_capture_play(block_frames);
        music_set_volume(unsigned(i % 70));
        music_pause();
        levels |= music_get_level();
        music_get_time();
        music_resume();
        audio_capture_play(block_frames / 2);
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (i % 2 == 0) music_stop();  // the others are stopped by the next start
        audio_capture_clear_record();
    }
    music_stop();
    EXPECT_NE(levels, 0u);
    EXPECT_EQ(audio_capture_stray_queries(), 0u);
    audio_capture_reset();
    music_set_volume(64);
}

}  // namespace
