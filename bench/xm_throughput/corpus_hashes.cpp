// corpus_hashes.cpp -- a hash of what our engine renders of every corpus
// module, to check that a change to the mixer or the voice updates leaves the
// sound bit for bit as it was
//
//   xm_corpus_hashes [SECONDS]
//
// Prints one line per module: the 64-bit FNV-1a hash of the first SECONDS
// (60 unless given) of 16-bit stereo frames that the player's own block
// rendering makes, and whether every kernel level the processor has and the
// plain reference mixer (driven with the same runs between ticks and block
// ends) make the same frames. Compare the hash lists of two builds with diff;
// the exit code is 1 when a kernel level or the reference parts from the
// blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/xm.h"
#include "tests/xm_corpus/corpus_modules.h"
#include "tests/xm_corpus/corpus_renders.h"

namespace {

uint64_t fnv1a(uint64_t hash, const int16_t* frames, size_t values) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(frames);
    for (size_t i = 0; i < 2 * values; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}
constexpr uint64_t fnv_basis = 0xcbf29ce484222325ull;

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "xm_corpus_hashes: SECONDS must be a positive number, not \"%s\"\n", argv[1]);
        return 2;
    }
    const int blocks = static_cast<int>(std::ceil(seconds * 44100 / XM_BLOCK_FRAMES));
    const int best = xm_mix_limit_kernels(XM_KERNELS_BEST);
    std::printf("# %d blocks of each module; kernels: %s\n", blocks, xm_kernel_family_name(best));
    int parted = 0;
    for (const char* name : xm_corpus_modules) {
        const std::vector<unsigned char> bytes = xm_corpus_read(name);
        if (bytes.empty()) {
            std::printf("%-28s missing (scripts/fetch-corpus.sh fetches the corpus)\n", name);
            continue;
        }
        xm_mix_limit_kernels(best);
        const std::vector<int16_t> frames = xm_corpus_render_blocks(bytes, blocks);
        std::string checks;
        for (int level = best - 1; level >= 0; --level) {
            xm_mix_limit_kernels(level);
            const long at = xm_corpus_first_difference(frames, xm_corpus_render_blocks(bytes, blocks));
            if (at >= 0) {
                checks +=
                    std::string(" ") + xm_kernel_family_name(level) + " parts at frame " + std::to_string(at);
                ++parted;
            }
        }
        xm_mix_limit_kernels(best);
        const long at = xm_corpus_first_difference(frames, xm_corpus_render_reference(bytes, blocks));
        if (at >= 0) {
            checks += " the reference parts at frame " + std::to_string(at);
            ++parted;
        }
        std::printf("%-28s %016llx%s\n", name,
                    static_cast<unsigned long long>(fnv1a(fnv_basis, frames.data(), frames.size())),
                    checks.empty() ? "" : checks.c_str());
    }
    return parted == 0 ? 0 : 1;
}
