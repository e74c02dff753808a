// xmtake -- takes a musician's own module as the music
//
//   xmtake IN.xm OUT.xm
//
// An editor may place an Extended Module of their own in content/music/ in
// place of the generated song. The build runs it through the player's own
// loader first, so a module the reader could not play never ships: when it
// does not load, xmtake prints "IN.xm: what is wrong" and exits with 1,
// leaving OUT.xm as it was. When it loads, the bytes are copied to OUT.xm
// (through a temporary file and a rename, so OUT.xm is never half written).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "music/xm.h"
#include "music/xm_offline.h"
#include "tools/common/tool_file.h"

namespace {

int fail(const std::string& where, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), message.c_str());
    return 1;
}

std::uint32_t read32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t read16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The bytes the module's own sizes add up to: header, patterns, instruments
// and their samples. The loader reads what is missing past the end as
// silence, so a file cut short would load; its sizes show that it is cut.
std::uint64_t bytes_needed(const std::vector<unsigned char>& b) {
    std::uint64_t at = 60 + static_cast<std::uint64_t>(read32(b, 60));
    auto have = [&](std::uint64_t n) { return at + n <= b.size(); };
    const int patterns = read16(b, 70), instruments = read16(b, 72) & 0xFF;
    for (int p = 0; p < patterns; ++p) {
        if (!have(9)) return at + 9;
        at += read32(b, at) + static_cast<std::uint64_t>(read16(b, at + 7));
    }
    for (int i = 0; i < instruments; ++i) {
        if (!have(29)) return at + 29;
        const std::uint32_t header = read32(b, at);
        const int samples = read16(b, at + 27);
        std::uint64_t sample_header = 40;
        if (samples > 0) {
            if (!have(33)) return at + 33;
            sample_header = read32(b, at + 29);
        }
        at += header;
        std::uint64_t data = 0;
        for (int s = 0; s < samples; ++s) {
            // a sample header holds at least the length and, at byte 17, the packing
            if (!have(std::max<std::uint64_t>(sample_header, 18)))
                return at + std::max<std::uint64_t>(sample_header, 18);
            const std::uint32_t length = read32(b, at);
            // ADPCM-packed samples (type byte 0xAD) store a 16-byte table and half a byte a value
            data += b[at + 17] == 0xAD ? 16 + (static_cast<std::uint64_t>(length) + 1) / 2 : length;
            at += sample_header;
        }
        at += data;
    }
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xmtake IN.xm OUT.xm\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(in.c_str(), "rb")) {
        unsigned char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        const bool failed = std::ferror(file);
        std::fclose(file);
        if (failed) return fail(in, "cannot read it");
    } else {
        return fail(in, std::string("cannot read it: ") + std::strerror(errno));
    }
    static const char signature[] = "Extended Module: ";
    if (bytes.size() < sizeof signature - 1 ||
        std::memcmp(bytes.data(), signature, sizeof signature - 1) != 0)
        return fail(in, "not an Extended Module (it does not begin with \"Extended Module: \")");
    if (bytes.size() < static_cast<std::size_t>(XM_HEADER_BYTES))
        return fail(in, "cut short in its header: " + std::to_string(bytes.size()) +
                            " bytes, the header takes " + std::to_string(XM_HEADER_BYTES));
    if (!xm_offline_open(bytes.data(), bytes.size()))
        return fail(
            in,
            "the player's XM loader does not load it (a count or size in it is beyond what the player "
            "holds, or its samples are packed in a way it does not play)");
    xm_offline_close();
    const std::uint64_t needed = bytes_needed(bytes);
    if (needed > bytes.size())
        return fail(in, "cut short: the file has " + std::to_string(bytes.size()) +
                            " bytes, its patterns, instruments and samples run on to byte " +
                            std::to_string(needed) + " at least");

    std::string write_error;
    if (!tool_file_write(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         write_error)) {
        std::fprintf(stderr, "%s\n", write_error.c_str());
        return 1;
    }
    return 0;
}
