// throughput_bench.cpp -- seconds of song rendered per second of CPU, for our
// engine, libxmp and libopenmpt, on every module of the corpus
//
//   xm_throughput_bench [benchmark flags]
//
// Every engine renders the first 30 seconds of each module per iteration, at
// 44100 Hz, stereo, 16-bit, with linear interpolation, 1024 frames a call;
// loading is not timed. The two references are set as the conformance test
// sets libopenmpt (stereo separation 100 %, libxmp's mix at 100 %). Machines
// are shared and noisy: read only the ratios of one run, which the summary at
// the end prints per module and over the whole corpus.
#include <benchmark/benchmark.h>

#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "music/xm_offline.h"
#include "tests/xm_corpus/corpus_modules.h"

namespace {

constexpr int frame_rate = 44100;
constexpr int frames_per_call = 1024;
constexpr int calls_per_iteration = 1292;  // 30.0 s of song
constexpr double song_seconds = double{frames_per_call} * calls_per_iteration / frame_rate;

enum Engine { ours, libxmp, libopenmpt, engine_count };
const char* const engine_names[engine_count] = {"ours", "libxmp", "libopenmpt"};

void count_song_time(benchmark::State& state)
{
    // kIsRate divides by the CPU time of the run: song seconds per CPU second.
    state.counters["song_s_per_cpu_s"] =
        benchmark::Counter(song_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void render_ours(benchmark::State& state, const std::vector<unsigned char>* bytes)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (xm_offline_open(bytes->data(), bytes->size()) != 1) {
            state.SkipWithError("our engine does not load the module");
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < calls_per_iteration; ++i)
            benchmark::DoNotOptimize(xm_offline_render_block());
        state.PauseTiming();
        xm_offline_close();
        state.ResumeTiming();
    }
    count_song_time(state);
}

void render_libxmp(benchmark::State& state, const std::vector<unsigned char>* bytes)
{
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

void render_libopenmpt(benchmark::State& state, const std::vector<unsigned char>* bytes)
{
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
            benchmark::DoNotOptimize(module.read_interleaved_stereo(frame_rate, frames_per_call, buffer.data()));
    }
    count_song_time(state);
}

// Collects the rates as the runs come in and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            const std::string engine = name.substr(0, slash), module = name.substr(slash + 1);
            for (int e = 0; e < engine_count; ++e)
                if (engine == engine_names[e]) {
                    modules_[module].rate[e] = run.counters.at("song_s_per_cpu_s").value;
                }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nthroughput ratios (song seconds per CPU second, ours over each reference)\n");
        std::printf("%-28s %10s %10s %10s %9s %9s\n", "module", "ours", "libxmp", "libopenmpt", "/libxmp",
                    "/openmpt");
        double song[engine_count] = {}, cpu[engine_count] = {};
        double log_xmp = 0, log_openmpt = 0;
        int counted = 0;
        for (const auto& [module, f] : modules_) {
            if (f.rate[ours] <= 0 || f.rate[libxmp] <= 0 || f.rate[libopenmpt] <= 0)
                continue;
            std::printf("%-28s %10.1f %10.1f %10.1f %8.2fx %8.2fx\n", module.c_str(), f.rate[ours], f.rate[libxmp],
                        f.rate[libopenmpt], f.rate[ours] / f.rate[libxmp], f.rate[ours] / f.rate[libopenmpt]);
            for (int e = 0; e < engine_count; ++e) {
                // Each module weighs the same: its 30 s at each engine's rate.
                song[e] += song_seconds;
                cpu[e] += song_seconds / f.rate[e];
            }
            log_xmp += std::log(f.rate[ours] / f.rate[libxmp]);
            log_openmpt += std::log(f.rate[ours] / f.rate[libopenmpt]);
            ++counted;
        }
        if (counted == 0)
            return;
        const double rate[engine_count] = {song[ours] / cpu[ours], song[libxmp] / cpu[libxmp],
                                           song[libopenmpt] / cpu[libopenmpt]};
        std::printf("%-28s %10.1f %10.1f %10.1f %8.2fx %8.2fx\n", "whole corpus", rate[ours], rate[libxmp],
                    rate[libopenmpt], rate[ours] / rate[libxmp], rate[ours] / rate[libopenmpt]);
        std::printf("%-28s %10s %10s %10s %8.2fx %8.2fx\n", "geometric mean of ratios", "", "", "",
                    std::exp(log_xmp / counted), std::exp(log_openmpt / counted));
        std::printf("targets: at least 2x libxmp and 3x libopenmpt\n");
    }

private:
    struct Figures {
        double rate[engine_count] = {};
    };
    std::map<std::string, Figures> modules_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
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
    // Engines interleaved per module, so that the three rows of a module run
    // within moments of each other on the same machine state.
    for (size_t i = 0; i < modules.size(); ++i) {
        const std::string module = names[i];
        benchmark::RegisterBenchmark(("ours/" + module).c_str(), render_ours, &modules[i])
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("libxmp/" + module).c_str(), render_libxmp, &modules[i])
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("libopenmpt/" + module).c_str(), render_libopenmpt, &modules[i])
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
