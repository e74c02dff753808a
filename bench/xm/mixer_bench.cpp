// mixer_bench.cpp -- how fast the mixer turns voices into frames
//
// Compare the rows of one run only: the fast mixer against the reference on
// the same voices, silent voices (still running) against sounding ones, and
// whole blocks of the issue's module.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "content/content.h"
#include "music/music_local.h"
#include "music/xm_offline.h"

namespace {

struct Voices {
    std::vector<int16_t> data;
    Sample looped{}, pingpong{};
    Voices() {
        data.resize(20003);
        for (size_t i = 0; i < 20000; ++i) data[i] = static_cast<int16_t>(std::sin(i * 0.01) * 20000);
        looped.length = pingpong.length = 20000;
        looped.loop_type = 1;
        looped.loop_start = 1000;
        looped.loop_length = 19000;
        pingpong.loop_type = 2;
        pingpong.loop_start = 5000;
        pingpong.loop_length = 10000;
        looped.data = pingpong.data = data.data();
    }
    // count voices at assorted steps; silent ones have targets and currents 0.
    void start(int count, bool silent) {
        xm_reset_engine();
        for (int i = 0; i < count; ++i) {
            Voice& v = xm_voices[i];
            v.index = i;
            v.sample = i % 2 ? &looped : &pingpong;
            double step = 0.37 + 0.29 * i;
            v.step_integer = static_cast<uint32_t>(step);
            v.step_fraction = static_cast<uint32_t>((step - std::floor(step)) * 4294967296.0);
            uint32_t volume = silent ? 0 : 40 + i;
            v.left_target = v.left_current = volume;
            v.right_target = v.right_current = silent ? 0 : 100 - i;
        }
    }
};

template <void (*Mix)(float*, int)>
void mix_block(benchmark::State& state, bool silent, int count_argument = 0) {
    static Voices voices;
    const int count = static_cast<int>(state.range(count_argument));
    voices.start(count, silent);
    std::vector<float> out(2 * XM_BLOCK_FRAMES);
    for (auto _ : state) {
        Mix(out.data(), XM_BLOCK_FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * XM_BLOCK_FRAMES * count);
}

void fast_mixer(benchmark::State& state) { mix_block<xm_mix>(state, false); }
void reference_mixer(benchmark::State& state) { mix_block<xm_mix_reference>(state, false); }
void fast_mixer_silent(benchmark::State& state) { mix_block<xm_mix>(state, true); }

// The fast mixer held to each kernel family in turn (the label names the
// family that ran: the processor may have fewer).
void fast_mixer_family(benchmark::State& state) {
    const int family = xm_mix_limit_kernels(static_cast<int>(state.range(0)));
    state.SetLabel(xm_kernel_family_name(family));
    mix_block<xm_mix>(state, false, 1);
    xm_mix_limit_kernels(XM_KERNELS_BEST);
}

// Whole blocks of the issue's own module: ticks, voice updates, mixing and
// conversion, as the streaming thread renders them.
void issue_module_block(benchmark::State& state) {
    const ContentResource* module = content_find("module");
    if (module == nullptr || !xm_offline_open(module->data, module->size)) {
        state.SkipWithError("the issue's module does not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(xm_offline_render_block());
    xm_offline_close();
    state.SetItemsProcessed(state.iterations() * XM_BLOCK_FRAMES);
}

}  // namespace

BENCHMARK(issue_module_block);
BENCHMARK(fast_mixer)->Arg(4)->Arg(32);
BENCHMARK(reference_mixer)->Arg(4)->Arg(32);
BENCHMARK(fast_mixer_silent)->Arg(32);
BENCHMARK(fast_mixer_family)->ArgsProduct({{XM_KERNELS_PLAIN, XM_KERNELS_SSE2, XM_KERNELS_AVX2}, {32}});

BENCHMARK_MAIN();
