// find_bench.cpp -- what typing a find costs in the frame it lands in,
// against frames of the interface with nothing typed, in the same run
//
// The real frame loop on the headless display, the issue's own pages: the
// splash over, page 2 (the longest) open. One iteration draws two frames
// with nothing typed and two in which a find is typed whole ("/" and the
// text, delivered in the first, read in the second: one look through all
// ten pages per character, the view opened at the match, the highlights
// drawn). "ratio" is the find's two frames over the two plain ones.
//   find "nullwave": 18 matches; "e": the commonest letter, thousands of
//   matches, so the highlights of a whole window are drawn too.
#include <benchmark/benchmark.h>

#include <chrono>

#include "display/headless.h"
#include "viewer/find.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

const char* const finds[] = {"/nullwave", "/e"};

bool start_reading() {
    headless_reset();
    viewer_reset();
    if (viewer_start() == 0) return false;
    splash_done = true;
    start_time = timer_seconds() - 20.0;
    view_open(2, 0);
    return view_last_top_line(2) > 0;  // the pages are built in
}

void BM_FindFramesOverPlainFrames(benchmark::State& state) {
    if (!start_reading()) return state.SkipWithError("no pages built in");
    const char* typed = finds[state.range(0)];
    using clock = std::chrono::steady_clock;
    double plain_seconds = 0, find_seconds = 0;
    for (auto _ : state) {
        view_open(2, 0);
        const auto start = clock::now();
        viewer_frame();
        viewer_frame();
        const auto plain = clock::now();
        find_reset();
        headless_type_text(typed);
        viewer_frame();
        viewer_frame();
        const auto found = clock::now();
        plain_seconds += std::chrono::duration<double>(plain - start).count();
        find_seconds += std::chrono::duration<double>(found - plain).count();
        find_reset();
    }
    state.counters["ratio"] = find_seconds / plain_seconds;
    state.counters["plain_us"] =
        benchmark::Counter(plain_seconds * 1e6 / 2, benchmark::Counter::kAvgIterations);
    state.counters["find_us"] =
        benchmark::Counter(find_seconds * 1e6 / 2, benchmark::Counter::kAvgIterations);
    viewer_shutdown();
}
BENCHMARK(BM_FindFramesOverPlainFrames)->ArgName("e")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
