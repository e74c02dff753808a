// corpus_renders.h -- a module's first blocks as the player renders them, and
// the same frames from the reference mixer
//
// For the checks that every kernel family and the plain reference mixer make
// the same frames of a real module (tests/xm_conformance/kernels_test.cpp,
// bench/xm_throughput/corpus_hashes.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "music/music_local.h"
#include "music/xm_offline.h"

// The song's first blocks as the player renders them; empty when it does not
// load.
inline std::vector<int16_t> xm_corpus_render_blocks(const std::vector<unsigned char>& bytes, int blocks) {
    std::vector<int16_t> out;
    if (xm_offline_open(bytes.data(), bytes.size()) != 1) return out;
    for (int b = 0; b < blocks; ++b) {
        const int16_t* block = xm_offline_render_block();
        out.insert(out.end(), block, block + 2 * XM_BLOCK_FRAMES);
    }
    xm_offline_close();
    return out;
}

// The same frames from the reference mixer: ticks and runs of the mixer as
// the block rendering alternates them (a ramp cut at a run's end restarts
// from its rounded volume, so the runs must be the same), and the conversion
// at unity.
inline std::vector<int16_t> xm_corpus_render_reference(const std::vector<unsigned char>& bytes, int blocks) {
    std::vector<int16_t> out;
    if (xm_offline_open(bytes.data(), bytes.size()) != 1) return out;
    std::vector<float> sums(2 * XM_BLOCK_FRAMES);
    for (int b = 0; b < blocks; ++b) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        int done = 0;
        while (done < XM_BLOCK_FRAMES) {
            if (xm_song.samples_left_in_tick == 0) {
                xm_tick();
                xm_song.samples_left_in_tick = std::max<uint32_t>(xm_song.samples_per_tick, 1);
            }
            const int n =
                static_cast<int>(std::min<uint32_t>(xm_song.samples_left_in_tick, XM_BLOCK_FRAMES - done));
            xm_mix_reference(sums.data() + 2 * done, n);
            done += n;
            xm_song.samples_left_in_tick -= static_cast<uint32_t>(n);
        }
        for (float s : sums)
            out.push_back(static_cast<int16_t>(std::clamp<long>(std::lrint(s), -32768, 32767)));
    }
    xm_offline_close();
    return out;
}

// The first frame at which two renders part, or -1.
inline long xm_corpus_first_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i / 2);
    return a.size() == b.size() ? -1 : static_cast<long>(n / 2);
}
