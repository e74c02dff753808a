// xwd_to_png.cpp -- turns an xwd screenshot (xvfb_screenshot) into a PNG and
// reads single pixels of it, for end-to-end checks of what reached the screen.
//
//   xwd_to_png SHOT.xwd [OUT.png] [--pixel X Y]...
//
// Each --pixel prints one line "0xRRGGBB". Channels narrower than 8 bits are
// put in the top bits (a 5-bit 0x08 reads 0x40), so a 16-bit screen shows the
// truncated values that the converter wrote. Exit code 0, or 1 for a file it
// cannot read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/headless.h"

namespace {

uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// One channel of a true-colour pixel as 8 bits.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    int bits = __builtin_popcount(mask);
    uint32_t value = (pixel & mask) >> shift;
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xwd_to_png SHOT.xwd [OUT.png] [--pixel X Y]...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 100) return 1;
    const uint8_t* h = file.data();
    uint32_t header_size = big32(h), width = big32(h + 16), height = big32(h + 20);
    uint32_t byte_order = big32(h + 28), bits_per_pixel = big32(h + 44);
    uint32_t bytes_per_line = big32(h + 48), visual_class = big32(h + 52);
    uint32_t red_mask = big32(h + 56), green_mask = big32(h + 60), blue_mask = big32(h + 64);
    uint32_t colours = big32(h + 76);
    size_t image = size_t(header_size) + size_t(colours) * 12;
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || bits_per_pixel % 8 ||
        bits_per_pixel == 0 || bits_per_pixel > 32 || image + size_t(bytes_per_line) * height > file.size())
        return 1;

    std::vector<uint32_t> rgb(size_t(width) * height);
    size_t bytes = bits_per_pixel / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = file.data() + image + size_t(y) * bytes_per_line + x * bytes;
            uint32_t pixel = 0;
            for (size_t b = 0; b < bytes; ++b)
                pixel |= uint32_t(p[b]) << (byte_order == 0 ? 8 * b : 8 * (bytes - 1 - b));
            uint32_t value;
            if (visual_class == 4 || visual_class == 5) {  // TrueColor, DirectColor
                value = channel(pixel, red_mask) << 16 | channel(pixel, green_mask) << 8 |
                        channel(pixel, blue_mask);
            } else {  // a colour map: entries of pixel, red, green, blue (16 bits each)
                value = 0;
                for (uint32_t c = 0; c < colours; ++c) {
                    const uint8_t* e = file.data() + header_size + c * 12;
                    if (big32(e) == pixel) {
                        value = uint32_t(e[4]) << 16 | uint32_t(e[6]) << 8 | e[8];
                        break;
                    }
                }
            }
            rgb[size_t(y) * width + x] = value;
        }

    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pixel") == 0 && i + 2 < argc) {
            uint32_t x = uint32_t(std::atoi(argv[i + 1])), y = uint32_t(std::atoi(argv[i + 2]));
            i += 2;
            if (x >= width || y >= height) return 1;
            std::printf("0x%06X\n", rgb[size_t(y) * width + x]);
        } else if (!headless_write_png(argv[i], rgb.data(), int(width), int(height))) {
            return 1;
        }
    }
    return 0;
}
