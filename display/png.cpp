// png.cpp -- the PNG encoder (zlib's deflate and CRC-32) and the file writer
#include "display/png.h"

#include <zlib.h>

#include <unistd.h>
#include <cstdio>

namespace {

// Encodes pixels as a PNG in memory and, as a separate step, writes bytes to a file. The encoder
// lays out the rows, deflates them in one piece and appends three chunks behind the signature. An
// empty vector means failure, and the writer refuses it, so the two calls can be chained without a
// check between.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

// The length counts the data alone, but the CRC covers type and data, so start is taken after the
// length is written. IEND has length 0 and a CRC over its 4 type bytes.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0L, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

std::vector<uint8_t> display_png_encode(const uint32_t* pixels, int width, int height, PngChannels channels) {
    if (!pixels || width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24)) return {};
    const bool alpha = channels == PngChannels::rgba;
    // Each row: filter type 0, then R, G, B (and A) per pixel.
    const size_t row_bytes = 1 + size_t(width) * (alpha ? 4 : 3);
    std::vector<uint8_t> raw(row_bytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* out = raw.data() + row_bytes * size_t(y);
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            *out++ = uint8_t(p >> 16);
            *out++ = uint8_t(p >> 8);
            *out++ = uint8_t(p);
            if (alpha) *out++ = uint8_t(p >> 24);
        }
    }
    // compressBound gives the worst case; compress2 then replaces packed_size with the size
    // actually used.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
    packed.resize(packed_size);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    // 8 bits, RGB (2) or RGBA (6), deflate, no filter, no interlace
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    return png;
}

bool display_png_write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    // Written beside the target and renamed when complete, so a failed write leaves an existing
    // file untouched.
    const std::string temporary = path + ".part" + std::to_string(getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so that it runs even after a short write; it can also report
    // a failed flush.
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}
