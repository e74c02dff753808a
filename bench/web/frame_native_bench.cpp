// frame_native_bench.cpp -- the native side of the web edition's frame cost:
// one pass of the real frame loop (viewer_frame) on the headless display,
// with the interface up on page 2 and the mouse at rest, standing or
// scrolling, as the browser benchmark (bench/web/run.mjs) measures it in the
// page, and standing at 60 frames a second. The headless present
// converts the frame for its screen as the canvas backend converts it for
// the canvas.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "display/display.h"
#include "display/headless.h"
#include "viewer/viewer.h"

namespace {

// The viewer started on the headless display, the splash clicked away and
// page 2 open, the mouse at rest; false where there is no display.
bool start_on_page2() {
    headless_reset();
    viewer_reset();
    headless_set_prompt_answer(0);
    if (viewer_start() == 0) return false;
    // The splash takes clicks after its first second; then F2.
    for (int frame = 0; frame < 90; ++frame) {
        if (frame == 70) {
            headless_mouse_move(400, 300);
            headless_left_button(1);
        }
        if (frame == 73) {
            headless_left_button(0);
            headless_mouse_move(790, 300);
        }
        if (frame == 80) {
            headless_key_down(vk_f1 + 1);
            headless_key_up(vk_f1 + 1);
        }
        viewer_frame();
    }
    return true;
}

// range(0) 0: the page stands while the ticker moves; 1: the page scrolls,
// Down and Up held by turns for 60 frames each. Frames run back to back.
void BM_ViewerFrameOnPage2(benchmark::State& state) {
    if (!start_on_page2()) return state.SkipWithError("no display");
    const bool scrolling = state.range(0) != 0;
    long frame = 0;
    for (auto _ : state) {
        if (scrolling && frame % 60 == 0) {
            const bool down = (frame / 60) % 2 == 0;
            headless_key_up(down ? vk_up : vk_down);
            headless_key_down(down ? vk_down : vk_up);
        }
        ++frame;
        benchmark::DoNotOptimize(viewer_frame());
    }
    headless_key_up(vk_up);
    headless_key_up(vk_down);
    viewer_shutdown();
}
BENCHMARK(BM_ViewerFrameOnPage2)
    ->ArgName("scrolling")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The page standing, one frame every 1/60 s as a browser's animation frame
// runs it, the time between frames not counted: what a frame costs when the
// machine does other work between two of them, as it does in the page.
void BM_ViewerFrameOnPage2Paced(benchmark::State& state) {
    if (!start_on_page2()) return state.SkipWithError("no display");
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(16667);
    auto next = clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        next += period;
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
        benchmark::DoNotOptimize(viewer_frame());
    }
    viewer_shutdown();
}
BENCHMARK(BM_ViewerFrameOnPage2Paced)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
