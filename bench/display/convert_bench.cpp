// convert_bench.cpp -- each converter on an 800 x 600 frame, row by row as
// display_update calls it, against memcpy of the frame's source bytes.
// Compare the bytes_per_second of each converter with BM_memcpy's from the
// same run: convert_xrgb32 should reach 0.9 of memcpy, the 24-bit and 16-bit
// converters 0.5. The argument /2 is the best the processor has, /0 the
// SSE2 paths alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/convert.h"

namespace {

constexpr int width = 800, height = 600;

const std::vector<uint32_t>& frame() {
    static std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(width * height);
        uint32_t seed = 1;
        for (uint32_t& v : p) {
            seed = seed * 1664525u + 1013904223u;
            v = seed >> 8;
        }
        return p;
    }();
    return pixels;
}

void BM_memcpy(benchmark::State& state) {
    const std::vector<uint32_t>& source = frame();
    std::vector<uint8_t> destination(width * height * 4);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_memcpy);

void BM_convert(benchmark::State& state, PixelConverter convert, int bytes_per_pixel) {
    // The argument: the block paths allowed (0 SSE2, 1 SSSE3, 2 AVX2).
    convert_limit_block_paths(int(state.range(0)));
    const std::vector<uint32_t>& source = frame();
    int pitch = width * bytes_per_pixel;
    std::vector<uint8_t> destination(size_t(pitch) * height);
    for (auto _ : state) {
        for (int r = 0; r < height; ++r)
            convert(source.data() + size_t(r) * width, destination.data() + size_t(r) * pitch, width);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // Source bytes, as for memcpy: the two throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
    convert_limit_block_paths(2);
}
BENCHMARK_CAPTURE(BM_convert, xrgb32, convert_xrgb32, 4)->Arg(2);
BENCHMARK_CAPTURE(BM_convert, xbgr32, convert_xbgr32, 4)->Arg(2)->Arg(0);
BENCHMARK_CAPTURE(BM_convert, rgb24, convert_rgb24, 3)->Arg(2)->Arg(0);
BENCHMARK_CAPTURE(BM_convert, bgr24, convert_bgr24, 3)->Arg(2)->Arg(0);
BENCHMARK_CAPTURE(BM_convert, rgb565, convert_rgb565, 2)->Arg(2)->Arg(0);
BENCHMARK_CAPTURE(BM_convert, bgr565, convert_bgr565, 2)->Arg(2)->Arg(0);
BENCHMARK_CAPTURE(BM_convert, rgb555, convert_rgb555, 2)->Arg(2)->Arg(0);
BENCHMARK_CAPTURE(BM_convert, bgr555, convert_bgr555, 2)->Arg(2)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
