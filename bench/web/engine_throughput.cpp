// engine_throughput.cpp -- how fast the XM engine renders, built alike for
// this machine and for WebAssembly (run under node), so that the two can be
// set side by side (bench/web/run.sh):
//   engine_throughput MODULE.xm SECONDS
// renders SECONDS of the module (looping as the player does) and prints
// "frames F seconds S realtime R": F frames in S seconds of wall time, R
// times faster than real time. No file is written: only the engine is timed.
//
// The web side has no Google Benchmark, so this is a plain program with its
// own steady clock; run.sh takes the median of several runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "music/xm_offline.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: engine_throughput MODULE.xm SECONDS\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "engine_throughput: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (!xm_offline_open(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "engine_throughput: %s does not load\n", argv[1]);
        return 1;
    }
    const long blocks = std::atol(argv[2]) * 44100L / 1024;
    long checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long b = 0; b < blocks; ++b) checksum += xm_offline_render_block()[b % 2048];
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    xm_offline_close();
    const double frames = double(blocks) * 1024;
    std::printf("frames %.0f seconds %.4f realtime %.1f checksum %ld\n", frames, seconds,
                frames / 44100.0 / seconds, checksum);
    return 0;
}
