// module_test.cpp -- the music module as built: libopenmpt (a
// black-box reference player) loads it cleanly, it lasts long enough, never
// reaches full scale, and the file itself uses every feature the viewer's
// engine is meant to exercise.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/songgen/song.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error; the callers notice it through
// their own checks.
std::vector<std::uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A musician's own module is played as it is: the checks of what songgen
// writes apply only when the build made the module from a song source.
bool built_from_song_source() {
    const std::string source = QV_MUSIC_SOURCE;
    // The size test comes first because size() - 5 would wrap around for a shorter name. It also
    // asks for something before the ending: "a.song" passes, ".song" alone does not.
    return source.size() > 5 && source.compare(source.size() - 5, 5, ".song") == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. It has to
// be used directly in the test body, ahead of the checks it guards.
#define SKIP_UNLESS_SONG_SOURCE() \
    if (!built_from_song_source()) GTEST_SKIP() << "the module is a musician's own: " << QV_MUSIC_SOURCE

const std::vector<std::uint8_t>& module_bytes() {
    // Read once, on the first call, and shared by the tests after that.
    static const std::vector<std::uint8_t> bytes = read_file(QV_MUSIC_MODULE);
    return bytes;
}

// ---- a small reader of the file, independent of songgen's writer ----

struct XmSampleInfo {
    // What the feature test needs from a sample header. The loop type is 1 for forward and 2 for
    // ping-pong, and it counts as a loop only together with a length above zero.
    bool sixteen_bit = false;
    int loop_type = 0;
    std::uint32_t loop_length = 0;
};

struct XmInstrumentInfo {
    // The envelope types are bit sets: 1 means the envelope is on, 2 adds a sustain point and 4 a
    // loop.
    int volume_type = 0, panning_type = 0;
    int vibrato_depth = 0, vibrato_rate = 0;
    int fadeout = 0;
    std::vector<XmSampleInfo> samples;
};

// One note position of a pattern, unpacked. Fields that the file leaves out stay 0.
struct XmCell {
    int note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

struct XmFile {
    std::string title, tracker;
    int song_length = 0, channels = 0, patterns = 0, instruments = 0;
    std::vector<int> order;
    std::vector<std::vector<XmCell>> pattern_cells;
    std::vector<XmInstrumentInfo> instrument_info;
    bool complete = false;  // every declared part was present
};

// Reads little-endian numbers and remembers failure. Code may set "at" freely, even past the end;
// the next get() finds that out. Once ok is false nothing sets it back, so a caller can read
// several fields and check once. It holds a reference, so the bytes must outlive it.
struct Cursor {
    const std::vector<std::uint8_t>& d;
    std::size_t at = 0;
    bool ok = true;
    std::uint32_t get(int width) {
        // A read past the end returns 0 and does not move, so the loops of read_xm have to test ok
        // to stop.
        if (at + width > d.size()) {
            ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        // The first byte is the lowest: 50 01 00 00 in hex gives 0x150, which is 336.
        for (int i = 0; i < width; ++i) v |= std::uint32_t(d[at + i]) << (8 * i);
        at += width;
        return v;
    }
};

// Walks the file in its stored order: header, patterns, instruments with their samples. It follows
// the sizes that the file declares and not fixed ones, so a wrong size leads the walk astray and
// ends with complete still false.
XmFile read_xm(const std::vector<std::uint8_t>& d) {
    XmFile x;
    // The order table begins at byte 80 and has room for 256 entries, so 336 bytes are needed
    // before the fixed offsets below may be read without checks.
    if (d.size() < 336) return x;
    x.title.assign(d.begin() + 17, d.begin() + 37);
    // The name field is 20 bytes wide and padded; the text is cut at the first zero byte, or kept
    // at 20 if there is none.
    x.title.resize(x.title.find('\0') == std::string::npos ? 20 : x.title.find('\0'));
    x.tracker.assign(d.begin() + 38, d.begin() + 58);
    x.tracker.resize(x.tracker.find('\0') == std::string::npos ? 20 : x.tracker.find('\0'));
    Cursor c{d, 60};
    const std::uint32_t header_size = c.get(4);
    x.song_length = static_cast<int>(c.get(2));
    c.get(2);
    x.channels = static_cast<int>(c.get(2));
    x.patterns = static_cast<int>(c.get(2));
    x.instruments = static_cast<int>(c.get(2));
    c.at = 80;
    for (int i = 0; i < x.song_length && i < 256; ++i) x.order.push_back(d[80 + i]);
    // The declared header size is counted from byte 60, where the size field itself stands, so the
    // usual 276 leads to 336.
    c.at = 60 + header_size;
    for (int p = 0; p < x.patterns && c.ok; ++p) {
        const std::size_t start = c.at;
        const std::uint32_t length = c.get(4);
        c.get(1);
        const int rows = static_cast<int>(c.get(2));
        const std::uint32_t packed = c.get(2);
        // The pattern header's length also counts from its own start. Jumping by it, and not by
        // what was read, allows for a longer header.
        c.at = start + length;
        const std::size_t end = c.at + packed;
        std::vector<XmCell> cells;
        for (int i = 0; i < rows * x.channels && c.ok; ++i) {
            XmCell cell;
            // A cell is packed when its first byte has the top bit set; the low five bits then say
            // which fields follow. 0x83 is followed by a note and an instrument, and 0x80 alone is
            // an empty cell. Without the top bit the byte is the note itself, and the mask 0x1F
            // makes the other four fields follow.
            int b = static_cast<int>(c.get(1));
            int mask = b & 0x80 ? b : 0x1F;
            if (!(b & 0x80)) cell.note = b;
            if ((b & 0x80) && (mask & 1)) cell.note = static_cast<int>(c.get(1));
            if (mask & 2) cell.instrument = static_cast<int>(c.get(1));
            if (mask & 4) cell.volume = static_cast<int>(c.get(1));
            if (mask & 8) cell.effect = static_cast<int>(c.get(1));
            if (mask & 16) cell.parameter = static_cast<int>(c.get(1));
            cells.push_back(cell);
        }
        // The cells must use up exactly the packed size; one byte more or less means the data and
        // its header disagree.
        if (c.at != end) c.ok = false;
        x.pattern_cells.push_back(cells);
    }
    for (int i = 0; i < x.instruments && c.ok; ++i) {
        const std::size_t start = c.at;
        const std::uint32_t size = c.get(4);
        // Skips the size field (4 bytes), the name (22) and the type (1) to reach the sample
        // count.
        c.at = start + 27;
        const int sample_count = static_cast<int>(c.get(2));
        XmInstrumentInfo info;
        std::vector<std::uint32_t> lengths;
        if (sample_count > 0) {
            // The fields below are read straight from the bytes without the Cursor's check, and
            // the last of them is at start + 240.
            if (start + 241 > d.size()) {
                c.ok = false;
                break;
            }
            info.volume_type = d[start + 233];
            info.panning_type = d[start + 234];
            info.vibrato_depth = d[start + 237];
            info.vibrato_rate = d[start + 238];
            info.fadeout = d[start + 239] | d[start + 240] << 8;
        }
        c.at = start + size;
        // A sample header has 40 bytes, of which 15 are read one by one and 25 are skipped. An
        // instrument stores its headers together and the sample data after them, so the lengths
        // are collected here and skipped once the headers are done.
        for (int s = 0; s < sample_count && c.ok; ++s) {
            const std::uint32_t length = c.get(4);
            c.get(4);
            XmSampleInfo sample;
            sample.loop_length = c.get(4);
            c.get(2);
            const int type = static_cast<int>(c.get(1));
            c.at += 25;
            sample.sixteen_bit = (type & 0x10) != 0;
            sample.loop_type = type & 3;
            info.samples.push_back(sample);
            lengths.push_back(length);
        }
        for (std::uint32_t length : lengths) c.at += length;
        info.samples.resize(lengths.size());
        x.instrument_info.push_back(info);
    }
    // The walk must end exactly at the end of the file. This also catches sample data that is cut
    // short, since skipping over it does not clear ok.
    x.complete = c.ok && c.at == d.size();
    return x;
}

// ---- through libopenmpt ----

TEST(MusicModule, LoadsInTheReferencePlayerWithoutAnyWarning) {
    const auto& bytes = module_bytes();
    ASSERT_FALSE(bytes.empty()) << "no module at " << QV_MUSIC_MODULE;
    std::ostringstream log;
    // The constructor throws if libopenmpt cannot load the bytes, which fails the test. Milder
    // complaints go to the log, so the log must be empty. This test and the next one also run for
    // a musician's own module.
    openmpt::module mod(bytes, log);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(mod.get_metadata("type"), "xm");
    EXPECT_GE(mod.get_num_channels(), 8);
    // the length before the song loops back to its restart position
    EXPECT_GE(mod.get_duration_seconds(), 120.0);
}

TEST(MusicModule, RenderedPeakStaysBelowFullScale) {
    std::ostringstream log;
    openmpt::module mod(module_bytes(), log);
    mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);  // linear
    std::vector<float> frames(2 * 4096);
    double peak = 0, frames_rendered = 0;
    // libopenmpt plays the song once by default and then returns 0 frames, which ends the loop.
    // The last block may be short, so just 2 * got values are looked at; the rest of the buffer is
    // from the block before.
    for (;;) {
        const std::size_t got = mod.read_interleaved_stereo(44100, 4096, frames.data());
        if (got == 0) break;
        for (std::size_t i = 0; i < 2 * got; ++i) peak = std::max(peak, double(std::fabs(frames[i])));
        frames_rendered += double(got);
    }
    // The samples are floats and are not cut off at 1.0, so a mix that is too loud shows as a peak
    // of 1.0 or more.
    EXPECT_LT(peak, 1.0);
    // and it is not silent either: a real mix reaches well into the range
    EXPECT_GT(peak, 0.25);
    EXPECT_GE(frames_rendered / 44100.0, 120.0);
}

// The song has the shape of its form, not one level from start to
// end: it swells in, drops for the breakdown and fades out, each well under
// its loudest stretch.
TEST(MusicModule, LevelFollowsTheFormOfTheSong) {
    SKIP_UNLESS_SONG_SOURCE();
    openmpt::module mod(module_bytes());
    std::vector<float> frames(2 * 44100);
    std::vector<double> window_db;  // RMS of each second, in dB of full scale
    // Asks for one second at a time, left and right interleaved. The last window may be shorter
    // and is averaged over the values it has.
    while (const std::size_t got = mod.read_interleaved_stereo(44100, 44100, frames.data())) {
        double sum = 0;
        for (std::size_t i = 0; i < 2 * got; ++i) sum += double(frames[i]) * frames[i];
        // The mean square needs a factor of 10, not 20. The small addend keeps log10 away from
        // zero, so pure silence gives -120 dB.
        window_db.push_back(10 * std::log10(sum / double(2 * got) + 1e-12));
    }
    ASSERT_GE(window_db.size(), 120u);
    const double loudest = *std::max_element(window_db.begin(), window_db.end());
    // Takes the bounds as parts of the song: with 200 windows, 0.45 to 0.65 covers windows 90 to
    // 129. The 120 windows asked for above make sure that no range is empty, as min_element would
    // then return an iterator that must not be read.
    auto quietest_between = [&](double from, double to) {
        const auto n = window_db.size();
        return *std::min_element(window_db.begin() + std::ptrdiff_t(from * n),
                                 window_db.begin() + std::ptrdiff_t(to * n));
    };
    // One quiet second within the range is enough. A gap of 12 dB is about a quarter of the
    // loudest amplitude, 9 dB about a third.
    EXPECT_LT(quietest_between(0.0, 0.05), loudest - 12) << "the intro swells in";
    EXPECT_LT(quietest_between(0.45, 0.65), loudest - 9) << "the breakdown drops";
    EXPECT_LT(quietest_between(0.95, 1.0), loudest - 9) << "the outro fades";
}

// ---- the file itself ----

TEST(MusicModule, FileNamesThePieceAndOurTool) {
    SKIP_UNLESS_SONG_SOURCE();
    const XmFile x = read_xm(module_bytes());
    ASSERT_TRUE(x.complete) << "the module's parts do not add up to its size";
    EXPECT_EQ(x.title, "Lanterns of Quorvane");
    EXPECT_EQ(x.tracker, "songgen (QUORVANE)");
    EXPECT_GE(x.channels, 8);
}

TEST(MusicModule, InstrumentsUseEverySampleAndEnvelopeFeature) {
    SKIP_UNLESS_SONG_SOURCE();
    const XmFile x = read_xm(module_bytes());
    ASSERT_TRUE(x.complete);
    // The flags gather over the whole file, so the features may be spread over different
    // instruments.
    bool eight = false, sixteen = false, forward = false, pingpong = false;
    bool sustain = false, loop = false, panning = false, fadeout = false, vibrato = false;
    for (const XmInstrumentInfo& ins : x.instrument_info) {
        for (const XmSampleInfo& s : ins.samples) {
            (s.sixteen_bit ? sixteen : eight) = true;
            if (s.loop_length > 0 && s.loop_type == 1) forward = true;
            if (s.loop_length > 0 && s.loop_type == 2) pingpong = true;
        }
        // Sustain and loop count only when the envelope is on: 3 is the on bit with sustain, 5 the
        // on bit with loop. A sustain bit alone (2) would have no effect in a player.
        if ((ins.volume_type & 3) == 3) sustain = true;
        if ((ins.volume_type & 5) == 5) loop = true;
        if (ins.panning_type & 1) panning = true;
        if (ins.fadeout > 0) fadeout = true;
        if (ins.vibrato_depth > 0 && ins.vibrato_rate > 0) vibrato = true;
    }
    EXPECT_TRUE(eight) << "8-bit sample";
    EXPECT_TRUE(sixteen) << "16-bit sample";
    EXPECT_TRUE(forward) << "forward loop";
    EXPECT_TRUE(pingpong) << "ping-pong loop";
    EXPECT_TRUE(sustain) << "volume envelope with sustain";
    EXPECT_TRUE(loop) << "volume envelope with loop";
    EXPECT_TRUE(panning) << "panning envelope";
    EXPECT_TRUE(fadeout) << "fade-out";
    EXPECT_TRUE(vibrato) << "auto-vibrato";
}

TEST(MusicModule, PlayedPatternsUseEveryListedEffect) {
    SKIP_UNLESS_SONG_SOURCE();
    const XmFile x = read_xm(module_bytes());
    ASSERT_TRUE(x.complete);
    std::set<std::string> used;
    // Goes by the order table, so an effect in a pattern that is never listed there does not
    // count. A pattern listed twice does no harm, because the effects go into a set.
    for (int p : x.order) {
        ASSERT_LT(p, static_cast<int>(x.pattern_cells.size()));
        for (const XmCell& c : x.pattern_cells[static_cast<std::size_t>(p)]) {
            // Effect 0 with parameter 0 is an empty cell; with a parameter it is an arpeggio.
            if (c.effect == 0 && c.parameter != 0) used.insert("0");
            if (c.effect >= 1 && c.effect <= 15 && c.effect != 14)
                used.insert(std::string(1, "0123456789ABCDEF"[c.effect]));
            // Effect 14 is a family whose member is the high half of the parameter: 0x93 is
            // recorded as "E9".
            if (c.effect == 14) used.insert(std::string{'E', "0123456789ABCDEF"[c.parameter >> 4]});
            // This range of the volume column holds the slides down and up, both normal and fine.
            // Lower and higher values have other meanings.
            if (c.volume >= 0x60 && c.volume <= 0x9F) used.insert("volume slide");
        }
    }
    for (const char* effect : {"0", "1", "2", "3", "4", "A", "C", "D", "F", "E9", "EC", "ED", "volume slide"})
        EXPECT_TRUE(used.count(effect)) << "effect " << effect << " is not used";
}

// Builds the module from its source inside the test and compares it with the file on disk. Any
// change to the parser, the writer or the song therefore needs the module to be built again.
TEST(MusicModule, IsExactlyWhatTheSongSourceBuildsEveryTime) {
    SKIP_UNLESS_SONG_SOURCE();
    std::ifstream in(QV_MUSIC_SOURCE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Song song;
    SongError error;
    ASSERT_TRUE(song_parse(text.str(), song, error))
        << error.line << ":" << error.column << ": " << error.message;
    const std::vector<std::uint8_t> first = song_write_xm(song);
    // A second write of the same song must give the same bytes, so the writer may not depend on
    // time, chance or state left over from the first call.
    EXPECT_EQ(first, song_write_xm(song));
    EXPECT_EQ(first, module_bytes());
}

}  // namespace
