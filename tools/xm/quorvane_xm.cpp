// quorvane_xm.cpp -- renders an XM module to a WAV file, or reports on it
//
//   quorvane-xm render IN.xm OUT.wav [--seconds N | --loops N]
//   quorvane-xm info IN.xm
//   quorvane-xm --help | --version
//
// The song is played by the offline renderer, exactly as the player plays it.
// A render streams the WAV block by block, so its memory stays the same for
// any length. It writes into a temporary file beside OUT and renames it over
// OUT only once every byte is written: a render that fails or is interrupted
// leaves OUT as it was. Exit codes: 0 done, 1 the files or the module failed,
// 2 the command line is wrong (the message names the rule).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "music/music_local.h"
#include "music/xm_offline.h"

#ifndef QV_VERSION
#define QV_VERSION "0"
#endif

namespace {

constexpr uint64_t frame_rate = 44100;
constexpr uint64_t longest_round = 10 * 60 * frame_rate;  // a song that never comes back stops here
constexpr uint64_t longest_seconds = 24 * 3600;
constexpr int most_loops = 1000;
// An 8-bit module of this size becomes twice as much 16-bit sample data,
// well inside what the engine's song arena allows.
constexpr size_t largest_module = size_t{128} << 20;
// The RIFF size field holds 36 bytes of headers plus the sound.
constexpr uint64_t largest_wav_frames = (uint64_t{0xFFFFFFFF} - 36) / 4;

const char* const help_text =
    "usage: quorvane-xm render IN.xm OUT.wav [--seconds N | --loops N]\n"
    "       quorvane-xm info IN.xm\n"
    "       quorvane-xm --help | --version\n"
    "\n"
    "Plays an Extended Module (XM) with the QUORVANE replayer, exactly as the\n"
    "reader plays it: 44100 Hz, stereo, 16-bit.\n"
    "\n"
    "commands:\n"
    "  render IN OUT   write the song to OUT as a WAV file; OUT '-' writes it\n"
    "                  to standard output. OUT is replaced only once the whole\n"
    "                  file is written.\n"
    "  info IN         describe the module: title, tracker, channels, patterns,\n"
    "                  instruments and samples with their names, time to loop.\n"
    "\n"
    "options of render:\n"
    "  --seconds N     render N seconds (above 0, at most 86400; a WAV file\n"
    "                  holds at most 24347 seconds, 6 h 45 min 47 s)\n"
    "  --loops N       play the song N times (1 to 1000): to where it first\n"
    "                  loops, then N - 1 more times round its loop. The default\n"
    "                  is 1; a song that does not come back within ten minutes\n"
    "                  stops there.\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "A progress line goes to standard error when it is a terminal.\n"
    "Exit status: 0 done, 1 a file or the module failed, 2 a wrong command line.\n";

void message_list(const char* format, std::va_list arguments)
{
    std::fputs("quorvane-xm: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

void message(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    message_list(format, arguments);
    va_end(arguments);
}

// A wrong command line: the rule, then where the help is.
int usage_error(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    message_list(format, arguments);
    va_end(arguments);
    std::fputs("Try 'quorvane-xm --help' for the options.\n", stderr);
    return 2;
}

// ---- reading the module ----

bool read_module(const char* name, std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        message("cannot read %s: %s", name, std::strerror(errno));
        return false;
    }
    // Read at most one byte more than a module may hold, so that /dev/zero
    // or an endless pipe ends with a message instead of filling the memory.
    std::vector<unsigned char> buffer(1 << 16);
    errno = 0;
    size_t n;
    while (bytes.size() <= largest_module &&
           (n = std::fread(buffer.data(), 1, std::min(buffer.size(), largest_module + 1 - bytes.size()), file)) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        message("cannot read %s: %s", name, std::strerror(error != 0 ? error : EIO));
        return false;
    }
    if (bytes.size() > largest_module) {
        message("%s is larger than %zu MiB, too large to be an XM module", name, largest_module >> 20);
        return false;
    }
    return true;
}

bool open_song(const char* name, const std::vector<unsigned char>& bytes)
{
    if (!xm_offline_open(bytes.data(), bytes.size())) {
        if (bytes.size() < 17 || std::memcmp(bytes.data(), "Extended Module: ", 17) != 0)
            message("%s is not an XM module (it does not begin with \"Extended Module: \")", name);
        else
            message("%s does not load as an XM module: cut short in its header, or its counts and sizes lie",
                    name);
        return false;
    }
    return true;
}

// ---- how long a render lasts ----

// The frames of `loops` times through the song: to its first loop, then round
// the looping part again, which ends where the song next starts the row it
// looped to (rows repeated by a pattern loop do not count).
struct LoopWatch {
    bool found_loop;
    uint32_t order, row;
    uint64_t loop_frame, return_frame;
};

void watch_loop(uint64_t frame, void* user)
{
    LoopWatch& w = *static_cast<LoopWatch*>(user);
    if (!w.found_loop) {
        if (xm_offline_looped()) {
            w.found_loop = true;
            w.order = xm_song.order;
            w.row = xm_song.row;
            w.loop_frame = frame;
        }
        return;
    }
    if (w.return_frame == 0 && frame > w.loop_frame && xm_song.played_tick == 0 && !xm_song.in_pattern_loop &&
        xm_song.order == w.order && xm_song.row == w.row)
        w.return_frame = frame;
}

uint64_t song_frames(const std::vector<unsigned char>& bytes, int loops)
{
    LoopWatch watch{};
    xm_offline_observe_ticks(watch_loop, &watch);
    xm_offline_open(bytes.data(), bytes.size());
    while (!watch.found_loop && xm_offline_frames() < longest_round)
        xm_offline_render_block();
    if (watch.found_loop && loops > 1) {
        while (watch.return_frame == 0 && xm_offline_frames() < watch.loop_frame + longest_round)
            xm_offline_render_block();
    }
    xm_offline_close();
    xm_offline_observe_ticks(nullptr, nullptr);
    if (!watch.found_loop)
        return longest_round;
    if (loops == 1)
        return watch.loop_frame;
    const uint64_t round = watch.return_frame != 0 ? watch.return_frame - watch.loop_frame : longest_round;
    return watch.loop_frame + static_cast<uint64_t>(loops - 1) * round;
}

std::string clock_text(uint64_t frames)
{
    const uint64_t s = frames / frame_rate;
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%llu h %llu min %llu s", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return text;
}

// ---- writing the WAV ----

volatile std::sig_atomic_t interrupted_by = 0;

void on_signal(int signal_number) { interrupted_by = signal_number; }

void put16(unsigned char* p, uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}
void put32(unsigned char* p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void wav_header(unsigned char header[44], uint64_t frames)
{
    const uint32_t data_bytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(header, "RIFF\0\0\0\0WAVEfmt ", 16);
    put32(header + 4, 36 + data_bytes);
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, 2);
    put32(header + 24, frame_rate);
    put32(header + 28, frame_rate * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, data_bytes);
}

// Where the WAV goes: standard output, OUT itself when it is no regular file
// (a device such as /dev/null, a pipe), else a new file beside OUT that
// replaces it at the end.
struct Output {
    FILE* file = nullptr;
    std::string temporary;  // empty unless a temporary file is written
};

bool open_output(const char* out, Output& output)
{
    if (std::strcmp(out, "-") == 0) {
        output.file = stdout;
        return true;
    }
    struct stat status;
    const bool exists = stat(out, &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            message("cannot write %s: it is a directory", out);
            return false;
        }
        output.file = std::fopen(out, "wb");
        if (output.file == nullptr) {
            message("cannot write %s: %s", out, std::strerror(errno));
            return false;
        }
        return true;
    }
    const std::string name = out;
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string pattern = folder + "." + base + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        message("cannot write %s: %s", out, std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; the WAV keeps the permissions of the
    // file it replaces, or gets the usual ones.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, exists ? status.st_mode & 07777 : 0666 & ~mask);
    output.temporary = pattern;
    output.file = fdopen(descriptor, "wb");
    if (output.file == nullptr) {
        message("cannot write %s: %s", out, std::strerror(errno));
        close(descriptor);
        unlink(pattern.c_str());
        return false;
    }
    return true;
}

// Closes the output; on failure the temporary file goes, and OUT stays.
bool finish_output(const char* out, Output& output, bool ok)
{
    if (output.file == stdout) {
        if (std::fflush(stdout) != 0 && ok) {
            message("cannot write the WAV to standard output: %s", std::strerror(errno));
            ok = false;
        }
        return ok;
    }
    if (ok && std::fflush(output.file) != 0) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    if (ok && !output.temporary.empty() && fsync(fileno(output.file)) != 0) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    if (std::fclose(output.file) != 0 && ok) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    if (output.temporary.empty())
        return ok;
    if (ok && std::rename(output.temporary.c_str(), out) != 0) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    if (!ok)
        unlink(output.temporary.c_str());
    return ok;
}

bool same_file(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Progress {
    bool shown;
    uint64_t total;
    std::time_t last;
};

void show_progress(Progress& p, uint64_t done)
{
    const std::time_t now = std::time(nullptr);
    if (!p.shown || p.total == 0 || (now == p.last && done < p.total))
        return;
    p.last = now;
    std::fprintf(stderr, "\rquorvane-xm: %s of %s rendered (%llu %%)", clock_text(done).c_str(),
                 clock_text(p.total).c_str(), static_cast<unsigned long long>(done * 100 / p.total));
    if (done >= p.total)
        std::fputc('\n', stderr);
}

int render(const char* in, const char* out, uint64_t frames_wanted, int loops)
{
    const bool to_stdout = std::strcmp(out, "-") == 0;
    if (!to_stdout && same_file(in, out)) {
        message("%s is the module itself; name another file to write the WAV to", out);
        return 1;
    }
    std::vector<unsigned char> bytes;
    if (!read_module(in, bytes) || !open_song(in, bytes))
        return 1;
    xm_offline_close();
    if (frames_wanted == 0)
        frames_wanted = song_frames(bytes, loops);
    if (frames_wanted > largest_wav_frames)
        return usage_error("%d times through the song is %s of sound; a WAV file holds at most 6 h 45 min 47 s",
                           loops, clock_text(frames_wanted).c_str());

    // A signal ends the render at the next block, and the temporary file goes.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
    // Past a file size limit a write then fails, rather than killing the tool
    // with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);

    Output output;
    if (!open_output(out, output))
        return 1;
    // The buffer outlives the stream (standard output closes at exit).
    static char buffer[1 << 16];
    std::setvbuf(output.file, buffer, _IOFBF, sizeof buffer);
    unsigned char header[44];
    wav_header(header, frames_wanted);
    bool ok = std::fwrite(header, 1, sizeof header, output.file) == sizeof header;
    Progress progress{isatty(STDERR_FILENO) != 0, frames_wanted, 0};
    xm_offline_open(bytes.data(), bytes.size());
    uint64_t done = 0;
    while (ok && done < frames_wanted && interrupted_by == 0) {
        const int16_t* block = xm_offline_render_block();
        const size_t frames = static_cast<size_t>(std::min<uint64_t>(XM_BLOCK_FRAMES, frames_wanted - done));
        // WAV samples are little-endian, as the engine's are on this machine.
        ok = std::fwrite(block, 4, frames, output.file) == frames;
        done += frames;
        show_progress(progress, done);
    }
    const int write_error = errno;
    xm_offline_close();
    if (!ok)
        message("cannot write %s: %s", to_stdout ? "the WAV to standard output" : out, std::strerror(write_error));
    if (interrupted_by != 0)
        ok = false;
    ok = finish_output(out, output, ok);
    if (interrupted_by != 0) {
        if (progress.shown)
            std::fputc('\n', stderr);
        if (output.temporary.empty())
            message("interrupted; the WAV in %s is incomplete", to_stdout ? "standard output" : out);
        else
            message("interrupted; %s was left as it was", out);
        // End by the same signal, so that the caller sees how the tool ended.
        const int signal_number = interrupted_by;
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
        return 128 + signal_number;
    }
    return ok ? 0 : 1;
}

// ---- info ----

uint32_t read16(const std::vector<unsigned char>& b, size_t at)
{
    return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0;
}
uint32_t read32(const std::vector<unsigned char>& b, size_t at)
{
    return at + 4 <= b.size() ? read16(b, at) | (read16(b, at + 2) << 16) : 0;
}

// A name field as text: printable bytes kept, others shown as '.', trailing
// spaces and NULs dropped.
std::string name_text(const std::vector<unsigned char>& b, size_t at, size_t width)
{
    std::string text;
    for (size_t i = 0; i < width && at + i < b.size(); ++i) {
        const unsigned char c = b[at + i];
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == 0 ? ' ' : '.';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The instrument and sample names, read from the module's bytes along the
// same path the loader takes; a module cut short has fewer of them.
void print_names(const std::vector<unsigned char>& b)
{
    size_t at = 60 + static_cast<size_t>(read32(b, 60));
    const uint32_t patterns = read16(b, 70);
    const uint32_t instruments = read16(b, 72) & 0xFF;
    for (uint32_t p = 0; p < patterns && at < b.size(); ++p)
        at += std::max<uint32_t>(read32(b, at), 9) + read16(b, at + 7);
    for (uint32_t i = 0; i < instruments && at + 29 <= b.size(); ++i) {
        const uint32_t size = read32(b, at);
        const uint32_t samples = read16(b, at + 27);
        const std::string name = name_text(b, at + 4, 22);
        std::printf("instrument %u:%s%s\n", i + 1, name.empty() ? "" : " ", name.c_str());
        if (samples > 16)
            break;
        const size_t headers = at + size;
        uint64_t data = 0;
        for (uint32_t k = 0; k < samples && headers + 40 * (k + 1) <= b.size(); ++k) {
            const size_t h = headers + 40 * k;
            const std::string sample_name = name_text(b, h + 18, 22);
            std::printf("  sample %u.%u:%s%s\n", i + 1, k + 1, sample_name.empty() ? "" : " ", sample_name.c_str());
            const uint32_t length = read32(b, h);
            data += b[h + 17] == 0xAD ? 16 + (uint64_t{length} + 1) / 2 : length;
        }
        at = headers + 40 * samples + data;
    }
}

int info(const char* in)
{
    std::vector<unsigned char> bytes;
    if (!read_module(in, bytes) || !open_song(in, bytes))
        return 1;
    uint32_t samples = 0;
    for (uint32_t i = 0; i < xm_song.instrument_count; ++i)
        samples += xm_song.instruments[i].sample_count;
    std::printf("title: %s\n", music_title);
    std::printf("tracker: %s\n", name_text(bytes, 38, 20).c_str());
    std::printf("channels: %u\n", xm_song.channel_count);
    std::printf("patterns: %u\n", xm_song.pattern_count);
    std::printf("instruments: %u\n", xm_song.instrument_count);
    std::printf("samples: %u\n", samples);
    std::printf("song length: %u orders\n", xm_song.song_length);
    std::printf("frequency table: %s\n", (xm_song.flags & 1) ? "linear" : "Amiga");
    xm_offline_close();
    const uint64_t frames = xm_offline_song_frames(bytes.data(), bytes.size(), longest_round);
    const uint64_t ms = frames * 1000 / frame_rate;
    std::printf("time to first loop: %llu:%02llu.%03llu%s\n", static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000),
                frames >= longest_round ? " (no loop within ten minutes)" : "");
    print_names(bytes);
    return 0;
}

// ---- the command line ----

bool parse_seconds(const char* text, uint64_t& frames)
{
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != 0 || errno != 0 || !(seconds > 0) || seconds > longest_seconds)
        return false;
    frames = static_cast<uint64_t>(seconds * frame_rate + 0.5);
    return frames > 0;
}

bool parse_loops(const char* text, int& loops)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || n < 1 || n > most_loops)
        return false;
    loops = static_cast<int>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> words;
    const char* seconds_text = nullptr;
    const char* loops_text = nullptr;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_end || a == "-" || a.empty() || a[0] != '-') {
            words.push_back(argv[i]);
            continue;
        }
        if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(help_text, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (a == "-V" || a == "--version") {
            std::printf("quorvane-xm %s, the XM replayer of QUORVANE\n", QV_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (a == "--seconds" || a == "--loops" || a.rfind("--seconds=", 0) == 0 || a.rfind("--loops=", 0) == 0) {
            const size_t equals = a.find('=');
            const std::string option = a.substr(0, equals);
            const char* value = nullptr;
            if (equals != std::string::npos)
                value = argv[i] + equals + 1;
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return usage_error("%s needs a value", option.c_str());
            (option == "--seconds" ? seconds_text : loops_text) = value;
        } else {
            return usage_error("unknown option %s", argv[i]);
        }
    }
    if (words.empty())
        return usage_error("name a command: render or info");
    const std::string command = words[0];
    if (command == "info") {
        if (seconds_text != nullptr || loops_text != nullptr)
            return usage_error("--seconds and --loops belong to render");
        if (words.size() != 2)
            return usage_error("info takes one module: quorvane-xm info IN.xm");
        return info(words[1]);
    }
    if (command == "render") {
        if (words.size() != 3)
            return usage_error("render takes a module and a WAV file: quorvane-xm render IN.xm OUT.wav");
        if (seconds_text != nullptr && loops_text != nullptr)
            return usage_error("give --seconds or --loops, not both");
        uint64_t frames = 0;
        int loops = 1;
        if (seconds_text != nullptr && !parse_seconds(seconds_text, frames))
            return usage_error("--seconds needs a number of seconds above 0 and at most %llu (24 hours), not \"%s\"",
                               static_cast<unsigned long long>(longest_seconds), seconds_text);
        if (seconds_text != nullptr && frames > largest_wav_frames)
            return usage_error("--seconds %s is past what a WAV file holds: at most %llu seconds (6 h 45 min 47 s)",
                               seconds_text, static_cast<unsigned long long>(largest_wav_frames / frame_rate));
        if (loops_text != nullptr && !parse_loops(loops_text, loops))
            return usage_error("--loops needs a whole number from 1 to %d, not \"%s\"", most_loops, loops_text);
        return render(words[1], words[2], frames, loops);
    }
    return usage_error("unknown command \"%s\": the commands are render and info", command.c_str());
}
