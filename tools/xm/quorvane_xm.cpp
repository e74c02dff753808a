// quorvane_xm.cpp -- renders an XM module to a WAV file, traces it, or reports on it
//
//   quorvane-xm render IN.xm OUT.wav [options]
//   quorvane-xm trace IN.xm [--ticks] [--json] [options]
//   quorvane-xm info IN.xm [--json]
//   quorvane-xm --help | --version
//
// The song is played by the offline renderer, exactly as the player plays it.
// A render streams the WAV block by block, so its memory stays the same for
// any length. It writes into a temporary file beside OUT and renames it over
// OUT only once every byte is written: a render that fails or is interrupted
// leaves OUT as it was. IN '-' reads the module from standard input. Exit
// codes: 0 done, 1 the files or the module failed, 2 the command line is
// wrong (the message names the rule).
//
// Where a render starts and ends is worked out first by playing the song
// without keeping the sound (where --start's row first plays, where the song
// loops), then the song is played again from its beginning and the frames
// from the start on are kept. The tick observer of the offline renderer
// watches the song, mutes channels and widens or narrows the stereo image
// (by moving each voice's panning toward or away from the centre before the
// frames of the tick are mixed), and prints the trace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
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

constexpr uint32_t default_rate = 44100;
constexpr uint32_t lowest_rate = 8000;
constexpr uint32_t highest_rate = 192000;
constexpr uint64_t longest_round_seconds = 10 * 60;  // a song that never comes back stops here
constexpr uint64_t longest_seconds = 24 * 3600;
constexpr int most_loops = 1000;
constexpr int widest_separation = 200;
constexpr double lowest_gain_db = -96, highest_gain_db = 24;
// An 8-bit module of this size becomes twice as much 16-bit sample data,
// well inside what the engine's song arena allows.
constexpr size_t largest_module = size_t{128} << 20;
// The RIFF size field holds 36 bytes of headers plus the sound.
constexpr uint64_t largest_wav_bytes = uint64_t{0xFFFFFFFF} - 36;

const char* const help_text =
    "usage: quorvane-xm render IN.xm OUT.wav [options]\n"
    "       quorvane-xm trace IN.xm [--ticks] [--json] [--start ORDER[:ROW]]\n"
    "                         [--seconds N | --loops N | --end SECONDS]\n"
    "       quorvane-xm info IN.xm [--json]\n"
    "       quorvane-xm --help | --version\n"
    "\n"
    "Plays an Extended Module (XM) with the QUORVANE replayer, exactly as the\n"
    "reader plays it: 44100 Hz, stereo, 16-bit. IN '-' reads the module from\n"
    "standard input; a file name that begins with '-' goes after '--'.\n"
    "\n"
    "commands:\n"
    "  render IN OUT   write the song to OUT as a WAV file; OUT '-' writes it\n"
    "                  to standard output. OUT is replaced only once the whole\n"
    "                  file is written.\n"
    "  trace IN        print the song as it plays: a line per row with the\n"
    "                  order, pattern, row, speed and tempo, and for each\n"
    "                  channel the cell (note, instrument, volume column,\n"
    "                  effect) and the period, volume and panning it plays.\n"
    "  info IN         describe the module: title, tracker, channels, patterns,\n"
    "                  instruments and samples with their names, time to loop.\n"
    "\n"
    "where the song starts and ends (render and trace; at most one of --seconds,\n"
    "--loops and --end):\n"
    "  --seconds N     N seconds (above 0, at most 86400; a WAV file holds at\n"
    "                  most 4 GiB: 24347 seconds at 44100 Hz)\n"
    "  --loops N       play the song N times (1 to 1000): to where it first\n"
    "                  loops, then N - 1 more times round its loop. The default\n"
    "                  is 1; a song that does not come back within ten minutes\n"
    "                  stops there.\n"
    "  --end SECONDS   stop where the song has played SECONDS from its beginning\n"
    "  --start ORDER[:ROW]\n"
    "                  begin where the song first plays that order (and row),\n"
    "                  both counted from 0 as trackers show them; a row the song\n"
    "                  never reaches starts with the song's first speed and tempo\n"
    "\n"
    "options of render:\n"
    "  --fade SECONDS  after the end, fade out over SECONDS more (0 none)\n"
    "  --rate HZ       frames a second, 8000 to 192000 (default 44100)\n"
    "  --stereo-separation PERCENT\n"
    "                  0 mono, 100 as stored (the default), up to 200 (the\n"
    "                  difference of the sides twice as loud)\n"
    "  --gain DB       louder or quieter by DB decibels, -96 to +24, before the\n"
    "                  sound becomes 16-bit (a module that clips plays clean)\n"
    "  --mute LIST     silence these channels: numbers from 1 and ranges,\n"
    "                  as 1,3-5\n"
    "  --solo LIST     silence all other channels (--solo 1-3 --mute 2: 1 and 3)\n"
    "  --force         replace a write-protected OUT; write the WAV to standard\n"
    "                  output even when it is a terminal\n"
    "\n"
    "options of trace:\n"
    "  --ticks         a line per tick instead of per row\n"
    "  --json          JSON for scripts: one object a line (trace), one object\n"
    "                  (info)\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Numbers are decimal; each option is given once.\n"
    "A progress line goes to standard error when it is a terminal.\n"
    "Exit status: 0 done, 1 a file or the module failed, 2 a wrong command line.\n";

void message_list(const char* format, std::va_list arguments) {
    std::fputs("quorvane-xm: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

void message(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    message_list(format, arguments);
    va_end(arguments);
}

// A wrong command line: the rule, then where the help is.
int usage_error(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    message_list(format, arguments);
    va_end(arguments);
    std::fputs("Try 'quorvane-xm --help' for the options.\n", stderr);
    return 2;
}

bool is_stdio(const char* name) { return std::strcmp(name, "-") == 0; }

// How messages name a file: standard input or output for '-'.
std::string shown(const char* name, const char* for_dash) {
    return is_stdio(name) ? std::string(for_dash) : std::string(name);
}

// What standard output held is gone when it cannot be written (a full
// device, a closed pipe): say so, and fail.
bool finish_stdout(const char* what) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        message("cannot write %s to standard output: %s", what, std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

// ---- reading the module ----

bool read_module(const char* name, std::vector<unsigned char>& bytes) {
    const std::string label = shown(name, "standard input");
    FILE* file = is_stdio(name) ? stdin : std::fopen(name, "rb");
    if (file == nullptr) {
        message("cannot read %s: %s", name, std::strerror(errno));
        return false;
    }
    // A file known to be too large is refused from its size, before reading.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uint64_t>(status.st_size) > largest_module) {
        if (file != stdin) std::fclose(file);
        message("%s is larger than %zu MiB (%llu bytes), too large to be an XM module", label.c_str(),
                largest_module >> 20, static_cast<unsigned long long>(status.st_size));
        return false;
    }
    // Read at most one byte more than a module may hold, so that /dev/zero
    // or an endless pipe ends with a message instead of filling the memory.
    std::vector<unsigned char> buffer(1 << 16);
    errno = 0;
    size_t n;
    while (bytes.size() <= largest_module &&
           (n = std::fread(buffer.data(), 1, std::min(buffer.size(), largest_module + 1 - bytes.size()),
                           file)) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    if (file != stdin) std::fclose(file);
    if (failed) {
        message("cannot read %s: %s", label.c_str(), std::strerror(error != 0 ? error : EIO));
        return false;
    }
    if (bytes.size() > largest_module) {
        message("%s is larger than %zu MiB, too large to be an XM module", label.c_str(),
                largest_module >> 20);
        return false;
    }
    return true;
}

bool open_song(const char* name, const std::vector<unsigned char>& bytes) {
    if (!xm_offline_open(bytes.data(), bytes.size())) {
        const std::string label = shown(name, "standard input");
        if (bytes.size() < 17 || std::memcmp(bytes.data(), "Extended Module: ", 17) != 0)
            message("%s is not an XM module (it does not begin with \"Extended Module: \")", label.c_str());
        else
            message("%s does not load as an XM module: cut short in its header, or its counts and sizes lie",
                    label.c_str());
        return false;
    }
    return true;
}

std::string clock_text(uint64_t frames, uint32_t rate) {
    const uint64_t s = frames / rate;
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%llu h %llu min %llu s", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return text;
}

// Seconds to the frame: "5591.999977 s".
std::string seconds_text(uint64_t frames, uint32_t rate) {
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%06llu s", static_cast<unsigned long long>(frames / rate),
                  static_cast<unsigned long long>(frames % rate * 1000000 / rate));
    return text;
}

// m:ss.mmm
std::string time_text(uint64_t frames, uint32_t rate) {
    const uint64_t ms = frames * 1000 / rate;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

// ---- the command line's values ----

// A decimal number: digits with at most one point, a minus sign in front
// where negative allows it (no hexadecimal, exponent or "inf").
bool parse_number(const char* text, double& value, bool negative = false) {
    const char* p = text;
    if (negative && *p == '-') ++p;
    int digits = 0, points = 0;
    for (const char* q = p; *q != 0; ++q) {
        if (*q >= '0' && *q <= '9')
            ++digits;
        else if (*q == '.' && points == 0)
            ++points;
        else
            return false;
    }
    if (digits == 0) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == 0 && errno == 0 && std::isfinite(value);
}

bool parse_whole(const char* text, long& value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return *end == 0 && errno == 0;
}

// A list of channels, 1-based: "1,3-5". Sets bit n - 1 of mask for each.
bool parse_channels(const char* text, uint32_t& mask, std::string& problem) {
    mask = 0;
    const std::string list = text;
    size_t at = 0;
    while (true) {
        const size_t comma = list.find(',', at);
        const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t dash = item.find('-');
        long first, last;
        const std::string a = item.substr(0, dash);
        const std::string b = dash == std::string::npos ? a : item.substr(dash + 1);
        if (item.empty() || !parse_whole(a.c_str(), first) || !parse_whole(b.c_str(), last)) {
            problem = "\"" + item + "\" is not a channel number or a range such as 3-5";
            return false;
        }
        if (first < 1 || last > XM_MAX_CHANNELS) {
            problem = "channels are numbered from 1 to at most " + std::to_string(XM_MAX_CHANNELS) +
                      ", not " + item;
            return false;
        }
        if (first > last) {
            problem = "the range " + item + " runs backward";
            return false;
        }
        for (long c = first; c <= last; ++c) mask |= uint32_t{1} << (c - 1);
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

int highest_channel(uint32_t mask) {
    int n = 0;
    for (int c = 0; c < XM_MAX_CHANNELS; ++c)
        if (mask & (uint32_t{1} << c)) n = c + 1;
    return n;
}

// ---- playing: where to start and end ----

struct Plan {
    uint32_t rate = default_rate;
    bool has_start = false;
    uint32_t start_order = 0, start_row = 0;
    int loops = 1;                // when neither seconds nor end is given
    uint64_t seconds_frames = 0;  // --seconds, else 0
    uint64_t end_frame = 0;       // --end: song frame, else 0
    uint64_t fade_frames = 0;
    uint32_t mute = 0;  // bit c: channel c + 1 is silent
    bool pan = false;   // --stereo-separation given
    int separation = 100;
    double gain_db = 0;  // --gain
};

// What a trace prints as the song plays.
struct Trace {
    bool ticks = false;
    bool json = false;
};

// The observer's state: the song's first loop, the start row, and what the
// frames of each tick get before they are mixed.
struct Watch {
    const Plan* plan;
    bool found_loop;
    uint32_t loop_order, loop_row;
    uint64_t loop_frame, return_frame;
    bool found_start;
    uint64_t start_frame;
    const Trace* trace;  // null: no trace
    uint64_t trace_from, trace_to;
    uint32_t rate;
    std::string line;
};

void trace_tick(Watch& w, uint64_t frame);

// The targets of a voice's ramp from its volume and panning, with the
// panning moved by the separation (in percent) around the centre: at 100
// exactly the engine's own, at 0 the same on both sides.
void separate(Voice& v, int separation) {
    const int64_t share = 128 + (int64_t{xm_right_share(v.panning)} - 128) * separation / 100;
    v.right_target = static_cast<uint32_t>(int64_t{v.volume} * share / 256);
    v.left_target = static_cast<uint32_t>(int64_t{v.volume} * (256 - share) / 256);
}

void observe(uint64_t frame, void* user) {
    Watch& w = *static_cast<Watch*>(user);
    const Plan& plan = *w.plan;
    const SongState& s = xm_song;
    if (!w.found_loop) {
        if (xm_offline_looped()) {
            w.found_loop = true;
            w.loop_order = s.order;
            w.loop_row = s.row;
            w.loop_frame = frame;
        }
    } else if (w.return_frame == 0 && frame > w.loop_frame && s.played_tick == 0 && !s.in_pattern_loop &&
               s.order == w.loop_order && s.row == w.loop_row) {
        w.return_frame = frame;
    }
    if (plan.has_start && !w.found_start && !w.found_loop && s.played_tick == 0 &&
        s.order == plan.start_order && s.row == plan.start_row) {
        w.found_start = true;
        w.start_frame = frame;
    }
    // Channel n sounds on voice n or its twin n + 32. A separation above 100
    // widens the mixed frames instead (widen_frames), as a voice's share of
    // a side cannot go below 0.
    const bool pan_voices = plan.pan && plan.separation <= 100;
    if (plan.mute != 0 || pan_voices) {
        for (int i = 0; i < XM_VOICES; ++i) {
            Voice& v = xm_voices[i];
            if (plan.mute & (uint32_t{1} << (i % 32)))
                v.right_target = v.left_target = 0;
            else if (pan_voices)
                separate(v, plan.separation);
        }
    }
    if (w.trace != nullptr && frame >= w.trace_from && frame < w.trace_to &&
        (w.trace->ticks || s.played_tick == 0))
        trace_tick(w, frame);
}

// Opens the song for a pass: from its beginning, or, when the start row is
// never reached on the way, from that row directly with the song's first
// speed and tempo.
bool open_pass(const std::vector<unsigned char>& bytes, const Plan& plan, bool jump, Watch& watch) {
    xm_offline_observe_ticks(observe, &watch);
    if (!xm_offline_open(bytes.data(), bytes.size())) return false;
    if (jump) {
        xm_song.next_order = static_cast<int32_t>(plan.start_order);
        xm_song.next_row = static_cast<int32_t>(plan.start_row);
    }
    return true;
}

void close_pass() {
    xm_offline_close();
    xm_offline_observe_ticks(nullptr, nullptr);
}

// Where the output begins and how many frames it holds (before the fade).
struct Span {
    bool jump;
    uint64_t start, frames;
};

// Plays the song without keeping the sound as far as needed to know the
// start row's frame, the song's first loop and the length of its loop.
Watch play_survey(const std::vector<unsigned char>& bytes, const Plan& plan, bool jump, bool by_loops) {
    const uint64_t round = longest_round_seconds * plan.rate;
    Watch w{};
    w.plan = &plan;
    open_pass(bytes, plan, jump, w);
    for (;;) {
        const bool need_start = plan.has_start && !jump && !w.found_start && !w.found_loop;
        const bool need_loop = by_loops && !w.found_loop;
        const bool need_return = by_loops && plan.loops > 1 && w.found_loop && w.return_frame == 0;
        if (!need_start && !need_loop && !need_return) break;
        if (xm_offline_frames() >= (need_return ? w.loop_frame + round : round)) break;
        xm_offline_render_block();
    }
    close_pass();
    return w;
}

// Where the output starts and how long it lasts. Returns false with the
// message (exit 2) when --end lies before the start.
bool survey(const std::vector<unsigned char>& bytes, const Plan& plan, Span& span, int& code) {
    const uint64_t round = longest_round_seconds * plan.rate;
    const bool by_loops = plan.seconds_frames == 0 && plan.end_frame == 0;
    span = {false, 0, 0};
    Watch w{};
    if (plan.has_start || by_loops) {
        w = play_survey(bytes, plan, false, by_loops);
        if (plan.has_start && !w.found_start) {
            span.jump = true;
            if (by_loops) w = play_survey(bytes, plan, true, by_loops);
        }
        span.start = span.jump ? 0 : w.start_frame;
    }
    uint64_t end;
    if (plan.seconds_frames != 0) {
        end = span.start + plan.seconds_frames;
    } else if (plan.end_frame != 0) {
        end = plan.end_frame;
        if (end <= span.start) {
            code = usage_error("--end is at %s, but order %u row %u first plays at %s",
                               time_text(end, plan.rate).c_str(), plan.start_order, plan.start_row,
                               time_text(span.start, plan.rate).c_str());
            return false;
        }
    } else if (!w.found_loop) {
        end = round;
    } else {
        const uint64_t length = w.return_frame != 0 ? w.return_frame - w.loop_frame : round;
        end = w.loop_frame + static_cast<uint64_t>(plan.loops - 1) * length;
    }
    span.frames = end - span.start;
    return true;
}

// ---- the trace ----

const char* const note_names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

std::string note_text(uint8_t note) {
    if (note == 0) return "...";
    if (note >= 97) return "===";
    return std::string(note_names[(note - 1) % 12]) + static_cast<char>('0' + (note - 1) / 12);
}

// The volume column as the format's tracker shows it: a volume 00..40, or a
// command letter and its nibble.
std::string volume_text(uint8_t v) {
    char text[4];
    if (v == 0) return "..";
    if (v >= 0x10 && v <= 0x50) {
        std::snprintf(text, sizeof text, "%02X", v - 0x10);
        return text;
    }
    if (v < 0x60) return "??";
    static const char letters[] = "-+dusvplrm";  // 6x .. Fx
    std::snprintf(text, sizeof text, "%c%X", letters[(v >> 4) - 6], v & 15);
    return text;
}

char effect_letter(uint8_t effect) {
    if (effect < 10) return static_cast<char>('0' + effect);
    if (effect < 36) return static_cast<char>('A' + effect - 10);
    return '?';
}

std::string effect_text(uint8_t effect, uint8_t parameter) {
    if (effect == 0 && parameter == 0) return "...";
    char text[8];
    std::snprintf(text, sizeof text, "%c%02X", effect_letter(effect), parameter);
    return text;
}

PatternCell cell_at(uint32_t order, uint32_t row, uint32_t channel) {
    const Pattern& p = xm_song.patterns[xm_song.order_table[order]];
    if (p.cells == nullptr || row >= p.rows) return PatternCell{};
    return p.cells[static_cast<size_t>(row) * xm_song.channel_count + channel];
}

void append(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& line, const char* format, ...) {
    char text[160];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    line += text;
}

void trace_heading(const Trace& trace, uint32_t channels) {
    if (trace.json) return;
    // The columns of the lines below: each channel's number heads its note.
    std::string line = trace.ticks ? "#     time ord pat row tk spd bpm" : "#     time ord pat row spd bpm";
    // The cell (note, instrument, volume column, effect), then what the
    // channel plays: period, volume 0..64, the voice's level 0..128 and
    // panning.
    for (uint32_t c = 0; c < channels; ++c) append(line, " | %-3u in vc eff period vol lvl pan", c + 1);
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

void trace_tick(Watch& w, uint64_t frame) {
    const SongState& s = xm_song;
    std::string& line = w.line;
    line.clear();
    const uint32_t pattern = s.order_table[s.order];
    if (w.trace->json) {
        append(line,
               "{\"time\":%.6f,\"order\":%u,\"pattern\":%u,\"row\":%u,\"tick\":%u,\"speed\":%u,\"tempo\":%u,"
               "\"channels\":[",
               static_cast<double>(frame) / w.rate, s.order, pattern, s.row, s.played_tick, s.speed, s.bpm);
        for (uint32_t c = 0; c < s.channel_count; ++c) {
            const PatternCell cell = cell_at(s.order, s.row, c);
            const Channel& ch = xm_channels[c];
            const Voice* v = ch.voice;
            append(line, "%s{\"channel\":%u,\"note\":", c == 0 ? "" : ",", c + 1);
            if (cell.note == 0)
                line += "null,";
            else
                append(line, "\"%s\",", cell.note >= 97 ? "off" : note_text(cell.note).c_str());
            if (cell.instrument == 0)
                line += "\"instrument\":null,";
            else
                append(line, "\"instrument\":%u,", cell.instrument);
            append(line, "\"volume_column\":%u,\"effect\":\"%c\",\"parameter\":%u,\"period\":", cell.volume,
                   effect_letter(cell.effect), cell.parameter);
            // A channel that has played no note has no period yet.
            if (ch.period == 0)
                line += "null";
            else
                append(line, "%d", ch.period + ch.period_offset);
            append(line, ",\"volume\":%d,\"panning\":%d,\"level\":%u,\"final_panning\":%u}", ch.volume,
                   ch.panning, v != nullptr ? v->volume : 0, v != nullptr ? v->panning : 0);
        }
        line += "]}\n";
    } else {
        append(line, "%10s %3u %3u %3u", time_text(frame, w.rate).c_str(), s.order, pattern, s.row);
        if (w.trace->ticks) append(line, " %2u", s.played_tick);
        append(line, " %3u %3u", s.speed, s.bpm);
        for (uint32_t c = 0; c < s.channel_count; ++c) {
            const Channel& ch = xm_channels[c];
            if (s.played_tick == 0) {
                const PatternCell cell = cell_at(s.order, s.row, c);
                char instrument[4] = "..";
                if (cell.instrument != 0)
                    std::snprintf(instrument, sizeof instrument, "%02X", cell.instrument);
                append(line, " | %s %s %s %s", note_text(cell.note).c_str(), instrument,
                       volume_text(cell.volume).c_str(), effect_text(cell.effect, cell.parameter).c_str());
            } else {
                line += " |             ";
            }
            if (ch.period == 0)
                line += "      .";
            else
                append(line, " %6d", ch.period + ch.period_offset);
            append(line, " %3d %3u %3d", ch.volume, ch.voice != nullptr ? ch.voice->volume : 0, ch.panning);
        }
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
}

int trace(const std::vector<unsigned char>& bytes, const Plan& plan, const Trace& options) {
    xm_offline_open(bytes.data(), bytes.size());
    const uint32_t channels = xm_song.channel_count;
    xm_offline_close();
    Span span;
    int code = 0;
    if (!survey(bytes, plan, span, code)) return code;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    trace_heading(options, channels);
    Watch w{};
    w.plan = &plan;
    w.trace = &options;
    w.trace_from = span.start;
    w.trace_to = span.start + span.frames;
    w.rate = plan.rate;
    open_pass(bytes, plan, span.jump, w);
    while (xm_offline_frames() < w.trace_to && std::ferror(stdout) == 0) xm_offline_render_block();
    close_pass();
    return finish_stdout("the trace") ? 0 : 1;
}

// ---- writing the WAV ----

volatile std::sig_atomic_t interrupted_by = 0;

void on_signal(int signal_number) { interrupted_by = signal_number; }

void put16(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void wav_header(unsigned char header[44], uint64_t frames, uint32_t rate) {
    const uint32_t data_bytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(header, "RIFF\0\0\0\0WAVEfmt ", 16);
    put32(header + 4, 36 + data_bytes);
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, 2);
    put32(header + 24, rate);
    put32(header + 28, rate * 4);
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
    // The path written at the end: OUT, or the file a symbolic link OUT
    // points to (written through, as cp does).
    std::string target;
    // On Linux the new file is made without a name (O_TMPFILE) and linked
    // as the temporary only once it is whole, so that no signal, not even
    // KILL, can leave a half file behind; folder is where it lies.
    bool unnamed = false;
    std::string folder;
};

// The temporary's name: "." + OUT's name + ".XXXXXX", with OUT's name cut
// short (at a character's start) where the whole would pass the folder's
// longest file name.
std::string temporary_pattern(const std::string& folder, const std::string& base) {
    long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    size_t keep = base.size();
    if (keep + 8 > static_cast<size_t>(longest)) {
        keep = longest > 8 ? static_cast<size_t>(longest) - 8 : 0;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    }
    return folder + "." + base.substr(0, keep) + ".XXXXXX";
}

// Where a symbolic link leads, followed to the end: the existing file, or
// for a link to a file not yet made, the path it names (relative to the
// link's folder). Empty when out is no link.
std::string link_target(const char* out) {
    struct stat status;
    if (lstat(out, &status) != 0 || !S_ISLNK(status.st_mode)) return "";
    if (char* resolved = realpath(out, nullptr)) {
        std::string path = resolved;
        std::free(resolved);
        return path;
    }
    std::string path = out;
    for (int hops = 0; hops < 40; ++hops) {
        char text[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
        if (n < 0) return path;
        text[n] = 0;
        const size_t slash = path.rfind('/');
        path = text[0] == '/' || slash == std::string::npos ? std::string(text)
                                                            : path.substr(0, slash + 1) + text;
    }
    return path;
}

// Why a file that exists may not be replaced, or empty when it may.
std::string protection(const std::string& path, const struct stat& status) {
    if ((status.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0) return "";
    char text[128];
    if (status.st_uid != geteuid())
        std::snprintf(text, sizeof text, "it belongs to another user (uid %u) and is not yours to write",
                      static_cast<unsigned>(status.st_uid));
    else
        std::snprintf(text, sizeof text, "it is write-protected (mode %04o)",
                      static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

bool open_output(const char* out_given, bool force, Output& output) {
    if (is_stdio(out_given)) {
        output.file = stdout;
        return true;
    }
    output.target = link_target(out_given);
    if (output.target.empty()) output.target = out_given;
    const char* out = output.target.c_str();
    struct stat status;
    const bool exists = stat(out, &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            message("cannot write %s: it is a directory", out);
            return false;
        }
        // Opening a FIFO waits for its reader; a signal then ends the wait.
        output.file = std::fopen(out, "wb");
        if (output.file == nullptr) {
            if (errno != EINTR || interrupted_by == 0)
                message("cannot write %s: %s", out, std::strerror(errno));
            return false;
        }
        return true;
    }
    // A file its owner has made read-only is kept unless asked; the rename
    // would replace it whatever its permissions.
    if (exists && !force) {
        if (const std::string why = protection(out, status); !why.empty()) {
            message("cannot write %s: %s; --force replaces it", out_given, why.c_str());
            return false;
        }
    }
    const std::string name = out;
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string pattern = temporary_pattern(folder, base);
    int descriptor = -1;
#if defined(O_TMPFILE) && defined(__linux__) && !defined(__EMSCRIPTEN__)
    descriptor = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    output.unnamed = descriptor >= 0;
    output.folder = folder;
#endif
    // Where the file system makes no unnamed files, a named temporary.
    if (descriptor < 0) descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        message("cannot write %s: %s", out_given, std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; the WAV keeps the permissions of the
    // file it replaces, or gets the usual ones, with which its owner at least
    // reads and writes it (Emscripten's file system reports a mask of 0777,
    // which would leave a file nobody may open).
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, exists ? status.st_mode & 07777 : (0666 & ~mask) | 0600);
    output.temporary = pattern;
    output.file = fdopen(descriptor, "wb");
    if (output.file == nullptr) {
        message("cannot write %s: %s", out_given, std::strerror(errno));
        close(descriptor);
        if (!output.unnamed) unlink(pattern.c_str());
        return false;
    }
    return true;
}

// Gives the whole unnamed file its temporary name, from which it is renamed
// over OUT.
bool name_unnamed(Output& output) {
    std::srand(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = temporary_pattern(output.folder, output.target.substr(output.folder.size()));
        // A fresh name of the same shape mkstemp makes.
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (size_t k = pattern.size() - 6; k < pattern.size(); ++k)
            pattern[k] = letters[static_cast<unsigned>(std::rand()) % (sizeof letters - 1)];
        const std::string fd_path = "/proc/self/fd/" + std::to_string(fileno(output.file));
        if (linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            output.temporary = pattern;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Closes the output; on failure the temporary file goes, and OUT stays.
bool finish_output(const char* out, Output& output, bool ok) {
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
    if (ok && output.unnamed && !name_unnamed(output)) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    if (std::fclose(output.file) != 0 && ok) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    // An unnamed file that failed goes with its descriptor.
    if (output.unnamed && !ok) return false;
    if (output.temporary.empty()) return ok;
    if (ok && std::rename(output.temporary.c_str(), output.target.c_str()) != 0) {
        message("cannot write %s: %s", out, std::strerror(errno));
        ok = false;
    }
    if (!ok) unlink(output.temporary.c_str());
    return ok;
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Progress {
    bool shown;
    uint64_t total;
    uint32_t rate;
    std::time_t last;
};

void show_progress(Progress& p, uint64_t done) {
    const std::time_t now = std::time(nullptr);
    if (!p.shown || p.total == 0 || (now == p.last && done < p.total)) return;
    p.last = now;
    std::fprintf(stderr, "\rquorvane-xm: %s of %s rendered (%llu %%)", clock_text(done, p.rate).c_str(),
                 clock_text(p.total, p.rate).c_str(), static_cast<unsigned long long>(done * 100 / p.total));
    if (done >= p.total) std::fputc('\n', stderr);
}

// A separation above 100 %: the side (the half difference of left and
// right) grows by separation / 100 around the unchanged middle, clipped to
// 16 bits, so that 200 plays the side twice as loud.
void widen_frames(int16_t* frames, size_t count, int separation) {
    for (size_t i = 0; i < count; ++i) {
        const double middle = (frames[2 * i] + frames[2 * i + 1]) / 2.0;
        const double side = (frames[2 * i] - frames[2 * i + 1]) / 2.0 * separation / 100.0;
        frames[2 * i] = static_cast<int16_t>(std::clamp<long>(std::lround(middle + side), -32768, 32767));
        frames[2 * i + 1] = static_cast<int16_t>(std::clamp<long>(std::lround(middle - side), -32768, 32767));
    }
}

// The frames of one block that lie in the output, faded where they lie in
// the fade: the gain falls in a straight line from 1 to 0 over it.
void fade_frames(int16_t* frames, size_t count, uint64_t first, uint64_t fade_start, uint64_t fade_frames) {
    for (size_t i = 0; i < count; ++i) {
        const uint64_t f = first + i;
        if (f < fade_start) continue;
        const double gain =
            static_cast<double>(fade_start + fade_frames - f) / static_cast<double>(fade_frames);
        for (int side = 0; side < 2; ++side)
            frames[2 * i + side] = static_cast<int16_t>(std::lround(frames[2 * i + side] * gain));
    }
}

int render(const std::vector<unsigned char>& bytes, const char* out, const Plan& plan, bool force) {
    const bool to_stdout = is_stdio(out);
    Span span;
    int code = 0;
    if (!survey(bytes, plan, span, code)) return code;
    const uint64_t total = span.frames + plan.fade_frames;
    if (total * 4 > largest_wav_bytes) {
        // Two lengths that read the same in whole seconds are shown to the frame.
        std::string asked = clock_text(total, plan.rate), most = clock_text(largest_wav_bytes / 4, plan.rate);
        if (asked == most) {
            asked = seconds_text(total, plan.rate);
            most = seconds_text(largest_wav_bytes / 4, plan.rate);
        }
        return usage_error("that render is %s of sound at %u Hz; a WAV file holds at most %s", asked.c_str(),
                           plan.rate, most.c_str());
    }

    // A signal ends the render at the next block, and the temporary file goes.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
    // Past a file size limit a write then fails, rather than killing the tool
    // with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);

    if (to_stdout && !force && isatty(STDOUT_FILENO)) {
        message(
            "standard output is a terminal, and a WAV file is binary: redirect it (> song.wav, | aplay) "
            "or give --force");
        return 1;
    }
    Output output;
    if (!open_output(out, force, output)) {
        // A signal while waiting for a FIFO's reader ends as an interruption.
        if (interrupted_by != 0) {
            message("interrupted before %s was opened; nothing was written", out);
            const int signal_number = interrupted_by;
            std::signal(signal_number, SIG_DFL);
            std::raise(signal_number);
            return 128 + signal_number;
        }
        return 1;
    }
    // The buffer outlives the stream (standard output closes at exit).
    static char buffer[1 << 16];
    std::setvbuf(output.file, buffer, _IOFBF, sizeof buffer);
    unsigned char header[44];
    wav_header(header, total, plan.rate);
    bool ok = std::fwrite(header, 1, sizeof header, output.file) == sizeof header;
    Progress progress{isatty(STDERR_FILENO) != 0, total, plan.rate, 0};
    Watch w{};
    w.plan = &plan;
    xm_output_gain = static_cast<float>(std::pow(10.0, plan.gain_db / 20.0));
    open_pass(bytes, plan, span.jump, w);
    const uint64_t first = span.start, last = span.start + total, fade_start = span.start + span.frames;
    static int16_t block[2 * XM_BLOCK_FRAMES];
    while (ok && xm_offline_frames() < last && interrupted_by == 0) {
        const uint64_t at = xm_offline_frames();
        const int16_t* rendered = xm_offline_render_block();
        // The part of the block inside the output.
        const uint64_t from = std::max(at, first), to = std::min(at + XM_BLOCK_FRAMES, last);
        if (from >= to) continue;
        const int16_t* frames = rendered + 2 * (from - at);
        const size_t count = static_cast<size_t>(to - from);
        const bool widen = plan.pan && plan.separation > 100;
        if (to > fade_start || widen) {
            std::memcpy(block, frames, count * 4);
            if (widen) widen_frames(block, count, plan.separation);
            if (to > fade_start) fade_frames(block, count, from, fade_start, plan.fade_frames);
            frames = block;
        }
        // WAV samples are little-endian, as the engine's are on this machine.
        ok = std::fwrite(frames, 4, count, output.file) == count;
        show_progress(progress, to - first);
    }
    const int write_error = errno;
    close_pass();
    if (!ok)
        message("cannot write %s: %s", to_stdout ? "the WAV to standard output" : out,
                std::strerror(write_error));
    if (interrupted_by != 0) ok = false;
    ok = finish_output(out, output, ok);
    if (interrupted_by != 0) {
        if (progress.shown) std::fputc('\n', stderr);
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

uint32_t read16(const std::vector<unsigned char>& b, size_t at) {
    return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0;
}
uint32_t read32(const std::vector<unsigned char>& b, size_t at) {
    return at + 4 <= b.size() ? read16(b, at) | (read16(b, at + 2) << 16) : 0;
}

// A name field as text: printable bytes kept, others shown as '.', trailing
// spaces and NULs dropped.
std::string name_text(const unsigned char* bytes, size_t width) {
    std::string text;
    for (size_t i = 0; i < width; ++i) {
        const unsigned char c = bytes[i];
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == 0 ? ' ' : '.';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string name_text(const std::vector<unsigned char>& b, size_t at, size_t width) {
    if (at >= b.size()) return "";
    return name_text(b.data() + at, std::min(width, b.size() - at));
}

// A JSON string of printable ASCII text.
std::string json_text(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

struct InstrumentNames {
    std::string name;
    std::vector<std::string> samples;
};

// The instrument and sample names, read from the module's bytes along the
// same path the loader takes; a module cut short has fewer of them.
std::vector<InstrumentNames> read_names(const std::vector<unsigned char>& b) {
    std::vector<InstrumentNames> names;
    size_t at = 60 + static_cast<size_t>(read32(b, 60));
    const uint32_t patterns = read16(b, 70);
    const uint32_t instruments = read16(b, 72) & 0xFF;
    for (uint32_t p = 0; p < patterns && at < b.size(); ++p)
        at += std::max<uint32_t>(read32(b, at), 9) + read16(b, at + 7);
    for (uint32_t i = 0; i < instruments && at + 29 <= b.size(); ++i) {
        const uint32_t size = read32(b, at);
        const uint32_t samples = read16(b, at + 27);
        names.push_back({name_text(b, at + 4, 22), {}});
        if (samples > 16) break;
        const size_t headers = at + size;
        uint64_t data = 0;
        for (uint32_t k = 0; k < samples && headers + 40 * (k + 1) <= b.size(); ++k) {
            const size_t h = headers + 40 * k;
            names.back().samples.push_back(name_text(b, h + 18, 22));
            const uint32_t length = read32(b, h);
            data += b[h + 17] == 0xAD ? 16 + (uint64_t{length} + 1) / 2 : length;
        }
        at = headers + 40 * samples + data;
    }
    return names;
}

const char* loop_name(uint8_t loop_type) {
    return loop_type == 1 ? "forward" : loop_type == 2 ? "ping-pong" : "none";
}

// An envelope's points and flags as text ("off" when off), or as JSON (null).
std::string envelope_text(const EnvelopePoint* points, int count, int sustain, int loop_start, int loop_end,
                          int type, bool json) {
    if (!(type & XM_ENVELOPE_ON)) return json ? "null" : "off";
    std::string text = json ? "{\"points\":[" : "";
    for (int k = 0; k < count; ++k)
        append(text, json ? "%s[%u,%u]" : "%s(%u, %u)",
               k == 0 ? ""
               : json ? ","
                      : " ",
               points[k].tick, points[k].value);
    if (json) {
        text += "],\"sustain\":";
        if (type & XM_ENVELOPE_SUSTAIN)
            append(text, "%d", sustain);
        else
            text += "null";
        text += ",\"loop\":";
        if (type & XM_ENVELOPE_LOOP)
            append(text, "[%d,%d]", loop_start, loop_end);
        else
            text += "null";
        return text + "}";
    }
    if (type & XM_ENVELOPE_SUSTAIN) append(text, ", sustain at point %d", sustain);
    if (type & XM_ENVELOPE_LOOP) append(text, ", loop from point %d to %d", loop_start, loop_end);
    return text;
}

std::string sample_text(const Sample& s, bool json) {
    std::string text;
    const uint32_t loop_length = s.loop_type == 0 ? 0 : s.loop_length;
    const uint32_t loop_start = s.loop_type == 0 ? 0 : s.loop_start;
    append(text,
           json ? "{\"length\":%u,\"loop_start\":%u,\"loop_length\":%u,\"loop_type\":\"%s\",\"volume\":%u,"
                  "\"finetune\":%d,\"relative_note\":%d,\"panning\":%u,\"bits\":%d}"
                : "%u values, loop %u + %u %s, volume %u, finetune %d, relative note %d, panning %u, %d-bit",
           s.length, loop_start, loop_length, loop_name(s.loop_type), s.volume, s.finetune, s.relative_note,
           s.panning, s.is_16bit ? 16 : 8);
    return text;
}

int info(const std::vector<unsigned char>& bytes, bool json) {
    xm_offline_open(bytes.data(), bytes.size());
    uint32_t samples = 0;
    for (uint32_t i = 0; i < xm_song.instrument_count; ++i) samples += xm_song.instruments[i].sample_count;
    const std::string title =
        name_text(reinterpret_cast<const unsigned char*>(music_title), std::strlen(music_title));
    const std::string tracker = name_text(bytes, 38, 20);
    const uint32_t channels = xm_song.channel_count, patterns = xm_song.pattern_count;
    const uint32_t instruments = xm_song.instrument_count, length = xm_song.song_length;
    const uint32_t stored_length = read16(bytes, 64);
    const char* table = (xm_song.flags & 1) ? "linear" : "Amiga";
    const std::vector<InstrumentNames> names = read_names(bytes);
    // What the loaded song holds of each instrument that exists (one with
    // samples or a name; the empty slots of the count are left out).
    struct Described {
        size_t number;
        std::string name;
        std::vector<std::string> sample_names, samples_text, samples_json;
        std::string volume_envelope[2], panning_envelope[2];
    };
    std::vector<Described> described;
    for (uint32_t i = 0; i < instruments && i < names.size(); ++i) {
        const Instrument& ins = xm_song.instruments[i];
        if (ins.sample_count == 0 && names[i].name.empty()) continue;
        Described d{i + 1, names[i].name, names[i].samples, {}, {}, {}, {}};
        for (uint32_t k = 0; k < ins.sample_count && k < names[i].samples.size(); ++k) {
            const Sample& sample = ins.samples[k] != nullptr ? *ins.samples[k] : xm_empty_sample;
            d.samples_text.push_back(sample_text(sample, false));
            d.samples_json.push_back(sample_text(sample, true));
        }
        for (int form = 0; form < 2; ++form) {
            d.volume_envelope[form] =
                envelope_text(ins.volume_envelope, ins.volume_points, ins.volume_sustain,
                              ins.volume_loop_start, ins.volume_loop_end, ins.volume_type, form == 1);
            d.panning_envelope[form] =
                envelope_text(ins.panning_envelope, ins.panning_points, ins.panning_sustain,
                              ins.panning_loop_start, ins.panning_loop_end, ins.panning_type, form == 1);
        }
        described.push_back(d);
    }
    xm_offline_close();
    const uint64_t round = longest_round_seconds * default_rate;
    const uint64_t frames = xm_offline_song_frames(bytes.data(), bytes.size(), round);
    if (json) {
        std::printf(
            "{\"title\":%s,\"tracker\":%s,\"channels\":%u,\"patterns\":%u,\"instrument_count\":%u,"
            "\"sample_count\":%u,\"song_length\":%u,\"stored_song_length\":%u,\"frequency_table\":\"%s\","
            "\"seconds_to_first_loop\":%.3f,\"loops_within_ten_minutes\":%s,\"instruments\":[",
            json_text(title).c_str(), json_text(tracker).c_str(), channels, patterns, instruments, samples,
            length, stored_length, table, static_cast<double>(frames * 1000 / default_rate) / 1000.0,
            frames < round ? "true" : "false");
        for (size_t i = 0; i < described.size(); ++i) {
            const Described& d = described[i];
            std::printf("%s{\"number\":%zu,\"name\":%s,\"samples\":[", i == 0 ? "" : ",", d.number,
                        json_text(d.name).c_str());
            for (size_t k = 0; k < d.sample_names.size(); ++k)
                std::printf("%s%s", k == 0 ? "" : ",", json_text(d.sample_names[k]).c_str());
            std::printf("],\"sample_details\":[");
            for (size_t k = 0; k < d.samples_json.size(); ++k)
                std::printf("%s%s", k == 0 ? "" : ",", d.samples_json[k].c_str());
            std::printf("],\"volume_envelope\":%s,\"panning_envelope\":%s}", d.volume_envelope[1].c_str(),
                        d.panning_envelope[1].c_str());
        }
        std::printf("]}\n");
        return finish_stdout("the description") ? 0 : 1;
    }
    std::printf("title: %s\n", title.c_str());
    std::printf("tracker: %s\n", tracker.c_str());
    std::printf("channels: %u\n", channels);
    std::printf("patterns: %u\n", patterns);
    std::printf("instruments: %u\n", instruments);
    std::printf("samples: %u\n", samples);
    if (stored_length == length)
        std::printf("song length: %u orders\n", length);
    else
        std::printf("song length: %u orders stored, %u played\n", stored_length, length);
    std::printf("frequency table: %s\n", table);
    std::printf("time to first loop: %s%s\n", time_text(frames, default_rate).c_str(),
                frames >= round ? " (no loop within ten minutes)" : "");
    for (const Described& d : described) {
        std::printf("instrument %zu:%s%s\n", d.number, d.name.empty() ? "" : " ", d.name.c_str());
        if (d.volume_envelope[0] != "off")
            std::printf("  volume envelope: %s\n", d.volume_envelope[0].c_str());
        if (d.panning_envelope[0] != "off")
            std::printf("  panning envelope: %s\n", d.panning_envelope[0].c_str());
        for (size_t k = 0; k < d.sample_names.size(); ++k) {
            std::printf("  sample %zu.%zu:%s%s\n", d.number, k + 1, d.sample_names[k].empty() ? "" : " ",
                        d.sample_names[k].c_str());
            if (k < d.samples_text.size()) std::printf("    %s\n", d.samples_text[k].c_str());
        }
    }
    return finish_stdout("the description") ? 0 : 1;
}

// ---- the command line ----

enum : unsigned { RENDER = 1, TRACE = 2, INFO = 4 };

struct OptionRule {
    const char* name;
    bool takes_value;
    unsigned commands;
};

const OptionRule option_rules[] = {
    {"--seconds", true, RENDER | TRACE},
    {"--loops", true, RENDER | TRACE},
    {"--end", true, RENDER | TRACE},
    {"--start", true, RENDER | TRACE},
    {"--fade", true, RENDER},
    {"--rate", true, RENDER},
    {"--stereo-separation", true, RENDER},
    {"--gain", true, RENDER},
    {"--mute", true, RENDER},
    {"--solo", true, RENDER},
    {"--force", false, RENDER},
    {"--ticks", false, TRACE},
    {"--json", false, TRACE | INFO},
};
constexpr size_t option_count = sizeof option_rules / sizeof option_rules[0];

std::string commands_text(unsigned commands) {
    std::string text;
    const char* names[] = {"render", "trace", "info"};
    int n = 0;
    for (int k = 0; k < 3; ++k)
        if (commands & (1u << k)) ++n;
    int seen = 0;
    for (int k = 0; k < 3; ++k) {
        if (!(commands & (1u << k))) continue;
        if (seen > 0) text += seen == n - 1 ? " and " : ", ";
        text += names[k];
        ++seen;
    }
    return text;
}

// The options given: a value (or "" for a flag), null when absent.
struct Given {
    const char* value[option_count] = {};
    const char* get(const char* name) const {
        for (size_t k = 0; k < option_count; ++k)
            if (std::strcmp(option_rules[k].name, name) == 0) return value[k];
        return nullptr;
    }
};

// Checks the values of render's and trace's options; exit code 2 with the
// rule, or 0.
int read_plan(const Given& given, bool is_render, Plan& plan) {
    const char* seconds = given.get("--seconds");
    const char* loops = given.get("--loops");
    const char* end = given.get("--end");
    if ((seconds != nullptr) + (loops != nullptr) + (end != nullptr) > 1)
        return usage_error("give one of --seconds, --loops and --end, which each say where the song ends");
    double number;
    long whole;
    if (const char* rate = given.get("--rate")) {
        if (!parse_whole(rate, whole) || whole < static_cast<long>(lowest_rate) ||
            whole > static_cast<long>(highest_rate))
            return usage_error("--rate needs a whole number of frames a second from %u to %u, not \"%s\"",
                               lowest_rate, highest_rate, rate);
        plan.rate = static_cast<uint32_t>(whole);
    }
    if (seconds != nullptr) {
        if (!parse_number(seconds, number) || !(number > 0) || number > longest_seconds)
            return usage_error(
                "--seconds needs a number of seconds above 0 and at most %llu (24 hours), not \"%s\"",
                static_cast<unsigned long long>(longest_seconds), seconds);
        plan.seconds_frames = std::max<uint64_t>(1, static_cast<uint64_t>(number * plan.rate + 0.5));
        if (is_render && plan.seconds_frames * 4 > largest_wav_bytes)
            return usage_error(
                "--seconds %s is past what a WAV file holds: at most %llu seconds (%s) at %u Hz", seconds,
                static_cast<unsigned long long>(largest_wav_bytes / 4 / plan.rate),
                clock_text(largest_wav_bytes / 4, plan.rate).c_str(), plan.rate);
    }
    if (loops != nullptr) {
        if (!parse_whole(loops, whole) || whole < 1 || whole > most_loops)
            return usage_error("--loops needs a whole number from 1 to %d, not \"%s\"", most_loops, loops);
        plan.loops = static_cast<int>(whole);
    }
    if (end != nullptr) {
        if (!parse_number(end, number) || !(number > 0) || number > longest_seconds)
            return usage_error(
                "--end needs the seconds from the song's beginning, above 0 and at most %llu, not \"%s\"",
                static_cast<unsigned long long>(longest_seconds), end);
        plan.end_frame = std::max<uint64_t>(1, static_cast<uint64_t>(number * plan.rate + 0.5));
    }
    if (const char* start = given.get("--start")) {
        const std::string text = start;
        const size_t colon = text.find(':');
        long order, row = 0;
        if (!parse_whole(text.substr(0, colon).c_str(), order) ||
            (colon != std::string::npos && !parse_whole(text.substr(colon + 1).c_str(), row)) ||
            order > 255 || row > 255)
            return usage_error(
                "--start needs ORDER or ORDER:ROW, whole numbers from 0 (as 3 or 3:16), not \"%s\"", start);
        plan.has_start = true;
        plan.start_order = static_cast<uint32_t>(order);
        plan.start_row = static_cast<uint32_t>(row);
    }
    if (const char* fade = given.get("--fade")) {
        if (!parse_number(fade, number) || number < 0 || number > longest_seconds)
            return usage_error("--fade needs a number of seconds from 0 to %llu, not \"%s\"",
                               static_cast<unsigned long long>(longest_seconds), fade);
        plan.fade_frames = static_cast<uint64_t>(number * plan.rate + 0.5);
    }
    if (const char* separation = given.get("--stereo-separation")) {
        if (!parse_whole(separation, whole) || whole > widest_separation)
            return usage_error(
                "--stereo-separation needs a whole percentage from 0 (mono) to %d, 100 as stored, "
                "not \"%s\"",
                widest_separation, separation);
        plan.pan = true;
        plan.separation = static_cast<int>(whole);
    }
    if (const char* gain = given.get("--gain")) {
        if (!parse_number(gain, number, true) || number < lowest_gain_db || number > highest_gain_db)
            return usage_error("--gain needs decibels from %g to +%g (0 as mixed), not \"%s\"",
                               lowest_gain_db, highest_gain_db, gain);
        plan.gain_db = number;
    }
    uint32_t mute = 0, solo = 0;
    std::string problem;
    if (const char* list = given.get("--mute"); list != nullptr && !parse_channels(list, mute, problem))
        return usage_error("--mute %s: %s", list, problem.c_str());
    if (const char* list = given.get("--solo"); list != nullptr && !parse_channels(list, solo, problem))
        return usage_error("--solo %s: %s", list, problem.c_str());
    // --solo 1-3 --mute 2 plays channels 1 and 3.
    plan.mute = mute;
    if (solo != 0) plan.mute |= ~solo;
    return 0;
}

// The checks that need the module (open in the offline renderer): its
// channels, orders and rows.
int check_against_song(const Given& given, const Plan& plan) {
    const uint32_t channels = xm_song.channel_count;
    const char* names[] = {"--mute", "--solo"};
    for (const char* name : names) {
        const char* list = given.get(name);
        uint32_t mask = 0;
        std::string problem;
        if (list != nullptr && parse_channels(list, mask, problem) &&
            highest_channel(mask) > static_cast<int>(channels)) {
            return usage_error("%s %s: the module has %u channel%s (1 to %u), no channel %d", name, list,
                               channels, channels == 1 ? "" : "s", channels, highest_channel(mask));
        }
    }
    if (plan.has_start) {
        const uint32_t length = xm_song.song_length;
        if (plan.start_order >= length) {
            return usage_error("--start %u: the song has %u order%s (0 to %u)", plan.start_order, length,
                               length == 1 ? "" : "s", length - 1);
        }
        const uint32_t pattern = xm_song.order_table[plan.start_order];
        const uint32_t rows = xm_song.patterns[pattern].rows;
        if (plan.start_row >= rows) {
            if (rows == 0)
                return usage_error("--start %u:%u: order %u plays pattern %u, which has no rows",
                                   plan.start_order, plan.start_row, plan.start_order, pattern);
            return usage_error("--start %u:%u: order %u plays pattern %u, which has %u row%s (0 to %u)",
                               plan.start_order, plan.start_row, plan.start_order, pattern, rows,
                               rows == 1 ? "" : "s", rows - 1);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> words;
    Given given;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_end || a == "-" || a.empty() || a[0] != '-') {
            words.push_back(argv[i]);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            std::fputs(help_text, stdout);
            return finish_stdout("the help") ? 0 : 1;
        }
        if (a == "-V" || a == "--version") {
            std::printf("quorvane-xm %s, the XM replayer of QUORVANE\n", QV_VERSION);
            return finish_stdout("the version") ? 0 : 1;
        }
        const size_t equals = a.find('=');
        const std::string option = a.substr(0, equals);
        size_t k = 0;
        while (k < option_count && option != option_rules[k].name) ++k;
        if (k == option_count) {
            if (access(argv[i], F_OK) == 0)
                return usage_error("unknown option %s (a file of that name goes after --)", argv[i]);
            return usage_error("unknown option %s", argv[i]);
        }
        if (option_rules[k].takes_value && given.value[k] != nullptr)
            return usage_error("%s is given twice (%s and %s): give it once", option.c_str(), given.value[k],
                               equals != std::string::npos ? argv[i] + equals + 1
                               : i + 1 < argc              ? argv[i + 1]
                                                           : "");
        if (!option_rules[k].takes_value) {
            if (equals != std::string::npos) return usage_error("%s takes no value", option.c_str());
            given.value[k] = "";
        } else if (equals != std::string::npos) {
            given.value[k] = argv[i] + equals + 1;
        } else if (i + 1 < argc) {
            given.value[k] = argv[++i];
        } else {
            return usage_error("%s needs a value", option.c_str());
        }
    }
    if (words.empty()) return usage_error("name a command: render, trace or info");
    const std::string command = words[0];
    unsigned which;
    size_t arguments;
    if (command == "render") {
        which = RENDER;
        arguments = 3;
    } else if (command == "trace") {
        which = TRACE;
        arguments = 2;
    } else if (command == "info") {
        which = INFO;
        arguments = 2;
    } else {
        return usage_error("unknown command \"%s\": the commands are render, trace and info",
                           command.c_str());
    }
    for (size_t k = 0; k < option_count; ++k)
        if (given.value[k] != nullptr && !(option_rules[k].commands & which))
            return usage_error("%s belongs to %s", option_rules[k].name,
                               commands_text(option_rules[k].commands).c_str());
    if (words.size() != arguments) {
        if (which == RENDER)
            return usage_error("render takes a module and a WAV file: quorvane-xm render IN.xm OUT.wav");
        return usage_error("%s takes one module: quorvane-xm %s IN.xm", command.c_str(), command.c_str());
    }
    const char* in = words[1];
    if (which == RENDER && !is_stdio(in) && !is_stdio(words[2]) && same_file(in, words[2])) {
        message("%s is the module itself; name another file to write the WAV to", words[2]);
        return 1;
    }
    Plan plan;
    if (which != INFO)
        if (const int code = read_plan(given, which == RENDER, plan); code != 0) return code;
    xm_output_rate = plan.rate;
    std::vector<unsigned char> bytes;
    if (!read_module(in, bytes) || !open_song(in, bytes)) return 1;
    const int code = which == INFO ? 0 : check_against_song(given, plan);
    xm_offline_close();
    if (code != 0) return code;
    const bool json = given.get("--json") != nullptr;
    if (which == INFO) return info(bytes, json);
    if (which == TRACE) {
        Trace options;
        options.ticks = given.get("--ticks") != nullptr;
        options.json = json;
        return trace(bytes, plan, options);
    }
    return render(bytes, words[2], plan, given.get("--force") != nullptr);
}
