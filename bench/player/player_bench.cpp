// player_bench.cpp -- what one block of the streaming thread costs
//
// Each benchmark renders blocks of a song as the streaming thread does
// (xm_render_block through the offline renderer, which runs the same engine
// on the same ring) and reports block_percent: the render time of one block as
// a per cent of the 1024 / 44100 s (23.2 ms) that the block plays for. The
// embedded module is the music; the heavy song keeps 32 channels
// sounding with their volume changing every row, which is the most a module
// can ask of the mixer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "content/content.h"
#include "music/xm_offline.h"
#include "xm_module.h"

namespace {

constexpr double block_seconds = 1024.0 / 44100.0;

void render_blocks(benchmark::State& state, const void* module, size_t size) {
    if (!xm_offline_open(module, size)) {
        state.SkipWithError("the module does not load");
        return;
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(xm_offline_render_block());
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    xm_offline_close();
    // per cent of the time the block plays for
    state.counters["block_percent"] = 100.0 * spent.count() / (double(state.iterations()) * block_seconds);
}

void BM_EmbeddedModuleBlock(benchmark::State& state) {
    const ContentResource* resource = content_find("module");
    if (resource == nullptr) {
        state.SkipWithError("no embedded module in this build");
        return;
    }
    render_blocks(state, resource->data, resource->size);
}
BENCHMARK(BM_EmbeddedModuleBlock);

void BM_ThirtyTwoChannelBlock(benchmark::State& state) {
    // Every channel starts a note on every row, so all 32 channels and most
    // of their twins sound, ramping as they go.
    TestModule song = busy_song(32, 4);
    for (TestPattern& p : song.patterns)
        for (int row = 0; row < p.rows; ++row)
            for (int ch = 0; ch < 32; ++ch) {
                TestCell& c = p.cells[size_t(row * 32 + ch)];
                c.note = uint8_t(25 + (row * 7 + ch * 5) % 60);
                c.instrument = 1;
            }
    std::vector<uint8_t> module = build_xm(song);
    render_blocks(state, module.data(), module.size());
}
BENCHMARK(BM_ThirtyTwoChannelBlock);

}  // namespace

BENCHMARK_MAIN();
