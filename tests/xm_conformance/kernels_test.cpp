// kernels_test.cpp -- every kernel family of the mixer and the plain
// reference mixer make the same frames of every corpus module
//
// The mixer's own tests hold the kernels to the reference on made-up voices;
// real modules add what those miss: ramps cut at ticks and block ends, loops
// of every length, steps far above and below one.
#include <gtest/gtest.h>

#include <string>

#include "tests/xm_corpus/corpus_modules.h"
#include "tests/xm_corpus/corpus_renders.h"

namespace {

constexpr int blocks = 1292;  // 30 s of song

class CorpusKernels : public testing::TestWithParam<const char*> {
protected:
    void TearDown() override { xm_mix_limit_kernels(XM_KERNELS_BEST); }
};

TEST_P(CorpusKernels, EveryFamilyAndTheReferenceMakeTheSameFrames) {
    const std::vector<unsigned char> bytes = xm_corpus_read(GetParam());
    ASSERT_FALSE(bytes.empty()) << "no " << GetParam() << ".xm in " << xm_corpus_dir();
    const int best = xm_mix_limit_kernels(XM_KERNELS_BEST);
    const std::vector<int16_t> frames = xm_corpus_render_blocks(bytes, blocks);
    ASSERT_FALSE(frames.empty());
    for (int level = XM_KERNELS_PLAIN; level < best; ++level) {
        xm_mix_limit_kernels(level);
        EXPECT_EQ(xm_corpus_first_difference(frames, xm_corpus_render_blocks(bytes, blocks)), -1)
            << xm_kernel_family_name(level) << " against " << xm_kernel_family_name(best) << " (frame)";
    }
    xm_mix_limit_kernels(best);
    EXPECT_EQ(xm_corpus_first_difference(frames, xm_corpus_render_reference(bytes, blocks)), -1)
        << "the reference against " << xm_kernel_family_name(best) << " (frame)";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusKernels, testing::ValuesIn(xm_corpus_modules),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return xm_corpus_test_name(info.param);
                         });

}  // namespace
