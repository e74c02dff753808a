// throughput_bench.cpp -- seconds of song rendered per second of CPU, for our
// engine, libxmp and libopenmpt, on every module of the corpus
//
//   xm_throughput_bench [--repetitions=N] [benchmark flags]
//
// Every engine renders the first 30 seconds of each module per iteration, at
// 44100 Hz, stereo, 16-bit, with linear interpolation, 1024 frames a call;
// loading is not timed. The two references are set as the conformance test
// sets libopenmpt (stereo separation 100 %, libxmp's mix at 100 %). Machines
// are shared and noisy: read only the ratios of one run, which the summary at
// the end prints per module and over the corpus, as the median and the range
// of the repetitions.
#include <benchmark/benchmark.h>

#include <xmp.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "music/xm.h"
#include "music/xm_offline.h"
#include "tests/xm_corpus/corpus_modules.h"

namespace {

constexpr int frame_rate = 44100;
constexpr int frames_per_call = 1024;
constexpr int calls_per_iteration = 1292;  // 30.0 s of song
constexpr double song_seconds = double{frames_per_call} * calls_per_iteration / frame_rate;

enum Engine { ours, libxmp, libopenmpt, engine_count };
const char* const engine_names[engine_count] = {"ours", "libxmp", "libopenmpt"};

void count_song_time(benchmark::State& state) {
    // kIsRate divides by the CPU time of the run: song seconds per CPU second.
    state.counters["song_s_per_cpu_s"] = benchmark::Counter(
        song_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void render_ours(benchmark::State& state, const std::vector<unsigned char>* bytes) {
    for (auto _ : state) {
        state.PauseTiming();
        if (xm_offline_open(bytes->data(), bytes->size()) != 1) {
            state.SkipWithError("our engine does not load the module");
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < calls_per_iteration; ++i) benchmark::DoNotOptimize(xm_offline_render_block());
        state.PauseTiming();
        xm_offline_close();
        state.ResumeTiming();
    }
    count_song_time(state);
}

void render_libxmp(benchmark::State& state, const std::vector<unsigned char>* bytes) {
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, bytes->data(), static_cast<long>(bytes->size())) != 0) {
        state.SkipWithError("libxmp does not load the module");
        xmp_free_context(context);
        return;
    }
    std::vector<int16_t> buffer(2 * frames_per_call);
    for (auto _ : state) {
        state.PauseTiming();
        xmp_start_player(context, frame_rate, 0);
        xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        xmp_set_player(context, XMP_PLAYER_MIX, 100);
        state.ResumeTiming();
        for (int i = 0; i < calls_per_iteration; ++i) {
            // Loops forever (a loop count of 0): the song never runs out.
            xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * sizeof(int16_t)), 0);
            benchmark::DoNotOptimize(buffer.data());
        }
        state.PauseTiming();
        xmp_end_player(context);
        state.ResumeTiming();
    }
    xmp_release_module(context);
    xmp_free_context(context);
    count_song_time(state);
}

void render_libopenmpt(benchmark::State& state, const std::vector<unsigned char>* bytes) {
    std::ostringstream log;
    openmpt::module module(bytes->data(), bytes->size(), log);
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 3);
    module.set_repeat_count(-1);
    std::vector<int16_t> buffer(2 * frames_per_call);
    for (auto _ : state) {
        state.PauseTiming();
        module.set_position_seconds(0);
        state.ResumeTiming();
        for (int i = 0; i < calls_per_iteration; ++i)
            benchmark::DoNotOptimize(
                module.read_interleaved_stereo(frame_rate, frames_per_call, buffer.data()));
    }
    count_song_time(state);
}

// The median and the range of some figures.
struct Spread {
    double median, low, high;
};

Spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

// Collects the rates of every repetition as the runs come in and prints the
// ratios at the end: per module the median and range of its ratios, and for
// each repetition the geometric mean over the modules and the lowest module,
// with their median and range over the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // Each row runs once per repetition, in the order they came.
            const std::string name = run.run_name.function_name;
            const size_t slash = name.find('/');
            const std::string engine = name.substr(0, slash), module = name.substr(slash + 1);
            for (int e = 0; e < engine_count; ++e)
                if (engine == engine_names[e])
                    modules_[module].rate[e].push_back(run.counters.at("song_s_per_cpu_s").value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nthroughput ratios, ours over each reference (song seconds per CPU second);\n"
            "median over the repetitions, range in brackets\n");
        std::printf("%-28s %9s %9s %9s %22s %22s\n", "module", "ours", "libxmp", "openmpt", "/libxmp",
                    "/openmpt");
        size_t repetitions = SIZE_MAX;
        for (const auto& [module, f] : modules_)
            for (int e = 0; e < engine_count; ++e) repetitions = std::min(repetitions, f.rate[e].size());
        if (modules_.empty() || repetitions == 0 || repetitions == SIZE_MAX) return;
        std::vector<double> log_xmp(repetitions), log_openmpt(repetitions), lowest_xmp(repetitions, 1e300);
        int counted = 0;
        for (const auto& [module, f] : modules_) {
            std::vector<double> to_xmp, to_openmpt;
            for (size_t r = 0; r < repetitions; ++r) {
                if (f.rate[ours][r] <= 0 || f.rate[libxmp][r] <= 0 || f.rate[libopenmpt][r] <= 0) return;
                to_xmp.push_back(f.rate[ours][r] / f.rate[libxmp][r]);
                to_openmpt.push_back(f.rate[ours][r] / f.rate[libopenmpt][r]);
                log_xmp[r] += std::log(to_xmp.back());
                log_openmpt[r] += std::log(to_openmpt.back());
                lowest_xmp[r] = std::min(lowest_xmp[r], to_xmp.back());
            }
            const Spread x = spread_of(to_xmp), o = spread_of(to_openmpt);
            std::printf("%-28s %9.0f %9.0f %9.0f %7.2fx [%5.2f-%5.2f] %7.2fx [%5.2f-%5.2f]\n", module.c_str(),
                        spread_of(f.rate[ours]).median, spread_of(f.rate[libxmp]).median,
                        spread_of(f.rate[libopenmpt]).median, x.median, x.low, x.high, o.median, o.low,
                        o.high);
            ++counted;
        }
        std::vector<double> mean_xmp, mean_openmpt;
        for (size_t r = 0; r < repetitions; ++r) {
            mean_xmp.push_back(std::exp(log_xmp[r] / counted));
            mean_openmpt.push_back(std::exp(log_openmpt[r] / counted));
        }
        const Spread x = spread_of(mean_xmp), o = spread_of(mean_openmpt), low = spread_of(lowest_xmp);
        std::printf("%-58s %7.2fx [%5.2f-%5.2f] %7.2fx [%5.2f-%5.2f]\n",
                    "geometric mean of the module ratios", x.median, x.low, x.high, o.median, o.low, o.high);
        std::printf("%-58s %7.2fx [%5.2f-%5.2f]\n", "lowest module ratio", low.median, low.low, low.high);
        std::printf(
            "%zu repetitions of %d modules, our mixer's %s kernels; targets: a geometric mean of at\n"
            "least 5.5x libxmp and 9x libopenmpt, every module at least 3.5x libxmp\n",
            repetitions, counted, xm_kernel_family_name(xm_mix_limit_kernels(XM_KERNELS_BEST)));
    }

private:
    struct Figures {
        std::vector<double> rate[engine_count];  // per repetition
    };
    std::map<std::string, Figures> modules_;
};

}  // namespace

int main(int argc, char** argv) {
    // --repetitions=N (5 unless given): the whole set of rows runs N times
    // over, so that a module's three engines always run side by side and the
    // repetitions spread over the machine's moods.
    int repetitions = 5;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0)
            repetitions = std::max(1, std::atoi(argv[i] + 14));
        else
            arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::AddCustomContext("xm_kernels", xm_kernel_family_name(xm_mix_limit_kernels(XM_KERNELS_BEST)));
    static std::vector<std::vector<unsigned char>> modules;
    std::vector<const char*> names;
    for (const char* name : xm_corpus_modules) {
        std::vector<unsigned char> bytes = xm_corpus_read(name);
        if (!bytes.empty()) {
            modules.push_back(std::move(bytes));
            names.push_back(name);
        }
    }
    if (modules.empty()) {
        std::printf("xm_throughput_bench: no corpus in %s (scripts/fetch-corpus.sh fetches it); skipped\n",
                    xm_corpus_dir().c_str());
        return 0;
    }
    for (int r = 0; r < repetitions; ++r)
        for (size_t i = 0; i < modules.size(); ++i) {
            const std::string module = names[i];
            benchmark::RegisterBenchmark(("ours/" + module).c_str(), render_ours, &modules[i])
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
            benchmark::RegisterBenchmark(("libxmp/" + module).c_str(), render_libxmp, &modules[i])
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
            benchmark::RegisterBenchmark(("libopenmpt/" + module).c_str(), render_libopenmpt, &modules[i])
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
        }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
