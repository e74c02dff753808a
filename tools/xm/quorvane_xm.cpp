// quorvane_xm.cpp -- renders an XM module to a WAV file, or reports on it
//
//   quorvane-xm render IN.xm OUT.wav [--seconds N]
//   quorvane-xm info IN.xm
//
// The song is played by the offline renderer, exactly as the player plays it.
// Without --seconds a render stops where the song first loops back (at most
// ten minutes).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/music_local.h"
#include "music/xm_offline.h"

namespace {

constexpr uint64_t frame_rate = 44100;
constexpr uint64_t longest_song = 10 * 60 * frame_rate;

int usage()
{
    std::fprintf(stderr,
                 "usage: quorvane-xm render IN.xm OUT.wav [--seconds N]\n"
                 "       quorvane-xm info IN.xm\n");
    return 2;
}

bool read_file(const char* name, std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "quorvane-xm: cannot read %s: %s\n", name, std::strerror(errno));
        return false;
    }
    unsigned char buffer[65536];
    size_t n;
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const int error = errno;
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "quorvane-xm: cannot read %s: %s\n", name, std::strerror(error));
        return false;
    }
    return true;
}

void put16(unsigned char* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
void put32(unsigned char* p, uint32_t v) { put16(p, v & 0xFFFF); put16(p + 2, v >> 16); }

bool write_wav(const char* name, const std::vector<int16_t>& frames)
{
    const uint32_t data_bytes = static_cast<uint32_t>(frames.size() * 2);
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    put32(header + 4, 36 + data_bytes);
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, 2);
    put32(header + 24, 44100);
    put32(header + 28, 44100 * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    put32(header + 40, data_bytes);
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "quorvane-xm: cannot write %s: %s\n", name, std::strerror(errno));
        return false;
    }
    // WAV samples are little-endian, as the engine's are on this machine.
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
              std::fwrite(frames.data(), 2, frames.size(), file) == frames.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "quorvane-xm: cannot write %s\n", name);
    return ok;
}

bool load(const char* name, std::vector<unsigned char>& bytes)
{
    if (!read_file(name, bytes))
        return false;
    if (!xm_offline_open(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "quorvane-xm: %s is not a loadable XM module\n", name);
        return false;
    }
    return true;
}

int render(const char* in, const char* out, uint64_t frames_wanted, bool until_loop)
{
    std::vector<unsigned char> bytes;
    if (!load(in, bytes))
        return 1;
    if (until_loop) {
        xm_offline_close();
        frames_wanted = xm_offline_song_frames(bytes.data(), bytes.size(), longest_song);
        xm_offline_open(bytes.data(), bytes.size());
    }
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames_wanted) * 2 + 2 * XM_BLOCK_FRAMES);
    while (samples.size() < frames_wanted * 2) {
        const int16_t* block = xm_offline_render_block();
        samples.insert(samples.end(), block, block + 2 * XM_BLOCK_FRAMES);
    }
    samples.resize(static_cast<size_t>(frames_wanted) * 2);
    xm_offline_close();
    return write_wav(out, samples) ? 0 : 1;
}

int info(const char* in)
{
    std::vector<unsigned char> bytes;
    if (!load(in, bytes))
        return 1;
    std::printf("title: %s\n", music_title);
    std::printf("channels: %u\n", xm_song.channel_count);
    std::printf("patterns: %u\n", xm_song.pattern_count);
    std::printf("instruments: %u\n", xm_song.instrument_count);
    std::printf("song length: %u orders\n", xm_song.song_length);
    std::printf("frequency table: %s\n", (xm_song.flags & 1) ? "linear" : "Amiga");
    xm_offline_close();
    uint64_t frames = xm_offline_song_frames(bytes.data(), bytes.size(), longest_song);
    uint64_t ms = frames * 1000 / frame_rate;
    std::printf("time to first loop: %llu:%02llu.%03llu%s\n", static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000),
                frames >= longest_song ? " (no loop within ten minutes)" : "");
    return 0;
}

bool parse_seconds(const char* text, uint64_t& frames)
{
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(text, &end);
    if (end == text || *end != 0 || errno != 0 || !(seconds > 0) || seconds > 24 * 3600)
        return false;
    frames = static_cast<uint64_t>(seconds * frame_rate + 0.5);
    return frames > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "info") == 0) {
        if (argc != 3)
            return usage();
        return info(argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) {
        if (argc != 4 && argc != 6)
            return usage();
        uint64_t frames = 0;
        bool until_loop = argc == 4;
        if (argc == 6) {
            if (std::strcmp(argv[4], "--seconds") != 0)
                return usage();
            if (!parse_seconds(argv[5], frames)) {
                std::fprintf(stderr, "quorvane-xm: --seconds needs a positive number, not \"%s\"\n", argv[5]);
                return 2;
            }
        }
        return render(argv[2], argv[3], frames, until_loop);
    }
    return usage();
}
