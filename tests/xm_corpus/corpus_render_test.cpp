// corpus_render_test.cpp -- every corpus module plays ten minutes of song time
//
// Built in the sanitizer tree, where any read or write outside an array, any
// overflow of signed arithmetic or any bad shift in the engine ends the test
// with a report. Songs loop after their last order, so ten minutes run through
// every pattern and the restart of each module several times over.
#include <gtest/gtest.h>

#include <cstdint>

#include "music/xm_offline.h"
#include "tests/xm_corpus/corpus_modules.h"

namespace {

constexpr uint64_t frame_rate = 44100;
constexpr uint64_t song_frames = 10 * 60 * frame_rate;
constexpr int block_frames = 1024;

class CorpusRender : public testing::TestWithParam<const char*> {};

TEST_P(CorpusRender, TenMinutesOfSongTime) {
    const std::vector<unsigned char> bytes = xm_corpus_read(GetParam());
    ASSERT_FALSE(bytes.empty()) << "no " << GetParam() << ".xm in " << xm_corpus_dir();
    ASSERT_EQ(xm_offline_open(bytes.data(), bytes.size()), 1);

    uint64_t loud_frames = 0;
    while (xm_offline_frames() < song_frames) {
        const int16_t* block = xm_offline_render_block();
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 2 * block_frames; i += 2) loud_frames += block[i] != 0 || block[i + 1] != 0;
    }
    EXPECT_TRUE(xm_offline_looped()) << "ten minutes passed without the song coming round";
    // A song that renders but stays silent has lost its samples on the way.
    EXPECT_GT(loud_frames, song_frames / 4);
    xm_offline_close();
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRender, testing::ValuesIn(xm_corpus_modules),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return xm_corpus_test_name(info.param);
                         });

}  // namespace
