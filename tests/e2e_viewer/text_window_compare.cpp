// text_window_compare.cpp -- compares the text window on a real screen with
// the same window in a headless frame of the viewer
//
//   text_window_compare SHOT.xwd WINDOW_X WINDOW_Y PAGE same|differ
//   text_window_compare SHOT.xwd WINDOW_X WINDOW_Y interface
//
// SHOT.xwd is a screenshot of the whole screen (xvfb_screenshot) with the
// viewer's 800 x 600 window at (WINDOW_X, WINDOW_Y). The reference is the
// headless viewer with its splash clicked away, the mouse outside the text
// window and PAGE (1..10) opened with its F key, at its top. Exit code 0 when
// the text window's pixels are all the same ("same") or not all the same
// ("differ"), 1 otherwise, 2 for a screenshot it cannot read. The second
// form asks only whether the interface is up: the status bar's white border
// round its dark interior, which the splash covers while it lasts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/shot/shot_script.h"
#include "viewer/viewer.h"

namespace {

uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

uint32_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
    const uint32_t value = (pixel & mask) >> shift;
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

// A true-colour xwd screenshot as 0x00RRGGBB pixels.
struct Screen {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

bool read_xwd(const char* path, Screen* screen) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 100) return false;
    const uint8_t* h = file.data();
    const uint32_t header_size = big32(h), width = big32(h + 16), height = big32(h + 20);
    const uint32_t byte_order = big32(h + 28), bits_per_pixel = big32(h + 44);
    const uint32_t bytes_per_line = big32(h + 48), visual_class = big32(h + 52);
    const uint32_t masks[3] = {big32(h + 56), big32(h + 60), big32(h + 64)};
    const std::size_t image = std::size_t(header_size) + std::size_t(big32(h + 76)) * 12;
    if (visual_class != 4 && visual_class != 5) return false;  // true colour only
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || bits_per_pixel % 8 ||
        bits_per_pixel == 0 || bits_per_pixel > 32 ||
        image + std::size_t(bytes_per_line) * height > file.size())
        return false;
    screen->width = width;
    screen->height = height;
    screen->pixels.assign(std::size_t(width) * height, 0);
    const std::size_t bytes = bits_per_pixel / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = file.data() + image + std::size_t(y) * bytes_per_line + x * bytes;
            uint32_t pixel = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                pixel |= uint32_t(p[b]) << (byte_order == 0 ? 8 * b : 8 * (bytes - 1 - b));
            screen->pixels[std::size_t(y) * width + x] =
                channel(pixel, masks[0]) << 16 | channel(pixel, masks[1]) << 8 | channel(pixel, masks[2]);
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool interface_only = argc == 5 && std::strcmp(argv[4], "interface") == 0;
    if (argc != 6 && !interface_only) {
        std::fprintf(
            stderr, "usage: text_window_compare SHOT.xwd WINDOW_X WINDOW_Y (PAGE same|differ | interface)\n");
        return 2;
    }
    Screen screen;
    if (!read_xwd(argv[1], &screen)) {
        std::fprintf(stderr, "text_window_compare: cannot read %s\n", argv[1]);
        return 2;
    }
    const long window_x = std::atol(argv[2]), window_y = std::atol(argv[3]);
    auto at = [&](long x, long y) -> uint32_t {
        const long sx = window_x + x, sy = window_y + y;
        return sx >= 0 && sy >= 0 && sx < long(screen.width) && sy < long(screen.height)
                   ? screen.pixels[std::size_t(sy) * screen.width + sx]
                   : 0xFFFFFFFFu;
    };
    if (interface_only)
        return at(100, 584) == 0xFFFFFF && at(38, 590) == 0xFFFFFF && at(40, 590) == 0x001122 ? 0 : 1;
    const int page = std::atoi(argv[4]);
    const bool want_same = std::strcmp(argv[5], "same") == 0;
    if (page < 1 || page > 10) return 2;

    const std::string script_text =
        "frame 0: mouse 790 300; frame 70: left down; frame 71: left up;"
        "frame 80: tap F" +
        std::to_string(page) + "; frame 82: shot reference";
    ShotScript script;
    std::string error;
    if (!shot_parse(script_text, &script, &error)) return 2;
    std::vector<uint32_t> reference;
    shot_run(script, 0, [&](long, const uint32_t* pixels, const std::string&) {
        reference.assign(pixels, pixels + frame_width * frame_height);
    });
    if (reference.empty()) return 2;

    long differing = 0, first_x = -1, first_y = -1;
    for (int y = TextWindow.top; y <= TextWindow.bottom; ++y)
        for (int x = TextWindow.left; x <= TextWindow.right; ++x) {
            if (at(x, y) != reference[std::size_t(y) * frame_width + x]) {
                if (differing++ == 0) first_x = x, first_y = y;
            }
        }
    std::printf("text window: %ld pixels differ from page %d at its top", differing, page);
    if (differing) std::printf(" (the first at %ld, %ld)", first_x, first_y);
    std::printf("\n");
    return (differing == 0) == want_same ? 0 : 1;
}
