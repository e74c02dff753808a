// frame_bench.cpp -- one interface frame, drawn and converted for the screen,
// against memcpy of one 800 x 600 x 4 frame in the same run
//
// The frame is the interface at its busiest: the background, a full window
// of page text scrolled a few pixels so that the top lines pass behind the
// artwork, the menu highlight, both arrow highlights, the status bar, a full
// ticker and the cursor; then the whole frame converted row by row to a
// 32-bit surface, as the display does on every present.
//
// Two pages of text: "issue" is the screen of the issue with the most ink
// (every top line of every page is tried), "dense" a stress page whose every
// cell is filled, cycling through the whole repertoire of blocks and shades.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "display/convert.h"
#include "viewer/pictures.h"
#include "viewer/text.h"
#include "viewer/ticker.h"
#include "viewer/viewer.h"

namespace {

constexpr std::size_t frame_bytes = std::size_t(frame_width) * frame_height * 4;
constexpr int window_lines = 34;  // lines that reach into the window

enum PageKind { issue_page, dense_page };

long screen_ink(int top_line) {
    long ink = 0;
    for (int line = top_line; line < top_line + window_lines && line < ScrollState.page_length; ++line)
        for (unsigned char code : current_page[line])
            for (int row = 0; row < font_rows; ++row)
                ink += std::popcount(GlyphInkMask[font_glyph_index(code)][row]);
    return ink;
}

// Makes the busiest screen of the issue current; false when no page is built in.
bool load_busiest_screen() {
    build_content();
    int best_page = 0, best_top = 0;
    long best_ink = -1;
    for (int page = 1; page <= 10; ++page) {
        load_page(page);
        for (int top = 0; top == 0 || top + 33 <= ScrollState.page_length; ++top)
            if (const long ink = screen_ink(top); ink > best_ink)
                best_ink = ink, best_page = page, best_top = top;
    }
    if (best_ink <= 0) return false;
    load_page(best_page);
    ScrollState.top_line = best_top;
    return true;
}

void load_dense_page() {
    for (int line = 0; line < 60; ++line) {
        std::string text(80, ' ');
        for (int k = 0; k < 80; ++k) text[k] = char(32 + (line * 80 + k) % 224);
        current_page[line] = text;
    }
    current_page[60] = "<END>";
    ScrollState = {13, 0, 60, 0};
}

bool prepare_interface(PageKind kind) {
    viewer_reset();
    decode_background();
    build_row_ramp();
    init_palette_and_font();
    if (kind == issue_page) {
        if (!load_busiest_screen()) return false;
    } else {
        load_dense_page();
    }
    ScrollState.pixel_offset = 5;

    ticker_text = std::string(101, ' ') +
                  "{W}Welcome to {R}issue 17{W}, out in {G}December{W}: charts, statistics and news of the "
                  "month. {B}F1{D}-{B}F10{W} pages, {B}ESC{W} leaves.";
    for (int i = 0; i < 8 * 120; ++i) draw_ticker();  // scrolled in: a full line of text
    InputState.mouse_x = 600;
    InputState.mouse_y = 40;
    return true;
}

void draw_interface_frame() {
    draw_background(0, 0);
    draw_page();
    blend_rect(582, 32, 782, 42);    // the menu row under the mouse
    blend_rect(712, 182, 729, 198);  // both arrows lit
    blend_rect(739, 182, 756, 198);
    draw_status_bar();
    draw_ticker();
    draw_cursor(InputState.mouse_x, InputState.mouse_y);
}

void convert_frame(uint8_t* surface) {
    for (int y = 0; y < frame_height; ++y)
        convert_xrgb32(FrameBuffer + y * frame_width, surface + std::size_t(y) * frame_width * 4,
                       frame_width);
}

void BM_InterfaceFrameAndConvert(benchmark::State& state) {
    if (!prepare_interface(PageKind(state.range(0)))) return state.SkipWithError("no pages built in");
    std::vector<uint8_t> surface(frame_bytes);
    for (auto _ : state) {
        draw_interface_frame();
        convert_frame(surface.data());
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
}
BENCHMARK(BM_InterfaceFrameAndConvert)->ArgName("dense")->Arg(issue_page)->Arg(dense_page);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> source(frame_bytes, 0x5A), destination(frame_bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), frame_bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
}
BENCHMARK(BM_MemcpyFrame);

// The two interleaved, one of each per iteration, so that the machine's
// load at any moment weighs on both alike; "ratio" is frame over memcpy.
void BM_FrameOverMemcpy(benchmark::State& state) {
    if (!prepare_interface(PageKind(state.range(0)))) return state.SkipWithError("no pages built in");
    std::vector<uint8_t> surface(frame_bytes), source(frame_bytes, 0x5A), destination(frame_bytes);
    double frame_seconds = 0, memcpy_seconds = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = clock::now();
        std::memcpy(destination.data(), source.data(), frame_bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        const auto copied = clock::now();
        draw_interface_frame();
        convert_frame(surface.data());
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
        const auto drawn = clock::now();
        memcpy_seconds += std::chrono::duration<double>(copied - start).count();
        frame_seconds += std::chrono::duration<double>(drawn - copied).count();
    }
    state.counters["ratio"] = frame_seconds / memcpy_seconds;
}
BENCHMARK(BM_FrameOverMemcpy)->ArgName("dense")->Arg(issue_page)->Arg(dense_page);

// The parts on their own, to see where a frame's time goes.
void BM_Background(benchmark::State& state) {
    prepare_interface(dense_page);
    for (auto _ : state) {
        draw_background(0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Background);

void BM_Page(benchmark::State& state) {
    if (!prepare_interface(PageKind(state.range(0)))) return state.SkipWithError("no pages built in");
    for (auto _ : state) {
        draw_page();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Page)->ArgName("dense")->Arg(issue_page)->Arg(dense_page);

void BM_Convert(benchmark::State& state) {
    std::vector<uint8_t> surface(frame_bytes);
    for (auto _ : state) {
        convert_frame(surface.data());
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Convert);

}  // namespace

BENCHMARK_MAIN();
