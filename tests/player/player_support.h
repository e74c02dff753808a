// player_support.h -- drives the player through the capture device for tests
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "music/audio_capture.h"
#include "music/music.h"
#include "music/music_local.h"
#include "music/xm_offline.h"

constexpr int block_frames = 1024;
constexpr int block_samples = block_frames * 2;

// The first blocks of the module as the offline renderer plays it, and the
// song time at the end of each block.
struct OfflineRender {
    std::vector<int16_t> samples;
    std::vector<uint32_t> time_ms;
};

inline OfflineRender render_offline(const std::vector<uint8_t>& module, int blocks) {
    OfflineRender out;
    if (!xm_offline_open(module.data(), module.size())) return out;
    for (int b = 0; b < blocks; ++b) {
        const int16_t* block = xm_offline_render_block();
        out.samples.insert(out.samples.end(), block, block + block_samples);
        out.time_ms.push_back(xm_song.elapsed_ms);
    }
    xm_offline_close();
    return out;
}

// Waits until the streaming thread has rendered blocks blocks since the song
// started, that is, has refilled every block the device finished with.
inline bool wait_for_streamed(uint32_t blocks) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (audio_capture_ring_writes() != blocks) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Plays blocks one at a time like a steady device: each once the thread has
// refilled the one before. heard counts the blocks played since the start.
inline void play_blocks(int count, int& heard) {
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(audio_capture_play(block_frames), uint32_t(block_frames));
        ++heard;
        ASSERT_TRUE(wait_for_streamed(uint32_t(heard))) << "the thread did not refill block " << heard;
    }
}
