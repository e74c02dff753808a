// engine_test.cpp -- the module played by our own engine (the
// offline renderer, exactly as the player plays it): it loops only after two
// minutes, never reaches full scale, and never jumps by a lone full-scale
// frame (the sign of a mixing fault, not of music).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "music/xm_offline.h"

namespace {

std::vector<unsigned char> module_file() {
    std::ifstream in(QV_MUSIC_MODULE, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MusicModuleInOurEngine, PlaysTwoMinutesBelowFullScaleWithoutSpikes) {
    const std::vector<unsigned char> bytes = module_file();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(xm_offline_open(bytes.data(), bytes.size()), 1);
    int peak = 0;
    long spikes = 0;
    int previous[2] = {0, 0}, before[2] = {0, 0};
    const uint64_t longest = 10ull * 60 * 44100;
    while (!xm_offline_looped() && xm_offline_frames() < longest) {
        const int16_t* block = xm_offline_render_block();
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 2 * 1024; ++i) {
            const int side = i & 1, value = block[i];
            peak = std::max(peak, std::abs(value));
            // a frame that stands out from both its neighbours by half the
            // range while they lie close together
            const int centre = previous[side];
            if (std::abs(centre - before[side]) > 16384 && std::abs(centre - value) > 16384 &&
                std::abs(before[side] - value) < 8192)
                ++spikes;
            before[side] = previous[side];
            previous[side] = value;
        }
    }
    const double seconds = xm_offline_looped() ? double(xm_offline_loop_frame()) / 44100.0 : 0.0;
    xm_offline_close();
    EXPECT_GE(seconds, 120.0);
    EXPECT_LT(peak, 32767);
    EXPECT_EQ(spikes, 0);
}

}  // namespace
