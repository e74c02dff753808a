// replay_test.cpp -- every committed fuzzer input, seeds and past findings,
// loads or fails and then renders its first 64 blocks
//
// Past findings live in regressions/, one file each, named after what they
// broke; in the sanitizer tree a fault that comes back ends this test with a
// report, in the plain tree at least a crash or a hang does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "music/xm_offline.h"
#include "tests/xm_corpus/corpus_modules.h"

namespace {

std::vector<std::filesystem::path> inputs(const char* folder) {
    std::vector<std::filesystem::path> found;
    const std::filesystem::path root = std::filesystem::path(QV_FUZZ_INPUTS) / folder;
    if (std::filesystem::is_directory(root))
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(FuzzInputs, SeedsLoadAndRender) {
    const auto seeds = inputs("seeds");
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        const std::vector<unsigned char> bytes = xm_read_file(seed.string());
        // The seeds are well-formed modules: each must load, or the fuzzer
        // starts from nothing.
        ASSERT_EQ(xm_offline_open(bytes.data(), bytes.size()), 1);
        for (int i = 0; i < 64; ++i) ASSERT_NE(xm_offline_render_block(), nullptr);
        xm_offline_close();
    }
}

TEST(FuzzInputs, PastFindingsRenderSafely) {
    for (const auto& finding : inputs("regressions")) {
        SCOPED_TRACE(finding.filename().string());
        const std::vector<unsigned char> bytes = xm_read_file(finding.string());
        if (xm_offline_open(bytes.data(), bytes.size()) == 1) {
            for (int i = 0; i < 64; ++i) ASSERT_NE(xm_offline_render_block(), nullptr);
            xm_offline_close();
        }
    }
}

}  // namespace
