// icongen -- the program's icons, cut from the splash picture
//
//   icongen SPLASH.bmp ICON_DIR RESOURCE
//
// Takes the issue number of the splash (the large warm-coloured figures
// between "ISSUE" and the date), lays it on a 256 x 256 square with rounded
// corners and scales that down by area averaging to every size of the
// desktop's icon theme. Writes ICON_DIR/hicolor/NxN/apps/quorvane.png for N = 16, 22, 24,
// 32, 48, 64, 128 and 256, and RESOURCE: the 64 x 64 icon as the program's
// window icon, 0xAARRGGBB words, little-endian, rows top first.
//
// Exits with 1 and one line on stderr when the picture is not the 800 x 600
// 24-bit bitmap the art generator writes or shows no issue number, or a file
// cannot be written; every file is written through a temporary one, so a
// failed run keeps the earlier files whole.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "display/png.h"

namespace {

constexpr int splash_width = 800, splash_height = 600;
constexpr std::size_t bitmap_header = 54;
constexpr std::size_t bitmap_size = bitmap_header + std::size_t(splash_width) * splash_height * 3;

// The icon is cut around the issue number's figures, the only warm-coloured
// (orange to cream) part of the splash, wherever the art places them: a
// 256 x 256 square centred on them. The words above and below them stay out
// of it: rows outside the clear band (from 32 rows above the warm pixels,
// where the figures' pale tops and outline begin, to 22 rows below them)
// take the band's nearest row, which there holds only the picture's dark
// glow, fading to its mean colour.
constexpr int master = 256;
constexpr int clear_above = 32, clear_below = 22;
constexpr double corner_radius = 44;

struct Cut {
    int left, top;                // of the square, in splash pixels
    int clear_top, clear_bottom;  // the clear band, splash rows
};

constexpr int theme_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int window_icon_size = 64;

// Premultiplied colour and opacity, 0..1.
struct Pixel {
    double r = 0, g = 0, b = 0, a = 0;
};
using Image = std::vector<Pixel>;  // side x side, rows top first

int fail(const std::string& message) {
    std::fprintf(stderr, "icongen: %s\n", message.c_str());
    return 1;
}

unsigned le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

bool read_splash(const std::string& path, std::vector<unsigned char>& bitmap, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bitmap.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bitmap.size() != bitmap_size || bitmap[0] != 'B' || bitmap[1] != 'M' ||
        le(bitmap, 10, 4) != bitmap_header || le(bitmap, 18, 4) != splash_width ||
        le(bitmap, 22, 4) != splash_height || le(bitmap, 28, 2) != 24) {
        error = path + ": not an 800 x 600 24-bit bitmap of " + std::to_string(bitmap_size) + " bytes";
        return false;
    }
    return true;
}

unsigned char channel(const std::vector<unsigned char>& bitmap, int x, int y, int c) {
    return bitmap[bitmap_header + (std::size_t(splash_height - 1 - y) * splash_width + x) * 3 + c];
}

// The square around the warm figures; false when the splash has none.
bool find_cut(const std::vector<unsigned char>& bitmap, Cut& cut) {
    int left = splash_width, right = -1, top = splash_height, bottom = -1;
    for (int y = 0; y < splash_height; ++y)
        for (int x = 0; x < splash_width; ++x) {
            const int red = channel(bitmap, x, y, 2), blue = channel(bitmap, x, y, 0);
            if (red > 150 && red > blue + 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    if (right < 0) return false;
    cut.clear_top = std::max(0, top - clear_above);
    cut.clear_bottom = std::min(splash_height - 1, bottom + clear_below);
    cut.left = std::clamp((left + right + 1) / 2 - master / 2, 0, splash_width - master);
    cut.top = std::clamp((cut.clear_top + cut.clear_bottom + 1) / 2 - master / 2, 0, splash_height - master);
    return true;
}

// How much of the pixel at (x, y) lies inside the rounded square, by 4 x 4
// samples: the corners are smooth at every size.
double rounded_square_cover(int x, int y) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            const double dx = std::max({corner_radius - px, px - (master - corner_radius), 0.0});
            const double dy = std::max({corner_radius - py, py - (master - corner_radius), 0.0});
            inside += dx * dx + dy * dy <= corner_radius * corner_radius;
        }
    return inside / 16.0;
}

// Row y of the splash, in the icon's columns, as colours 0..1.
std::vector<Pixel> splash_row(const std::vector<unsigned char>& bitmap, const Cut& cut, int y) {
    std::vector<Pixel> out(master);
    for (int x = 0; x < master; ++x)
        out[x] = {channel(bitmap, cut.left + x, y, 2) / 255.0, channel(bitmap, cut.left + x, y, 1) / 255.0,
                  channel(bitmap, cut.left + x, y, 0) / 255.0, 1};
    return out;
}

Pixel row_mean(const std::vector<Pixel>& row) {
    Pixel mean;
    for (const Pixel& p : row) {
        mean.r += p.r / master;
        mean.g += p.g / master;
        mean.b += p.b / master;
    }
    return mean;
}

// The rows above and below the clear band fade from the band's edge row to
// that row's mean colour: the glow of the words beyond would show as streaks.
Image cut_master(const std::vector<unsigned char>& bitmap, const Cut& cut) {
    const std::vector<Pixel> top = splash_row(bitmap, cut, cut.clear_top),
                             bottom = splash_row(bitmap, cut, cut.clear_bottom);
    const Pixel top_mean = row_mean(top), bottom_mean = row_mean(bottom);
    Image image(std::size_t(master) * master);
    for (int y = 0; y < master; ++y) {
        const int sy = cut.top + y;
        const bool above = sy<cut.clear_top, below = sy> cut.clear_bottom;
        const std::vector<Pixel> row = above ? top : below ? bottom : splash_row(bitmap, cut, sy);
        const Pixel mean = above ? top_mean : bottom_mean;
        const double fade = std::min(1.0, (above   ? cut.clear_top - sy
                                           : below ? sy - cut.clear_bottom
                                                   : 0) /
                                              12.0);
        for (int x = 0; x < master; ++x) {
            const Pixel& p = row[x];
            const double a = rounded_square_cover(x, y);
            const double r = p.r + (mean.r - p.r) * fade, g = p.g + (mean.g - p.g) * fade,
                         b = p.b + (mean.b - p.b) * fade;
            image[std::size_t(y) * master + x] = {r * a, g * a, b * a, a};
        }
    }
    return image;
}

// Area averaging: each pixel of the small image is the mean of the part of
// the large one it covers, partly covered pixels weighed by their share.
Image scale_down(const Image& from, int side) {
    const double step = double(master) / side;
    Image to(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Pixel sum;
            double weight = 0;
            const double y0 = y * step, y1 = y0 + step, x0 = x * step, x1 = x0 + step;
            for (int sy = int(y0); sy < int(std::ceil(y1)) && sy < master; ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                for (int sx = int(x0); sx < int(std::ceil(x1)) && sx < master; ++sx) {
                    const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    const Pixel& p = from[std::size_t(sy) * master + sx];
                    sum.r += p.r * w;
                    sum.g += p.g * w;
                    sum.b += p.b * w;
                    sum.a += p.a * w;
                    weight += w;
                }
            }
            to[std::size_t(y) * side + x] = {sum.r / weight, sum.g / weight, sum.b / weight, sum.a / weight};
        }
    return to;
}

// 0xAARRGGBB, colour no longer premultiplied.
std::vector<uint32_t> pack(const Image& image) {
    std::vector<uint32_t> out(image.size());
    auto level = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (std::size_t i = 0; i < image.size(); ++i) {
        const Pixel& p = image[i];
        const double a = p.a > 0 ? p.a : 1;
        out[i] = level(p.a) << 24 | level(p.r / a) << 16 | level(p.g / a) << 8 | level(p.b / a);
    }
    return out;
}

bool make_folders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
            if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icongen SPLASH.bmp ICON_DIR RESOURCE\n");
        return 2;
    }
    std::vector<unsigned char> bitmap;
    std::string error;
    if (!read_splash(argv[1], bitmap, error)) return fail(error);
    Cut cut{};
    if (!find_cut(bitmap, cut))
        return fail(std::string(argv[1]) + ": no issue number (warm-coloured figures) to cut the icon from");
    const Image large = cut_master(bitmap, cut);
    for (int side : theme_sizes) {
        const std::string size = std::to_string(side);
        const std::string folder = std::string(argv[2]) + "/hicolor/" + size + "x" + size + "/apps";
        if (!make_folders(folder)) return fail("cannot make " + folder + ": " + std::strerror(errno));
        const std::vector<uint32_t> pixels = pack(side == master ? large : scale_down(large, side));
        const std::string path = folder + "/quorvane.png";
        if (!display_png_write_file(path, display_png_encode(pixels.data(), side, side, PngChannels::rgba)))
            return fail("cannot write " + path);
    }
    const std::vector<uint32_t> window = pack(scale_down(large, window_icon_size));
    std::vector<uint8_t> words;
    for (uint32_t p : window)
        for (int shift = 0; shift < 32; shift += 8) words.push_back(uint8_t(p >> shift));
    if (!display_png_write_file(argv[3], words)) return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
