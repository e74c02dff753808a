// behaviour_test.cpp -- single-behaviour modules against libopenmpt and libxmp
//
// Each case is a tiny module built for one behaviour of the replay (a note
// delay, an arpeggio, a pattern loop, ...). All three engines render it and
// every tick is measured in its second half, where the volume ramps of all
// three have settled: how loud it is (RMS of the mono sum, relative to a
// reference tick of full volume that each case names), its pitch (from the
// rises through zero), which side it sounds on or the row it plays. Both
// peers must agree with each other, so that the case shows the behaviour
// stored modules rely on, and our engine must agree with both (a case that
// names one peer as apart from the format's own tracker is held to the other
// alone). libopenmpt and libxmp serve only as black
// boxes through their public APIs. The modules carry the tracker name that
// FastTracker 2 writes, for libxmp copies that tracker's quirks only then.
//
// QV_BEHAVIOUR_PRINT=1 prints every case's ticks side by side.
#include <gtest/gtest.h>

#include <xmp.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "music/xm_offline.h"
#include "tests/xm/xm_builder.h"
#include "tests/xm_conformance/openmpt_reference.h"

namespace {

constexpr int frame_rate = 44100;
// A tick lasts 2.5 / BPM seconds: 44100 * 2.5 / 125 = 882 frames.
constexpr int tick_frames = 882;   // 125 BPM
constexpr int settled_from = 300;  // frames into a tick before it is measured
// Cell notes count from 1, with 0 for no note. C4 plays 8363 values a second, so the 32-value sine
// sounds at about 261 Hz there and 523 Hz at C5.
constexpr int C4 = 49, C5 = 61, key_off = 97;
constexpr double pi = 3.14159265358979323846;

// Says which number is taken from each tick; measure computes it and agree holds the tolerance
// that goes with it.
enum class Measure { level, pitch, row, balance, difference };
enum class Peers { both, libopenmpt, libxmp };

// The left side is not stored, as it follows from the two: left = 2 * mono - right. A tick that an
// engine did not deliver stays empty, with row -1, and its level measures as silence.
struct TickSound {
    std::vector<double> mono;   // (left + right) / 2 of the tick's frames
    std::vector<double> right;  // the right side alone
    int row = -1;
};

using Render = std::vector<TickSound>;

// ---- the three engines ----

Render render_ours(const std::vector<uint8_t>& bytes, int ticks) {
    Render render(ticks);
    // The observer is a plain function with a user pointer, so its state travels in this struct
    // instead of a capture.
    struct Rows {
        Render* render;
        int tick = 0;
    } rows{&render};
    // Registered before the module is opened, so that the tick count starts with the song's first
    // tick.
    xm_offline_observe_ticks(
        [](uint64_t, void* user) {
            Rows& r = *static_cast<Rows*>(user);
            // Rendering goes by whole blocks and may run into ticks past the last one asked for;
            // those are counted but not stored.
            if (r.tick < static_cast<int>(r.render->size())) (*r.render)[r.tick].row = xm_offline_row();
            r.tick += 1;
        },
        &rows);
    EXPECT_EQ(xm_offline_open(bytes.data(), bytes.size()), 1);
    std::vector<double> all, right;
    while (all.size() < static_cast<size_t>(ticks) * tick_frames) {
        const int16_t* block = xm_offline_render_block();
        // Without a block the loop must end, or it would wait forever for frames. The ticks not
        // reached stay empty.
        if (block == nullptr) break;
        for (int i = 0; i < XM_BLOCK_FRAMES; ++i) {
            all.push_back((block[2 * i] + block[2 * i + 1]) / 2.0);
            right.push_back(block[2 * i + 1]);
        }
    }
    xm_offline_close();
    // The observer points at a local of this function, so it is removed before returning.
    xm_offline_observe_ticks(nullptr, nullptr);
    // Cuts the stream into ticks of 882 frames from frame 0 on; a last piece shorter than a tick
    // is left out.
    for (int t = 0; t < ticks && static_cast<size_t>(t + 1) * tick_frames <= all.size(); ++t) {
        render[t].mono.assign(all.begin() + t * tick_frames, all.begin() + (t + 1) * tick_frames);
        render[t].right.assign(right.begin() + t * tick_frames, right.begin() + (t + 1) * tick_frames);
    }
    return render;
}

Render render_libopenmpt(const std::vector<uint8_t>& bytes, int ticks) {
    Render render(ticks);
    // Takes the library's messages, which would otherwise go to the standard log.
    std::ostringstream log;
    openmpt::module module(bytes.data(), bytes.size(), log);
    openmpt_reference_settings(module);
    std::vector<int16_t> buffer(2 * tick_frames);
    for (int t = 0; t < ticks; ++t) {
        // The row is read in the middle of the tick, where it surely is this tick's.
        const size_t half = module.read_interleaved_stereo(frame_rate, tick_frames / 2, buffer.data());
        render[t].row = module.get_current_row();
        // The second half goes behind the frames already read; the buffer is interleaved, hence
        // twice the frame count.
        const size_t rest = module.read_interleaved_stereo(frame_rate, tick_frames - tick_frames / 2,
                                                           buffer.data() + 2 * half);
        for (size_t i = 0; i < half + rest; ++i) {
            render[t].mono.push_back((buffer[2 * i] + buffer[2 * i + 1]) / 2.0);
            render[t].right.push_back(buffer[2 * i + 1]);
        }
    }
    return render;
}

Render render_libxmp(const std::vector<uint8_t>& bytes, int ticks) {
    Render render(ticks);
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) != 0) {
        ADD_FAILURE() << "libxmp does not load the module";
        xmp_free_context(context);
        return render;
    }
    // Format 0 asks for signed 16-bit stereo, which the cast of the buffer below relies on. The
    // player settings follow the start because libxmp takes them only while playing.
    xmp_start_player(context, frame_rate, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    // Full stereo separation, so that a sound panned hard to one side leaves the other silent and
    // the balance can be read.
    xmp_set_player(context, XMP_PLAYER_MIX, 100);
    // libxmp plays one tick per call.
    for (int t = 0; t < ticks; ++t) {
        if (xmp_play_frame(context) != 0) break;
        xmp_frame_info info;
        xmp_get_frame_info(context, &info);
        render[t].row = info.row;
        const int16_t* frames = static_cast<const int16_t*>(info.buffer);
        // The buffer size is in bytes, and a stereo frame of two 16-bit values takes four.
        for (int i = 0; i < info.buffer_size / 4; ++i) {
            render[t].mono.push_back((frames[2 * i] + frames[2 * i + 1]) / 2.0);
            render[t].right.push_back(frames[2 * i + 1]);
        }
    }
    // Undone in the reverse order of the set-up: player, module, context.
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return render;
}

// ---- measuring a tick ----

double settled_rms(const TickSound& tick) {
    // The first 300 frames are left out, so a volume ramp at the start of a tick does not count. A
    // tick no longer than that gives 0.
    double sum = 0;
    int n = 0;
    for (size_t i = settled_from; i < tick.mono.size(); ++i, ++n) sum += tick.mono[i] * tick.mono[i];
    return n == 0 ? 0.0 : std::sqrt(sum / n);
}

// Where the tick sounds between the sides: the right side's RMS over the sum
// of both sides' RMS, 0 left, 0.5 centre, 1 right (0.5 when silent).
double settled_balance(const TickSound& tick) {
    // Sums of squares suffice, as both sides have the same number of frames and the count cancels
    // in the ratio.
    double left = 0, right = 0;
    for (size_t i = settled_from; i < tick.mono.size() && i < tick.right.size(); ++i) {
        const double l = 2 * tick.mono[i] - tick.right[i];
        left += l * l;
        right += tick.right[i] * tick.right[i];
    }
    left = std::sqrt(left);
    right = std::sqrt(right);
    return left + right == 0 ? 0.5 : right / (left + right);
}

// How far the sides differ: the RMS of left minus right over the RMS of
// their mean (0 when silent), so that a mono sound reads exactly 0.
double settled_difference(const TickSound& tick) {
    // A sound on one side alone reads 2: with the right side silent, the difference is the left
    // value and the mean is half of it.
    double difference = 0, mono = 0;
    for (size_t i = settled_from; i < tick.mono.size() && i < tick.right.size(); ++i) {
        const double l = 2 * tick.mono[i] - tick.right[i];
        difference += (l - tick.right[i]) * (l - tick.right[i]);
        mono += tick.mono[i] * tick.mono[i];
    }
    return mono == 0 ? 0.0 : std::sqrt(difference / mono);
}

// Cycles per second from the first to the last rise through zero (with the
// crossing interpolated between frames); 0 when fewer than three rises.
double settled_pitch(const TickSound& tick) {
    // Counts whole cycles between two crossings, so the result does not depend on the phase at
    // which the window begins. The 582 measured frames hold three rises for tones from about 152
    // Hz up; lower ones may read 0.
    double first = -1, last = -1;
    int rises = 0;
    for (size_t i = settled_from + 1; i < tick.mono.size(); ++i) {
        const double a = tick.mono[i - 1], b = tick.mono[i];
        if (a < 0 && b >= 0) {
            // The straight line between both frames gives the crossing: from -1 to 3 it lies a
            // quarter of a frame after the first.
            const double at = (i - 1) + a / (a - b);
            if (first < 0) first = at;
            last = at;
            rises += 1;
        }
    }
    return rises < 3 ? 0.0 : (rises - 1) * frame_rate / (last - first);
}

std::vector<double> measure(const Render& render, Measure what, int reference_tick) {
    std::vector<double> values;
    // Each engine is measured against its own reference tick, so their different output gains
    // cancel. A silent reference makes the whole row 0 instead of dividing by zero.
    const double reference = reference_tick >= 0 ? settled_rms(render[reference_tick]) : 1.0;
    for (const TickSound& tick : render) {
        switch (what) {
        case Measure::level: values.push_back(reference > 0 ? settled_rms(tick) / reference : 0.0); break;
        case Measure::pitch: values.push_back(settled_pitch(tick)); break;
        case Measure::row: values.push_back(tick.row); break;
        case Measure::balance: values.push_back(settled_balance(tick)); break;
        case Measure::difference: values.push_back(settled_difference(tick)); break;
        }
    }
    return values;
}

bool agree(Measure what, double a, double b) {
    switch (what) {
    // A fixed part for near silence and a tenth of the louder level: 1.0 agrees with 0.86, and
    // silence agrees with at most about 0.055.
    case Measure::level: return std::fabs(a - b) <= 0.05 + 0.1 * std::max(a, b);
    // Within one percent, about a sixth of a semitone. A silent tick agrees with a silent one
    // alone.
    case Measure::pitch: return (a == 0 && b == 0) || (a > 0 && b > 0 && std::fabs(std::log(a / b)) < 0.01);
    case Measure::row: return a == b;
    // The peers' laws of panning and their ramps differ: the cases that
    // measure the balance ask only which side a tick sounds on.
    case Measure::balance: return std::fabs(a - b) <= 0.4;
    // Rounding may leave a sample value of difference here and there.
    case Measure::difference: return std::fabs(a - b) <= 0.002;
    }
    return false;
}

// ---- the cases ----

// One 8-bit sine of 32 values, looped, at volume 64.
XmInstrumentSpec tone() {
    // One full cycle, so the loop joins without a jump. The peak of 100 stays inside the 8-bit
    // range.
    std::vector<int16_t> values;
    for (int i = 0; i < 32; ++i)
        values.push_back(static_cast<int16_t>(std::lround(100 * std::sin(2 * pi * i / 32))));
    XmInstrumentSpec ins = xm_simple_instrument(values, 1, 0, 32);
    for (uint8_t& sample : ins.note_map) sample = 0;
    return ins;
}

// The tone with a volume envelope that falls from 64 to 0 over 64 ticks.
XmInstrumentSpec fading_tone() {
    XmInstrumentSpec ins = tone();
    // Losing one step a tick makes the level a clock: it tells how many ticks ago the envelope was
    // last started.
    ins.volume_envelope.points = {{0, 64}, {64, 0}};
    ins.volume_envelope.type = XM_ENVELOPE_ON;
    return ins;
}

// The tone, held at full volume by its envelope's sustain point, fading out
// by 2048 a tick (32 ticks) after the key is released.
XmInstrumentSpec released_tone() {
    XmInstrumentSpec ins = tone();
    // The sustain point is point 0 by default and both points are 64, so after a release the
    // envelope itself stays full and the fall comes from the fade-out alone.
    ins.volume_envelope.points = {{0, 64}, {10, 64}};
    ins.volume_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN;
    ins.fadeout = 1024;
    return ins;
}

// The sine without a loop: at C-4 it ends 738 frames into tick 12, and the
// short tail that libopenmpt lets it fade with is over before tick 13.
XmInstrumentSpec unlooped_tone() {
    // Each added value repeats the one 32 places back, which carries the sine on to 2147 values.
    // At 8363 values a second that is about 12.8 ticks.
    XmInstrumentSpec ins = tone();
    ins.samples[0].loop_type = 0;
    ins.samples[0].loop_length = 0;
    std::vector<int16_t>& values = ins.samples[0].values;
    while (values.size() < 2147) values.push_back(values[values.size() - 32]);
    return ins;
}

// The tone without an envelope, fading out by 2048 a tick (32 ticks) once
// the key is released.
XmInstrumentSpec fading_out_tone() {
    XmInstrumentSpec ins = tone();
    // Without a volume envelope a plain key-off silences the note at once; the cases below show
    // what lets it sound on and fade instead.
    ins.fadeout = 1024;
    return ins;
}

// A sine of 64 values, for pitches up to about 20 kHz.
XmInstrumentSpec high_tone() {
    // Twice the values per cycle halve the sounding pitch against the tone, which keeps the
    // highest notes well inside what 44100 Hz can carry.
    std::vector<int16_t> values;
    for (int i = 0; i < 64; ++i)
        values.push_back(static_cast<int16_t>(std::lround(100 * std::sin(2 * pi * i / 64))));
    XmInstrumentSpec ins = xm_simple_instrument(values, 1, 0, 64);
    for (uint8_t& sample : ins.note_map) sample = 0;
    return ins;
}

// A sample without a loop that falls by one each value, from 127 to 8: the
// level of a tick tells how far the voice has played, at any rate.
XmInstrumentSpec falling_level() {
    // Nearly constant within a tick, so the RMS is the sample value itself; once the 120 values
    // are played the voice is silent.
    std::vector<int16_t> values;
    for (int i = 0; i < 120; ++i) values.push_back(static_cast<int16_t>(127 - i));
    XmInstrumentSpec ins = xm_simple_instrument(values);
    for (uint8_t& sample : ins.note_map) sample = 0;
    return ins;
}

// A filled cell and its place in the pattern, both counted from 0.
struct Row {
    int row, channel;
    PatternCell cell;
};

XmModuleSpec song(int rows, std::vector<Row> cells, std::vector<XmInstrumentSpec> instruments,
                  int channels = 1, uint16_t flags = 1) {
    XmModuleSpec spec;
    // Tracker name and space-padded sample names go together as the mark of FastTracker 2. Cases
    // about other trackers change one or both after the call.
    spec.tracker = "FastTracker v2.00";
    spec.name_padding = ' ';
    spec.channels = channels;
    spec.flags = flags;
    XmPatternSpec pattern;
    pattern.rows = rows;
    pattern.cells.resize(static_cast<size_t>(rows) * channels);
    // Cells lie row by row, so row 2 of channel 1 in a two-channel song is cell 5. Places outside
    // the pattern are not checked, and a place named twice keeps the last cell.
    for (const Row& r : cells) pattern.cells[static_cast<size_t>(r.row) * channels + r.channel] = r.cell;
    // The single pattern is the whole song, as the order list is left at its one entry 0.
    spec.patterns.push_back(pattern);
    spec.instruments = std::move(instruments);
    return spec;
}

struct BehaviourCase {
    const char* name;
    std::function<XmModuleSpec()> module;
    int ticks;
    Measure what;
    int reference_tick;  // level: the tick that counts as 1 (full volume)
    // Where one peer plays otherwise than the format's own tracker: our
    // engine is held to the other alone (the case says why).
    Peers held_to = Peers::both;
};

PatternCell cell(int note, int instrument = 0, int volume = 0, int effect = 0, int parameter = 0) {
    return xm_cell(note, instrument, volume, effect, parameter);
}

// At the default speed of 6, row r starts on tick 6r, and a delay of 3 in row 2 falls on tick 15.
// Volume column bytes from 0x10 to 0x50 set volumes 0 to 64, so 0x30 is 32 and reads as level 0.5.
const BehaviourCase cases[] = {
    {"ED0 plays the note at once",
     [] {
         // Row 1 sets volume 0, so ticks 6 to 11 are silent and the note of row 2 must be heard
         // from tick 12 itself.
         return song(4,
                     {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0xC, 0)}, {2, 0, cell(C5, 1, 0, 0xE, 0xD0)}},
                     {tone()});
     },
     24, Measure::level, 3},
    {"EDy note without instrument keeps the volume",
     [] {
         // Volume 16 from tick 6 on reads 0.25. The note starting on tick 15 has no instrument
         // number to bring back the sample's 64, so the level stays there.
         return song(
             4,
             {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0xC, 0x10)}, {2, 0, cell(C5 + 2, 0, 0, 0xE, 0xD3)}},
             {tone()});
     },
     24, Measure::level, 3},
    {"EDy note without instrument restarts the envelope",
     [] {
         // By tick 15 the envelope has fallen to about 49 of 64, so a restart shows as a jump from
         // near 0.77 back to 1.
         return song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(C5 + 2, 0, 0, 0xE, 0xD3)}}, {fading_tone()});
     },
     24, Measure::level, 0},
    {"EDy note without instrument ends the release and its fade-out",
     [] {
         // The key-off on tick 6 has taken about 9 of 32 parts away by tick 15. Then the level
         // returns to 1 and holds, so neither release nor fade-out remains.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off)}, {2, 0, cell(C5 + 2, 0, 0, 0xE, 0xD3)}},
                     {released_tone()});
     },
     36, Measure::level, 3},
    {"EDy without a note keeps the volume",
     [] {
         // The delayed tick 15 comes without note or instrument number; the 0.25 set by row 1 must
         // last through it.
         return song(
             4, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0xC, 0x10)}, {2, 0, cell(0, 0, 0, 0xE, 0xD3)}},
             {tone()});
     },
     24, Measure::level, 3},
    {"delayed key-off releases on its tick",
     [] {
         // The tone has no envelope, so the release is heard as silence from tick 9, three ticks
         // into row 1.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0, 0xE, 0xD3)}}, {tone()});
     },
     24, Measure::level, 3},
    {"key-off with a volume in the same cell keeps sounding",
     [] {
         // The key-off alone would silence this tone. Its cell's volume of 32 gives 0.5 from tick
         // 6, and row 2 sets 64 again.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0x30)}, {2, 0, cell(0, 0, 0x50)}},
                     {tone()});
     },
     24, Measure::level, 3},
    {"arpeggio at speed 6 plays base, +y, +x",
     [] {
         // From 523 Hz, y = 12 gives about 1045 Hz and x = 4 about 659 Hz. The two differ clearly,
         // so playing them in the wrong order shows.
         return song(2, {{0, 0, cell(C5, 1, 0, 0, 0x4C)}, {1, 0, cell(0, 0, 0, 0, 0x4C)}}, {tone()});
     },
     12, Measure::pitch, -1},
    {"arpeggio at speed 5",
     [] {
         XmModuleSpec spec =
             song(2, {{0, 0, cell(C5, 1, 0, 0, 0x4C)}, {1, 0, cell(0, 0, 0, 0, 0x4C)}}, {tone()});
         // Five ticks are not a whole number of rounds of three, so this case shows at which end
         // of the row the round is anchored.
         spec.speed = 5;
         return spec;
     },
     10, Measure::pitch, -1},
    {"arpeggio at speed 31: +y until 16 ticks are left",
     [] {
         XmModuleSpec spec =
             song(2, {{0, 0, cell(C5, 1, 0, 0, 0x4C)}, {1, 0, cell(0, 0, 0, 0, 0x4C)}}, {tone()});
         // The 31 measured ticks are the first row alone; the second row is not reached.
         spec.speed = 31;
         return spec;
     },
     31, Measure::pitch, -1},
    {"arpeggio through the repeats of a pattern delay",
     [] {
         // The delay stands on channel 1, leaving channel 0's effect column to the arpeggio. Row 0
         // is played three times, 12 ticks at speed 4, and row 1 fills ticks 12 to 15.
         XmModuleSpec spec = song(2,
                                  {{0, 0, cell(C5, 1, 0, 0, 0x4C)},
                                   {0, 1, cell(0, 0, 0, 0xE, 0xE2)},
                                   {1, 0, cell(0, 0, 0, 0, 0x4C)}},
                                  {tone()}, 2);
         spec.speed = 4;
         return spec;
     },
     16, Measure::pitch, -1},
    {"tremor counts on later ticks only, across rows",
     [] {
         // A phase lasts one tick more than its digit: three on, two off. That fills the five
         // later ticks of a row exactly, so counting the first tick as well would shift the
         // pattern from row to row.
         return song(4,
                     {{0, 0, cell(C5, 1, 0, 0x1D, 0x21)},
                      {1, 0, cell(0, 0, 0, 0x1D, 0x21)},
                      {2, 0, cell(0, 1, 0, 0x1D, 0x21)},
                      {3, 0, cell(0, 0, 0, 0x1D, 0x21)}},
                     {tone()});
     },
     24, Measure::level, 1},
    {"EB0 repeats the last EBy, and EA0 with no EAy before does nothing",
     [] {
         // The volume goes 32, 24, 16, stays at 16 in row 3 and is set to 64 in row 4. The
         // reference is tick 27 because that last row is the loud one.
         return song(5,
                     {{0, 0, cell(C5, 1, 0x30)},
                      {1, 0, cell(0, 0, 0, 0xE, 0xB8)},
                      {2, 0, cell(0, 0, 0, 0xE, 0xB0)},
                      {3, 0, cell(0, 0, 0, 0xE, 0xA0)},
                      {4, 0, cell(0, 0, 0, 0xC, 0x40)}},
                     {tone()});
     },
     30, Measure::level, 27},
    {"E90 without a note restarts the sample",
     [] {
         // The first note ends in tick 12, so ticks 13 to 35 are silent. The restart on tick 36
         // lasts past the end of the measurement.
         return song(8, {{0, 0, cell(C4, 1)}, {6, 0, cell(0, 0, 0, 0xE, 0x90)}}, {unlooped_tone()});
     },
     48, Measure::level, 3},
    {"9xx beyond the sample's end with a note is silent",
     [] {
         // The offset is 0x10 * 256 = 4096 values, far past the 32 of the sample, loop or not, so
         // tick 12 on is silent.
         return song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(C5, 1, 0, 9, 0x10)}}, {tone()});
     },
     24, Measure::level, 3},
    {"E6y after a finished loop goes back to the same loop start",
     [] {
         // Nine rows are measured: 0, 1, 2, 3, 2, 3, 4, 5, 2. The last one shows that the loop of
         // row 5 still uses the start set in row 2.
         return song(8,
                     {{0, 0, cell(C5, 1)},
                      {2, 0, cell(0, 0, 0, 0xE, 0x60)},
                      {3, 0, cell(0, 0, 0, 0xE, 0x61)},
                      {5, 0, cell(0, 0, 0, 0xE, 0x61)}},
                     {tone()});
     },
     54, Measure::row, -1},
    {"a pattern header longer than nine bytes",
     [] {
         XmModuleSpec spec = song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(C5 + 7, 1)}}, {tone()});
         // Four zero bytes follow the usual header. A reader that skips a fixed nine would take
         // them for cells and lose the note a fifth higher on tick 12.
         spec.patterns[0].header_length = 13;
         return spec;
     },
     24, Measure::pitch, -1},
    {"E5y tunes the note of its own row",
     [] {
         // Row 2 holds a tuning without a note. Rows 3 and 4 then play the note untuned, first
         // without and then with an instrument number, to tell what is left of row 1's tuning.
         return song(6,
                     {{0, 0, cell(C5, 1)},
                      {1, 0, cell(C5, 1, 0, 0xE, 0x50)},
                      {2, 0, cell(0, 0, 0, 0xE, 0x5F)},
                      {3, 0, cell(C5, 0)},
                      {4, 0, cell(C5, 1)}},
                     {tone()});
     },
     36, Measure::pitch, -1},
    {"Gxx on a channel reaches the channels to its left on the same tick",
     [] {
         // Channel 0 comes before the channel with the command, yet its level must drop to 16 / 64
         // = 0.25 on tick 12 already.
         return song(4, {{0, 0, cell(C5, 1)}, {2, 1, cell(0, 0, 0, 0x10, 0x10)}}, {tone()}, 2);
     },
     24, Measure::level, 3},
    // The four differences found on real songs, with both peers agreeing:
    // tone portamento with memory and a new instrument, envelopes after a
    // sample change, fade-out after a retrigger, note delays with the volume column.
    {"EA0 repeats the last EAy, not the last EBy",
     [] {
         // The volumes run 32, 36, 28, then 28 + 4 = 32, and 64 for the reference.
         return song(5,
                     {{0, 0, cell(C5, 1, 0x30)},
                      {1, 0, cell(0, 0, 0, 0xE, 0xA4)},
                      {2, 0, cell(0, 0, 0, 0xE, 0xB8)},
                      {3, 0, cell(0, 0, 0, 0xE, 0xA0)},
                      {4, 0, cell(0, 0, 0, 0xC, 0x40)}},
                     {tone()});
     },
     30, Measure::level, 27},
    {"EB0 repeats the last EBy, not the last EAy",
     [] {
         // The mirror of the case above: 32, 28, 36, then 36 - 4 = 32, and 64 for the reference.
         return song(5,
                     {{0, 0, cell(C5, 1, 0x30)},
                      {1, 0, cell(0, 0, 0, 0xE, 0xB4)},
                      {2, 0, cell(0, 0, 0, 0xE, 0xA8)},
                      {3, 0, cell(0, 0, 0, 0xE, 0xB0)},
                      {4, 0, cell(0, 0, 0, 0xC, 0x40)}},
                     {tone()});
     },
     30, Measure::level, 27},
    {"a set volume on a later row brings a released note back",
     [] {
         // Silent from tick 6; the 0x40 of row 2 sets volume 48, which reads 0.75 from tick 12.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off)}, {2, 0, cell(0, 0, 0x40)}}, {tone()});
     },
     24, Measure::level, 3},
    {"K00 with a volume in the same cell keeps sounding",
     [] {
         // K00 releases like a key-off, but the volume of its cell gives 0.5, and row 2 raises it
         // to 0.75.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0x30, 0x14, 0)}, {2, 0, cell(0, 0, 0x40)}},
                     {tone()});
     },
     24, Measure::level, 3},
    {"tone portamento with memory and a new instrument keeps the volume",
     [] {
         // Instrument 2 would bring volume 16. Since the portamento keeps the playing sample, its
         // 64 stands and the level remains 1.
         XmInstrumentSpec quiet = tone();
         quiet.samples[0].volume = 16;
         return song(4,
                     {{0, 0, cell(C5, 1)}, {1, 0, cell(C5 + 7, 0, 0, 3, 0x10)}, {2, 0, cell(C5, 2, 0, 3, 0)}},
                     {tone(), quiet});
     },
     24, Measure::level, 3},
    {"tone portamento with memory and a new instrument slides",
     [] {
         // Speed 0x10 moves 64 units, one semitone, on each later tick. Row 1 climbs five of the
         // seven semitones, and row 2 slides the same five back to C5 with the remembered speed.
         XmInstrumentSpec quiet = tone();
         quiet.samples[0].volume = 16;
         return song(4,
                     {{0, 0, cell(C5, 1)}, {1, 0, cell(C5 + 7, 0, 0, 3, 0x10)}, {2, 0, cell(C5, 2, 0, 3, 0)}},
                     {tone(), quiet});
     },
     24, Measure::pitch, -1},
    {"tone portamento to an instrument with another relative note",
     [] {
         // Speed 8 moves half a semitone a tick. A target two semitones up is reached within row
         // 1; one taken with the other sample's relative note, 14 up, would still be moving
         // through row 2.
         XmInstrumentSpec other = tone();
         other.samples[0].relative_note = 12;
         return song(4,
                     {{0, 0, cell(C5, 1)}, {1, 0, cell(C5 + 2, 2, 0, 3, 0x08)}, {2, 0, cell(0, 0, 0, 3, 0)}},
                     {tone(), other});
     },
     24, Measure::pitch, -1},
    {"tone portamento with an instrument number brings a released note back",
     [] {
         // From tick 6 to 12 the fade-out takes about 6 of 32 parts. The instrument number in row
         // 2 then lifts the level back to 1.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off)}, {2, 0, cell(C5 + 5, 1, 0, 3, 0x04)}},
                     {released_tone()});
     },
     36, Measure::level, 3},
    {"tone portamento with another instrument restarts the playing one's envelope",
     [] {
         // The cell names instrument 2, which has no envelope, while the note belongs to
         // instrument 1. Its envelope jumps from 52 to 64 on tick 12 and falls again.
         return song(6, {{0, 0, cell(C5, 1)}, {2, 0, cell(C5 + 5, 2, 0, 3, 0x04)}}, {fading_tone(), tone()});
     },
     36, Measure::level, 0},
    {"E93 after a key-off keeps fading out",
     [] {
         // The fade-out begins on tick 6 and needs 32 ticks, so the level must keep falling to the
         // end of the 36. The looped sine hides the restart itself; a lift in level would show a
         // reset fade.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off)}, {3, 0, cell(0, 0, 0, 0xE, 0x93)}},
                     {released_tone()});
     },
     36, Measure::level, 3},
    {"R03 after a key-off keeps fading out",
     [] {
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off)}, {3, 0, cell(0, 0, 0, 0x1B, 0x03)}},
                     {released_tone()});
     },
     36, Measure::level, 3},
    {"a note of another sample without instrument keeps the envelope",
     [] {
         XmInstrumentSpec two = fading_tone();
         two.samples.push_back(two.samples[0]);
         for (int i = 48; i < 96; ++i) two.note_map[i] = 1;
         return song(4, {{0, 0, cell(C4, 1)}, {2, 0, cell(C5 + 12, 0)}}, {two});
     },
     24, Measure::level, 0},
    {"a note of another sample with instrument restarts the envelope",
     [] {
         XmInstrumentSpec two = fading_tone();
         two.samples.push_back(two.samples[0]);
         for (int i = 48; i < 96; ++i) two.note_map[i] = 1;
         // The instrument number in row 2 is what differs from the case above: it sends the
         // envelope back to 64 on tick 12 instead of letting it fall on from 52.
         return song(4, {{0, 0, cell(C4, 1)}, {2, 0, cell(C5 + 12, 1)}}, {two});
     },
     24, Measure::level, 0},
    {"EDy with a volume sets it when the note starts",
     [] {
         // Ticks 12 to 14 still play the old note at full level. From tick 15 the column's volume
         // 16 counts, not the sample's 64.
         return song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(C5, 1, 0x20, 0xE, 0xD3)}}, {tone()});
     },
     24, Measure::level, 3},
    {"EDy with a tone portamento in the volume column plays the note",
     [] {
         // 0xF8 alone would slide towards the note. With the delay the pitch must stay at C5 up to
         // tick 14 and jump a fifth on tick 15.
         return song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(C5 + 7, 0, 0xF8, 0xE, 0xD3)}}, {tone()});
     },
     24, Measure::pitch, -1},
    {"the old note's envelope runs on until EDy starts the new one",
     [] {
         // Row 1 starts on tick 6, but the envelope falls on from 58 to 55 through tick 9 and
         // starts anew on tick 10.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(C5, 1, 0, 0xE, 0xD4)}}, {fading_tone()});
     },
     24, Measure::level, 0},
    {"EDy without a note restarts the sample",
     [] {
         // The first run of the sample ends in tick 12; the silence after it lasts until tick 36 +
         // 3 = 39.
         return song(8, {{0, 0, cell(C4, 1)}, {6, 0, cell(0, 0, 0, 0xE, 0xD3)}}, {unlooped_tone()});
     },
     48, Measure::level, 3},
    // Key-off without a volume envelope, and Kxx.
    {"key-off with an instrument number sounds on and fades out",
     [] {
         // The instrument number brings the volume back in the same cell, so the release shows as
         // a fade from tick 6 instead of immediate silence.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 1)}}, {fading_out_tone()});
     },
     36, Measure::level, 3},
    {"K00 with an instrument number sounds on and fades out",
     [] {
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 1, 0, 0x14, 0)}}, {fading_out_tone()});
     },
     36, Measure::level, 3},
    {"Cxx in a key-off's cell sounds at that volume and fades out",
     [] {
         // Volume 32 replaces the silence: 0.5 on tick 6, falling from there with the fade-out.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0, 0xC, 0x20)}}, {fading_out_tone()});
     },
     36, Measure::level, 3},
    {"K03 releases on tick 3",
     [] {
         // The release comes three ticks into row 1, so the level holds at 1 through tick 8 and
         // fades from tick 9.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0x14, 3)}}, {released_tone()});
     },
     36, Measure::level, 3},
    {"K03 silences a note without a volume envelope on tick 3",
     [] {
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0x14, 3)}}, {fading_out_tone()});
     },
     36, Measure::level, 3},
    {"K00 in a cell with a note keeps the playing note and releases it",
     [] {
         // Pitch is measured because it tells the notes apart: C4 at about 261 Hz must stay, where
         // C5 would read 523 Hz.
         return song(4, {{0, 0, cell(C4, 1)}, {1, 0, cell(C5, 1, 0, 0x14, 0)}}, {tone()});
     },
     24, Measure::pitch, -1},
    {"K00 in a cell with a note releases the playing note's envelope",
     [] {
         // With an envelope in place the release fades the note from tick 6 over 32 ticks, so a
         // newly started C5 would show as a level back at 1.
         return song(6, {{0, 0, cell(C4, 1)}, {1, 0, cell(C5, 0, 0, 0x14, 0)}}, {released_tone()});
     },
     36, Measure::level, 3},
    {"K03 with an instrument number silences a note without a volume envelope on tick 3",
     [] {
         // Unlike K00, this release comes on tick 9, after the instrument number has been dealt
         // with at the row's start, so the volume is not brought back.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 1, 0, 0x14, 3)}}, {fading_out_tone()});
     },
     36, Measure::level, 3},
    {"K03 with an instrument number, then an instrument number",
     [] {
         // Extends the case above by a second instrument number on tick 18, nine ticks after the
         // release.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 1, 0, 0x14, 3)}, {3, 0, cell(0, 1)}},
                     {fading_out_tone()});
     },
     36, Measure::level, 3},
    // Delayed key-off.
    {"delayed key-off restarts the envelope and sets no release",
     [] {
         // Nothing should be heard of it: the level stays at 1 past tick 9, where a real release
         // would begin to fade.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0, 0xE, 0xD3)}}, {released_tone()});
     },
     36, Measure::level, 3},
    {"delayed key-off restarts a falling envelope",
     [] {
         // The envelope stands at about 49 on tick 15 and is sent back to 64, which the falling
         // tone makes visible.
         return song(6, {{0, 0, cell(C5, 1)}, {2, 0, cell(key_off, 0, 0, 0xE, 0xD3)}}, {fading_tone()});
     },
     36, Measure::level, 0},
    {"delayed key-off silences a note without envelope until a set volume, which does not fade",
     [] {
         // Silent from tick 9 to 17. The volume 32 set on tick 18 must hold at 0.5, though the
         // instrument has a fade-out.
         return song(6,
                     {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0, 0xE, 0xD3)}, {3, 0, cell(0, 0, 0x30)}},
                     {fading_out_tone()});
     },
     36, Measure::level, 3},
    {"delayed key-off sets its cell's volume on its tick",
     [] {
         // Full level through tick 8, then 16 / 64 = 0.25 from tick 9.
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0x20, 0xE, 0xD3)}}, {released_tone()});
     },
     36, Measure::level, 3},
    {"delayed key-off leaves its cell's set panning alone",
     [] {
         // 0xC0 is a set panning of 0, hard left. The balance must keep reading about 0.5, where
         // an obeyed panning would read 0.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off, 0, 0xC0, 0xE, 0xD3)}}, {released_tone()});
     },
     24, Measure::balance, -1},
    // Instrument number without a note.
    {"instrument number without a note keeps the playing sample's volume",
     [] {
         // Row 1 lowers the level to 0.25. Instrument 2's own volume would leave it there as well;
         // the playing sample's 64 takes it back to 1 on tick 12.
         XmInstrumentSpec quiet = tone();
         quiet.samples[0].volume = 16;
         return song(4,
                     {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0x20)}, {2, 0, cell(0, 2)}, {3, 0, cell(C5, 0)}},
                     {tone(), quiet});
     },
     24, Measure::level, 3},
    {"EDy with an instrument number and no note plays the new sample's relative note",
     [] {
         // On tick 14 the pitch rises by the new sample's seven semitones, from about 523 to 783
         // Hz, with no note in the cell.
         XmInstrumentSpec other = tone();
         other.samples[0].relative_note = 7;
         return song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(0, 2, 0, 0xE, 0xD2)}}, {tone(), other});
     },
     24, Measure::pitch, -1},
    // Note-delay timing.
    {"a delayed note's envelope runs from its tick",
     [] {
         // The old envelope is at 57 on tick 7; the new note stands at 64 on tick 8 and loses a
         // step on tick 9.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(C5, 1, 0, 0xE, 0xD2)}}, {fading_tone()});
     },
     24, Measure::level, 0},
    {"EDy in a row lengthened by EEx counts in the first pass only",
     [] {
         // The row's first pass has ticks 0 to 5, so a delay of 8 does not come due in it. The
         // measurement covers 30 ticks because the repeat adds six.
         return song(
             4,
             {{0, 0, cell(C5, 1)}, {1, 0, cell(C5 + 7, 1, 0, 0xE, 0xD8)}, {1, 1, cell(0, 0, 0, 0xE, 0xE1)}},
             {tone()}, 2);
     },
     30, Measure::pitch, -1},
    // Lxx and the panning envelope (hard left before tick 20, hard right after).
    {"Lxx moves the panning envelope when the volume envelope has its sustain flag",
     [] {
         // Jumping to envelope tick 24 puts the sound on the right from tick 6. Left to itself the
         // envelope would get there on tick 21.
         XmInstrumentSpec ins = released_tone();
         ins.panning_envelope.points = {{0, 0}, {20, 0}, {21, 64}, {60, 64}};
         ins.panning_envelope.type = XM_ENVELOPE_ON;
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0x15, 24)}}, {ins});
     },
     24, Measure::balance, -1},
    {"Lxx leaves the panning envelope without the sustain flag",
     [] {
         // Stops after 18 ticks, before the panning envelope turns right by itself, so any move to
         // the right could come only from Lxx.
         XmInstrumentSpec ins = fading_tone();
         ins.panning_envelope.points = {{0, 0}, {20, 0}, {21, 64}, {60, 64}};
         ins.panning_envelope.type = XM_ENVELOPE_ON;
         return song(3, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0x15, 24)}}, {ins});
     },
     18, Measure::balance, -1},
    {"L00 onto a sustain point at the envelope's first point holds there until the key-off",
     [] {
         // The tone holds at 64 until the key-off on tick 24, then falls by 3.2 a tick. The
         // instrument has no fade-out, so the envelope alone makes the change.
         XmInstrumentSpec ins = tone();
         ins.volume_envelope.points = {{0, 64}, {20, 0}};
         ins.volume_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN;
         ins.volume_envelope.sustain = 0;
         return song(6, {{0, 0, cell(C5, 1)}, {1, 0, cell(0, 0, 0, 0x15, 0)}, {4, 0, cell(key_off)}}, {ins});
     },
     36, Measure::level, 0},
    {"a panning envelope released after waiting at its sustain point",
     [] {
         // The envelope reaches its sustain point on tick 6 and is released on tick 12. The next
         // point lies one tick further on the right, so moving on would show at once.
         XmInstrumentSpec ins = released_tone();
         ins.panning_envelope.points = {{0, 0}, {6, 0}, {7, 64}, {60, 64}};
         ins.panning_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN;
         ins.panning_envelope.sustain = 1;
         return song(4, {{0, 0, cell(C5, 1)}, {2, 0, cell(key_off)}}, {ins});
     },
     24, Measure::balance, -1, Peers::libopenmpt},  // libxmp moves on after the key-off
    {"a panning envelope released before its sustain point moves on",
     [] {
         // The key-off on tick 6 comes before the sustain point on tick 12, so the envelope passes
         // it and the sound turns right a tick later.
         XmInstrumentSpec ins = released_tone();
         ins.panning_envelope.points = {{0, 0}, {12, 0}, {13, 64}, {60, 64}};
         ins.panning_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN;
         ins.panning_envelope.sustain = 1;
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(key_off)}}, {ins});
     },
     24, Measure::balance, -1},
    {"a centred panning sounds alike on both sides",
     [] {
         // The second note halves the volume, so the sides are compared at two levels and across a
         // change between them.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(C5, 1, 0x30)}}, {tone()});
     },
     24, Measure::difference, -1},
    {"a centred panning sounds alike on both sides, with a fading envelope",
     [] {
         // The envelope changes the volume on every tick, so a rounding that favours one side
         // would show somewhere along the way.
         return song(4, {{0, 0, cell(C5, 1)}}, {fading_tone()});
     },
     24, Measure::difference, -1},
    // A change between two sounding levels that no set asked for moves over
    // the whole tick (libopenmpt, and the format's tracker as recorded);
    // libxmp steps within its ramp.
    {"a volume envelope moves its level over the whole tick",
     [] {
         XmInstrumentSpec ins = tone();
         // Rises by 6 a tick up to tick 8; the reference tick 12 lies after that, where the level
         // rests at 64.
         ins.volume_envelope.points = {{0, 16}, {8, 64}};
         ins.volume_envelope.type = XM_ENVELOPE_ON;
         return song(4, {{0, 0, cell(C5, 1)}}, {ins});
     },
     24, Measure::level, 12, Peers::libopenmpt},
    {"a volume envelope's loop jump between sounding levels moves over the whole tick",
     [] {
         XmInstrumentSpec ins = tone();
         // Rises by 16 a tick and goes back to the start on reaching the end point: 16, 32, 48,
         // 16. The fall from 48 to 16 is the jump in question.
         ins.volume_envelope.points = {{0, 16}, {3, 64}};
         ins.volume_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_LOOP;
         ins.volume_envelope.loop_start = 0;
         ins.volume_envelope.loop_end = 1;
         return song(4, {{0, 0, cell(C5, 1)}}, {ins});
     },
     24, Measure::level, 3, Peers::libopenmpt},
    {"a volume slide moves over the whole tick, a set volume at once",
     [] {
         // Row 0 slides from 64 to 24 in five steps of 8. Row 1 sets 16 at once, and row 2 goes
         // 12, 8, 4, 0. Tick 0 is the reference, being the one tick that begins and ends at 64.
         return song(
             4,
             {{0, 0, cell(C5, 1, 0, 0xA, 0x08)}, {1, 0, cell(0, 0, 0x20)}, {2, 0, cell(0, 0, 0, 0xA, 0x04)}},
             {tone()});
     },
     24, Measure::level, 0, Peers::libopenmpt},
    // Tone portamento.
    {"tone portamento without a note aims at the last portamento's note",
     [] {
         // Row 1 slides five of seven semitones and row 2 leaves the pitch there. Row 3 plays two
         // semitones above C5, from which row 4 climbs five more to the old target.
         return song(6,
                     {{0, 0, cell(C5, 1)},
                      {1, 0, cell(C5 + 7, 0, 0, 3, 0x10)},
                      {3, 0, cell(C5 + 2, 1)},
                      {4, 0, cell(0, 0, 0, 3, 0)}},
                     {tone()});
     },
     36, Measure::pitch, -1},
    {"tone portamento before any portamento note stays",
     [] {
         // The note in row 1 is a plain one and sets no target, so row 2 has nothing to slide to.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(C5 + 7, 1)}, {2, 0, cell(0, 0, 0, 3, 0x10)}},
                     {tone()});
     },
     24, Measure::pitch, -1},
    {"tone portamento in both columns slides twice at the volume column's speed",
     [] {
         // F1 stands for speed 0x10, a semitone a tick, and is applied twice: ten of the twelve
         // semitones are done by tick 11. The effect's own 0x40 would arrive after three ticks.
         return song(4, {{0, 0, cell(C5, 1)}, {1, 0, cell(C5 + 12, 0, 0xF1, 3, 0x40)}}, {tone()});
     },
     24, Measure::pitch, -1},
    {"9xx on a tone portamento row does nothing, to the offset memory neither",
     [] {
         // Had the 4 been remembered, the note of tick 18 would start 1024 values in and end after
         // about 6.7 ticks. It must last the full 12.8.
         return song(8,
                     {{0, 0, cell(C4, 1)}, {1, 0, cell(C4, 0, 0xF8, 9, 0x04)}, {3, 0, cell(C4, 1, 0, 9, 0)}},
                     {unlooped_tone()});
     },
     48, Measure::level, 3},
    {"9xx without a note leaves the next note without 9xx alone",
     [] {
         // The note of tick 18 carries no offset command, so it plays from the first value and
         // sounds into tick 30.
         return song(8, {{0, 0, cell(C4, 1)}, {1, 0, cell(0, 0, 0, 9, 0x04)}, {3, 0, cell(C4, 1)}},
                     {unlooped_tone()});
     },
     48, Measure::level, 3},
    {"9xx without a note sets the offset memory",
     [] {
         // Here 900 does take up the remembered 4: the note starts at value 1024 and its 1123
         // remaining values end in tick 24.
         return song(8, {{0, 0, cell(C4, 1)}, {1, 0, cell(0, 0, 0, 9, 0x04)}, {3, 0, cell(C4, 1, 0, 9, 0)}},
                     {unlooped_tone()});
     },
     48, Measure::level, 3},
    {"a later portamento keeps E5y's tuning",
     [] {
         // Speed 0xFF reaches the new note on the first later tick, so ticks 13 to 23 show the
         // tuned target. The note with an instrument number in row 4 goes back to the sample's own
         // tuning.
         return song(6,
                     {{0, 0, cell(C5, 1, 0, 0xE, 0x50)},
                      {2, 0, cell(C5 + 2, 0, 0, 3, 0xFF)},
                      {4, 0, cell(C5 + 2, 1)}},
                     {tone()});
     },
     36, Measure::pitch, -1},
    {"glissando: a tone portamento in semitone steps",
     [] {
         // Speed 2 moves 8 units a tick, so a semitone of 64 takes eight ticks. The fifteen later
         // ticks of rows 1 to 3 cover 120 of 128 units, enough to show where the pitch steps.
         return song(4,
                     {{0, 0, cell(C5, 1, 0, 0xE, 0x31)},
                      {1, 0, cell(C5 + 2, 0, 0, 3, 0x02)},
                      {2, 0, cell(0, 0, 0, 3, 0)},
                      {3, 0, cell(0, 0, 0, 3, 0)}},
                     {tone()});
     },
     24, Measure::pitch, -1, Peers::libopenmpt},  // libxmp steps a tick sooner,
    {"glissando on the Amiga table",
     [] {
         // Flags 0 choose the Amiga table, where the way from C5 is about 93 units and takes
         // twelve ticks at 8 units each.
         return song(4,
                     {{0, 0, cell(C5, 1, 0, 0xE, 0x31)},
                      {1, 0, cell(C5 + 2, 0, 0, 3, 0x02)},
                      {2, 0, cell(0, 0, 0, 3, 0)},
                      {3, 0, cell(0, 0, 0, 3, 0)}},
                     {tone()}, 1, 0);
     },
     24, Measure::pitch, -1},
    {"auto-vibrato on the linear table",
     [] {
         // Rate 16 passes 256 positions in 16 ticks, so the 24 ticks show one and a half cycles.
         // With no sweep the depth is full from the start.
         XmInstrumentSpec ins = tone();
         ins.vibrato_type = 0;
         ins.vibrato_depth = 15;
         ins.vibrato_rate = 16;
         return song(4, {{0, 0, cell(C5, 1)}}, {ins});
     },
     24, Measure::pitch, -1, Peers::libopenmpt},  // libxmp's curve starts a tick later and falls first
    {"auto-vibrato on the Amiga table",
     [] {
         XmInstrumentSpec ins = tone();
         ins.vibrato_type = 0;
         ins.vibrato_depth = 15;
         ins.vibrato_rate = 16;
         return song(4, {{0, 0, cell(C5, 1)}}, {ins}, 1, 0);
     },
     24, Measure::pitch, -1, Peers::libopenmpt},  // libxmp's curve starts a tick later and falls first
    {"auto-vibrato with a sweep",
     [] {
         XmInstrumentSpec ins = tone();
         ins.vibrato_type = 0;
         ins.vibrato_depth = 15;
         ins.vibrato_rate = 16;
         // The depth grows over the first 12 ticks; the other settings are those of the unswept
         // case.
         ins.vibrato_sweep = 12;
         return song(4, {{0, 0, cell(C5, 1)}}, {ins});
     },
     24, Measure::pitch, -1, Peers::libopenmpt},
    {"square auto-vibrato",
     [] {
         XmInstrumentSpec ins = tone();
         // The square curve leaves the pitch on one side for half a cycle, eight ticks at this
         // rate.
         ins.vibrato_type = 1;
         ins.vibrato_depth = 15;
         ins.vibrato_rate = 16;
         return song(4, {{0, 0, cell(C5, 1)}}, {ins});
     },
     24, Measure::pitch, -1, Peers::libopenmpt},
    {"auto-vibrato during a slide",
     [] {
         XmInstrumentSpec ins = tone();
         ins.vibrato_type = 0;
         ins.vibrato_depth = 15;
         ins.vibrato_rate = 16;
         // The slide adds 16 units on each later tick and goes on through rows 1 and 2 from its
         // memory, so the vibrato must ride on a moving pitch.
         return song(
             4, {{0, 0, cell(C5, 1, 0, 1, 0x04)}, {1, 0, cell(0, 0, 0, 1, 0)}, {2, 0, cell(0, 0, 0, 1, 0)}},
             {ins});
     },
     24, Measure::pitch, -1, Peers::libopenmpt},  // libxmp's curve starts a tick later and falls first
    {"an arpeggio after a slide steps from the slid pitch",
     [] {
         // Five ticks of 0x11 * 4 = 68 units make 340, or 5.31 semitones: less than half a
         // semitone above a note.
         return song(3, {{0, 0, cell(C5, 1, 0, 1, 0x11)}, {1, 0, cell(0, 0, 0, 0, 0x47)}}, {tone()});
     },
     18, Measure::pitch, -1},
    {"an arpeggio after a slide steps from the slid pitch on the Amiga table",
     [] {
         // On this table the slide goes from period 856 to 856 - 340 = 516.
         return song(3, {{0, 0, cell(C5, 1, 0, 1, 0x11)}, {1, 0, cell(0, 0, 0, 0, 0x47)}}, {tone()}, 1, 0);
     },
     18, Measure::pitch, -1, Peers::libopenmpt},  // libxmp steps from elsewhere
    {"an arpeggio after a slide past the middle of a semitone steps from the note above",
     [] {
         // Five ticks of 72 units make 360, or 5.63 semitones, so the nearest note is now the one
         // above.
         return song(3, {{0, 0, cell(C5, 1, 0, 1, 0x12)}, {1, 0, cell(0, 0, 0, 0, 0x47)}}, {tone()});
     },
     18, Measure::pitch, -1, Peers::libopenmpt},  // libxmp steps from the note below
    {"a slide down to the bottom of the range",
     [] {
         // Note 1 has period 7680, and five ticks of 448 units take it to 9920. The voice slows
         // from about 523 to 69 values a second, which the falling sample shows over the nine rows
         // after it.
         return song(10, {{0, 0, cell(1, 1, 0, 2, 0x70)}}, {falling_level()});
     },
     60, Measure::level, 3},
    {"a slide down below the bottom of the range",
     [] {
         // The same start with 960 units a tick would end at period 12480.
         return song(10, {{0, 0, cell(1, 1, 0, 2, 0xF0)}}, {falling_level()});
     },
     60, Measure::level, 3, Peers::libopenmpt},  // libxmp's pitch wraps round
    // Tremor.
    {"tremor counts each phase down with the parameter it began with",
     [] {
         // The later ticks run: row 1 two on, three off; row 2 four on, one off. That last phase
         // began with y = 1, so it takes one tick of row 3, followed by one on and three off. Row
         // 4 is on throughout.
         return song(5,
                     {{0, 0, cell(C5, 1)},
                      {1, 0, cell(0, 0, 0, 0x1D, 0x12)},
                      {2, 0, cell(0, 0, 0, 0x1D, 0x31)},
                      {3, 0, cell(0, 0, 0, 0x1D, 0x02)},
                      {4, 0, cell(0, 0, 0, 0x1D, 0x40)}},
                     {tone()});
     },
     30, Measure::level, 3},
    {"tremor starts again at an instrument number",
     [] {
         // Three on and three off are one tick longer than a row's five later ticks, so the phases
         // drift. Running on, row 2 would begin with two silent ticks; started anew, it begins
         // with three sounding ones.
         return song(4,
                     {{0, 0, cell(C5, 1, 0, 0x1D, 0x22)},
                      {1, 0, cell(0, 0, 0, 0x1D, 0x22)},
                      {2, 0, cell(0, 1, 0, 0x1D, 0x22)}},
                     {tone()});
     },
     18, Measure::level, 3},
    {"a tremor ending silent keeps the note silent, through a note, Axy and Cxx",
     [] {
         // Two ticks on and three off end each tremor row in silence. The note, the slide and the
         // set volume of rows 3 to 5 must leave the level at 0 to the end.
         return song(7,
                     {{0, 0, cell(C5, 1)},
                      {1, 0, cell(0, 0, 0, 0x1D, 0x12)},
                      {2, 0, cell(0, 0, 0, 0x1D, 0x12)},
                      {3, 0, cell(C5, 0)},
                      {4, 0, cell(0, 0, 0, 0xA, 0x10)},
                      {5, 0, cell(0, 0, 0, 0xC, 0x30)}},
                     {tone()});
     },
     42, Measure::level, 3},
    {"a tremor ending silent keeps the note silent until an instrument number",
     [] {
         // A vibrato in row 3 does not bring the note back either; the instrument number on tick
         // 24 does.
         return song(6,
                     {{0, 0, cell(C5, 1)},
                      {1, 0, cell(0, 0, 0, 0x1D, 0x12)},
                      {2, 0, cell(0, 0, 0, 0x1D, 0x12)},
                      {3, 0, cell(0, 0, 0, 0x4, 0x11)},
                      {4, 0, cell(0, 1)}},
                     {tone()});
     },
     36, Measure::level, 3},
    // Samples.
    {"a loop with both loop bits set plays ping-pong",
     [] {
         // The loop covers values 1024 to 2048 and is first left at its end in tick 12. After
         // that, only a working loop keeps the tone up to tick 23.
         XmInstrumentSpec ins = unlooped_tone();
         ins.samples[0].loop_type = 3;
         ins.samples[0].loop_start = 1024;
         ins.samples[0].loop_length = 1024;
         return song(4, {{0, 0, cell(C4, 1)}}, {ins});
     },
     24, Measure::level, 3},
    {"finetunes within one sixteenth of a semitone play alike",
     [] {
         // The two channels would drift apart at 7/128 semitone, about 1.65 Hz, and sway in level
         // within the 0.96 seconds measured. Cut to sixteenths, 7 becomes 0 and the level stays
         // even.
         XmInstrumentSpec sharp = tone();
         sharp.samples[0].finetune = 7;
         return song(8, {{0, 0, cell(C5, 1)}, {0, 1, cell(C5, 2)}}, {tone(), sharp}, 2);
     },
     48, Measure::level, 3, Peers::libopenmpt},  // libxmp tunes in 1/128 semitone: the two beat
    // A module saved by a tracker that played the whole finetune byte keeps it.
    {"finetunes a sixteenth apart beat in a module saved by OpenMPT 1.20",
     [] {
         XmInstrumentSpec sharp = tone();
         sharp.samples[0].finetune = 7;
         XmModuleSpec spec = song(8, {{0, 0, cell(C5, 1)}, {0, 1, cell(C5, 2)}}, {tone(), sharp}, 2);
         // Tracker name and padding both change, since the spaces would still point to FastTracker
         // 2.
         spec.tracker = "OpenMPT 1.20.01.00";
         spec.name_padding = 0;
         return spec;
     },
     48, Measure::level, 3, Peers::libopenmpt},  // libxmp's 1/128 beats faster than the trackers' own
    {"finetunes a sixteenth apart beat in a module saved by ModPlug Tracker",
     [] {
         XmInstrumentSpec sharp = tone();
         sharp.samples[0].finetune = 7;
         XmModuleSpec spec = song(8, {{0, 0, cell(C5, 1)}, {0, 1, cell(C5, 2)}}, {tone(), sharp}, 2);
         spec.name_padding = 0;  // ModPlug Tracker's names behind FastTracker 2's tracker name
         return spec;
     },
     48, Measure::level, 3, Peers::libopenmpt},  // libxmp's 1/128 beats faster than the trackers' own
    {"finetunes within one sixteenth play alike in a module saved by OpenMPT 1.22.07.19",
     [] {
         XmInstrumentSpec sharp = tone();
         sharp.samples[0].finetune = 7;
         XmModuleSpec spec = song(8, {{0, 0, cell(C5, 1)}, {0, 1, cell(C5, 2)}}, {tone(), sharp}, 2);
         // A later release than in the case before: its modules are played with finetune in
         // sixteenths again, so the sum must not beat.
         spec.tracker = "OpenMPT 1.22.07.19";
         spec.name_padding = 0;
         return spec;
     },
     48, Measure::level, 3, Peers::libopenmpt},  // libxmp tunes in 1/128 semitone: the two beat
    // Song.
    {"an order naming the pattern after the stored ones plays 64 empty rows",
     [] {
         XmModuleSpec spec = song(4, {{0, 0, cell(C5, 1)}}, {tone()});
         // One pattern is stored, so order 1 names pattern 1 just behind it. After 24 ticks rows 0
         // to 5 must follow; coming round to the four-row pattern instead would show from tick 48
         // on.
         spec.orders = {0, 1};
         return spec;
     },
     60, Measure::row, -1, Peers::libxmp},  // libopenmpt skips the order: the song comes round to order 0
    // The top of the range.
    {"an arpeggio above B-7 plays C-8",
     [] {
         // Cell note 96 is B-7 and 97 is C-8. Row 0 asks for 99 and 108, row 1 for 97 and 102, and
         // all four play as 97.
         return song(2, {{0, 0, cell(96, 1, 0, 0, 0x3C)}, {1, 0, cell(90, 1, 0, 0, 0x7C)}}, {high_tone()});
     },
     12, Measure::pitch, -1},
    {"an arpeggio above B-7 plays C-8, with relative notes",
     [] {
         XmInstrumentSpec down = high_tone(), up = high_tone();
         down.samples[0].relative_note = -12;
         up.samples[0].relative_note = 5;
         // With the relative notes added, row 0 plays 84 and asks for 99 and 97, row 1 plays 95
         // and asks for 96 and 98, and row 2 plays 85 and asks for 92 and 97. Those of 96 and
         // below keep their own pitch.
         return song(3,
                     {{0, 0, cell(96, 1, 0, 0, 0xFD)},
                      {1, 0, cell(90, 2, 0, 0, 0x13)},
                      {2, 0, cell(80, 2, 0, 0, 0x7C)}},
                     {down, up});
     },
     18, Measure::pitch, -1},
    {"an arpeggio above B-7 plays C-8 on the Amiga table",
     [] {
         // Row 0 asks for 96 and 98, one on each side of the limit; row 1 for 97 and 102.
         return song(2, {{0, 0, cell(94, 1, 0, 0, 0x24)}, {1, 0, cell(90, 1, 0, 0, 0x7C)}}, {high_tone()}, 1,
                     0);
     },
     12, Measure::pitch, -1},
    {"a slide up passes period 56",
     // From period 1984 by 196 a tick to period 24.
     [] {
         // The ten later ticks of rows 0 and 1 take off 1960 units; from tick 12 the pitch must
         // hold where it arrived.
         return song(4, {{0, 0, cell(90, 1, 0, 1, 0x31)}, {1, 0, cell(0, 0, 0, 1, 0)}}, {high_tone()});
     },
     24, Measure::pitch, -1},
};

// Found by GoogleTest through the parameter's namespace; without it a failure would print the
// bytes of the struct.
void PrintTo(const BehaviourCase& c, std::ostream* out) { *out << c.name; }

// Decimals follow the tolerance of the measure: four for differences judged at 0.002, two for
// levels and balance, none for pitch and rows.
std::string show(const std::vector<double>& values, Measure what) {
    std::string out;
    char buffer[32];
    for (double v : values) {
        std::snprintf(buffer, sizeof buffer,
                      what == Measure::difference                          ? " %.4f"
                      : what == Measure::level || what == Measure::balance ? " %.2f"
                                                                           : " %.0f",
                      v);
        out += buffer;
    }
    return out;
}

class Behaviour : public testing::TestWithParam<BehaviourCase> {};

TEST_P(Behaviour, AgreesWithBothPeers) {
    const BehaviourCase& c = GetParam();
    // Built once, so the three engines play the very same bytes.
    const std::vector<uint8_t> bytes = build_xm(c.module());
    const std::vector<double> ours = measure(render_ours(bytes, c.ticks), c.what, c.reference_tick);
    const std::vector<double> openmpt = measure(render_libopenmpt(bytes, c.ticks), c.what, c.reference_tick);
    const std::vector<double> xmp = measure(render_libxmp(bytes, c.ticks), c.what, c.reference_tick);
    const std::string table = "\n  ours      " + show(ours, c.what) + "\n  libopenmpt" +
                              show(openmpt, c.what) + "\n  libxmp    " + show(xmp, c.what);
    if (const char* print = std::getenv("QV_BEHAVIOUR_PRINT"); print != nullptr && print[0] == '1')
        std::printf("%s:%s\n", c.name, table.c_str());
    // The ticks that disagree are gathered and checked at the end, so one failure names them all
    // beside the full table.
    std::string peers_apart, ours_apart;
    // Peers::both sets the two flags, and naming one peer clears the flag of the other.
    const bool to_openmpt = c.held_to != Peers::libxmp, to_xmp = c.held_to != Peers::libopenmpt;
    for (int t = 0; t < c.ticks; ++t) {
        // Where a case is held to one peer the two are known to differ, so their agreement is not
        // asked for.
        if (c.held_to == Peers::both && !agree(c.what, openmpt[t], xmp[t]))
            peers_apart += " " + std::to_string(t);
        if ((to_openmpt && !agree(c.what, ours[t], openmpt[t])) ||
            (to_xmp && !agree(c.what, ours[t], xmp[t])))
            ours_apart += " " + std::to_string(t);
    }
    EXPECT_EQ(peers_apart, "") << "the peers disagree on these ticks, so the case shows nothing" << table;
    EXPECT_EQ(ours_apart, "") << "our engine differs on these ticks" << table;
}

INSTANTIATE_TEST_SUITE_P(Cases, Behaviour, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<BehaviourCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and wants them unique, so two case names must differ in more than
                             // their punctuation.
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
