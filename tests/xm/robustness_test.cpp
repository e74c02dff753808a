// robustness_test.cpp -- any bytes either load or fail, and then render safely
//
// Run under the address and undefined-behaviour sanitizers: a read or write
// outside any array fails these tests there.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "music/xm_offline.h"
#include "tests/xm/xm_test_util.h"

namespace {

// A module shaped like a real one: four channels, notes and effects on every
// row, instruments with envelopes and auto-vibrato, 8-bit, 16-bit and packed
// samples with every kind of loop.
XmModuleSpec real_shaped() {
    XmModuleSpec spec;
    spec.name = "robust";
    spec.channels = 4;
    // Five orders share three patterns, and the restart position is 1, not 0, so that a return to
    // the restart position can be told from a return to the beginning.
    spec.orders = {0, 1, 2, 1, 0};
    spec.restart = 1;
    // The jump 0xB and the break 0xD are left out, so the orders follow one another unless a test
    // case puts one of these in.
    const uint8_t effects[] = {0x0, 0x1, 0x2, 0x3,  0x4,  0x5,  0x6,  0x7,  0x8,  0x9,  0xA,
                               0xC, 0xE, 0xF, 0x10, 0x11, 0x14, 0x15, 0x19, 0x1B, 0x1D, 0x21};
    const uint8_t extended[] = {0x13, 0x24, 0x41, 0x55, 0x62, 0x71, 0x9A, 0xA3, 0xB2, 0xC2, 0xD1, 0xE1};
    // Runs on through all three patterns. As 64 is not a multiple of 22, the number of effects,
    // each pattern pairs its cells with different effects.
    int k = 0;
    for (int p = 0; p < 3; ++p) {
        XmPatternSpec pattern;
        pattern.rows = 16;
        // Pattern 1 is stored unpacked and the other two packed, so both forms of cell data are
        // read.
        pattern.packed = p != 1;
        for (int i = 0; i < 16 * 4; ++i, ++k) {
            uint8_t effect = effects[k % sizeof effects];
            // For 0xF the parameter is 3 to 7, which sets a speed; values from 0x20 up would set
            // the tempo. Other parameters wrap to a byte: k = 7 gives 259, stored as 3.
            uint8_t parameter = effect == 0xE   ? extended[k % sizeof extended]
                                : effect == 0xF ? 3 + k % 5
                                                : static_cast<uint8_t>(k * 37);
            // Every third cell has a note from 1 to 96, and a multiple of 11 that is not also one
            // of 3 has the release note 97. The instrument number k % 4 equals the channel, so
            // channel 0 names none and channel 3 names the instrument without samples.
            pattern.cells.push_back(xm_cell(k % 3 == 0    ? 1 + k * 7 % 96
                                            : k % 11 == 0 ? 97
                                                          : 0,
                                            k % 4, (k * 29) & 0xFF, effect, parameter));
        }
        spec.patterns.push_back(pattern);
    }
    XmInstrumentSpec a = xm_simple_instrument({0, 40, 80, 120, 80, 40, 0, -40, -80, -120, -80, -40}, 1, 2, 8);
    a.volume_envelope.points = {{0, 64}, {4, 40}, {8, 50}, {12, 10}};
    a.volume_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN | XM_ENVELOPE_LOOP;
    // Sustain and loop bounds are indices into points, not frames: the sustain is at frame 8, and
    // the loop runs from frame 4 to frame 8.
    a.volume_envelope.sustain = 2;
    a.volume_envelope.loop_start = 1;
    a.volume_envelope.loop_end = 2;
    a.panning_envelope.points = {{0, 0}, {6, 64}};
    a.panning_envelope.type = XM_ENVELOPE_ON;
    a.fadeout = 3000;
    a.vibrato_type = 2;
    a.vibrato_depth = 8;
    a.vibrato_sweep = 4;
    a.vibrato_rate = 30;
    XmInstrumentSpec b;
    XmSampleSpec wide;
    wide.sixteen_bit = true;
    // The values run from -30000 to 28500 and take 80 bytes. The case of odd byte length declares
    // 79, which ends in the middle of the last value.
    for (int i = 0; i < 40; ++i) wide.values.push_back(static_cast<int16_t>(i * 1500 - 30000));
    wide.loop_type = 2;
    wide.loop_start = 5;
    wide.loop_length = 30;
    wide.relative_note = -12;
    b.samples.push_back(wide);
    XmSampleSpec packed;
    packed.packed = true;
    packed.values.assign(9, 0);
    packed.packed_bytes = {0x12, 0x34, 0x56, 0x78, 0x9A};
    for (int i = 0; i < 16; ++i) packed.table[i] = static_cast<int8_t>(i * 5 - 40);
    packed.loop_type = 3;
    packed.loop_start = 2;
    packed.loop_length = 4;
    b.samples.push_back(packed);
    for (int n = 0; n < 96; ++n) b.note_map[n] = static_cast<uint8_t>(n % 3);  // index 2 has no sample
    spec.instruments = {a, b, XmInstrumentSpec{}};
    return spec;
}

// Loads, and when it loads renders a few blocks; the sanitizers watch.
int load_and_render(const std::vector<uint8_t>& bytes, int blocks) {
    // A song that fails to load is not closed. The result is an int so that a caller can add up
    // how many loads succeeded.
    if (!xm_offline_open(bytes.data(), bytes.size())) return 0;
    for (int i = 0; i < blocks; ++i) xm_offline_render_block();
    xm_offline_close();
    return 1;
}

TEST(XmRobustness, TruncationAtEveryLength) {
    const std::vector<uint8_t> full = build_xm(real_shaped());
    // The whole module must load first; otherwise the cuts below could all fail for a reason that
    // has nothing to do with their length.
    ASSERT_TRUE(load_and_render(full, 60));
    int loaded = 0;
    for (size_t length = 0; length < full.size(); ++length) {
        // Each cut is copied into a vector of its own, so its end is the end of an allocation and
        // the address sanitizer sees a read beyond it. A pointer into full with a smaller size
        // would hide such a read. Length 0 is tried too, where data() may be null.
        std::vector<uint8_t> cut(full.begin(), full.begin() + length);
        loaded += load_and_render(cut, 3);
    }
    EXPECT_GT(loaded, 0);  // a module cut inside its sample data still plays
}

// Stores the low byte first: 1000, which is 0x03E8, becomes E8 03. The caller must keep at + 1
// inside the vector.
void set16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Renders until the song first runs past its last order, then a row more:
// the order it comes round to.
int order_after_the_end() {
    // The limit of 4000 blocks ends the loop for a song that never comes round; the order returned
    // is then just the one playing. A song must be open.
    for (int block = 0; block < 4000 && !xm_offline_looped(); ++block) xm_offline_render_block();
    return xm_offline_order();
}

TEST(XmRobustness, CountsThatLie) {
    // One way to make a module inconsistent. The spec function changes the description before the
    // file is built, and the bytes function changes the finished file, so that a header field no
    // longer agrees with what follows it. Either may be null.
    struct Case {
        const char* what;
        std::function<void(XmModuleSpec&)> spec;
        std::function<void(std::vector<uint8_t>&)> bytes;
        // What the loaded song must show (before it renders); none: only that it is safe.
        std::function<void()> check = nullptr;
    };
    const Case cases[] = {
        {"song length 1000", nullptr, [](std::vector<uint8_t>& b) { set16(b, 64, 1000); },
         [] { EXPECT_EQ(xm_song.song_length, 256); }},
        {"song length 0", nullptr,
         [](std::vector<uint8_t>& b) {
             set16(b, 64, 0);
             // The first order now names pattern 200, while the file stores only three.
             b[80] = 200;
         },
         [] {
             // The first order plays, an empty pattern of 64 rows for the unstored 200.
             EXPECT_EQ(xm_song.song_length, 1);
             // ASSERT, so that a table that is too short ends the check here, before entry 200 is
             // read.
             ASSERT_GE(xm_song.pattern_count, 201);
             EXPECT_EQ(xm_song.patterns[200].rows, 64);
             EXPECT_EQ(order_after_the_end(), 0);
         }},
        {"restart within the song", nullptr, nullptr, [] { EXPECT_EQ(order_after_the_end(), 1); }},
        {"restart beyond the song", nullptr, [](std::vector<uint8_t>& b) { set16(b, 66, 999); },
         [] { EXPECT_EQ(order_after_the_end(), 0); }},
        {"pattern count 65535", nullptr, [](std::vector<uint8_t>& b) { set16(b, 70, 65535); }},
        {"instrument count 255", nullptr, [](std::vector<uint8_t>& b) { set16(b, 72, 255); }},
        {"no channels", nullptr, [](std::vector<uint8_t>& b) { set16(b, 68, 0); }},
        {"255 channels", nullptr, [](std::vector<uint8_t>& b) { set16(b, 68, 255); }},
        {"header size beyond the file", nullptr, [](std::vector<uint8_t>& b) { b[63] = 0x7F; }},
        {"speed 0 and bpm 0", nullptr,
         [](std::vector<uint8_t>& b) {
             set16(b, 76, 0);
             set16(b, 78, 0);
         },
         [] {
             // A tempo of 0 falls back to 125 BPM. The ticks follow from 110250 / BPM, cut to a
             // whole number, here 882.
             EXPECT_EQ(xm_offline_bpm(), 125);
             EXPECT_EQ(xm_song.samples_per_tick, 882u);
         }},
        {"Amiga table", nullptr, [](std::vector<uint8_t>& b) { set16(b, 74, 0); }},
        {"no instruments", [](XmModuleSpec& s) { s.instruments.clear(); }, nullptr},
        {"patterns of 0 rows",
         [](XmModuleSpec& s) {
             s.patterns[1].rows = 0;
             s.patterns[1].cells.clear();
         },
         nullptr},
        {"a pattern with no data", [](XmModuleSpec& s) { s.patterns[0].no_data = true; }, nullptr},
        {"breaks into a shorter pattern",
         [](XmModuleSpec& s) {
             // Asks for row 99, which no pattern here has.
             s.patterns[0].cells[0] = xm_cell(0, 0, 0, 0xD, 0x99);
             s.patterns[2].rows = 3;
             // 3 rows of 4 channels, so that the cells still match the row count.
             s.patterns[2].cells.resize(12);
             // Cell 4 is row 1 of channel 0. The jump goes to order 2, which plays the pattern of
             // 3 rows.
             s.patterns[1].cells[4] = xm_cell(0, 0, 0, 0xB, 2);
         },
         nullptr},
        {"envelope of 200 points, indices beyond",
         [](XmModuleSpec& s) {
             XmEnvelopeSpec& e = s.instruments[0].volume_envelope;
             // Only four points are given, so this count and the three indices below all point
             // beyond them.
             e.declared_points = 200;
             e.sustain = 100;
             e.loop_start = 5;
             e.loop_end = 250;
             s.instruments[0].panning_envelope.declared_points = 13;
             s.instruments[0].panning_envelope.type = 7;
             s.instruments[0].panning_envelope.sustain = 12;
         },
         nullptr},
        {"envelope points that fall back and values above 64",
         [](XmModuleSpec& s) {
             // The frames run backwards, and the two points at frame 5 make a segment of no
             // length, where a slope worked out by division would divide by zero.
             s.instruments[0].volume_envelope.points = {{10, 64}, {5, 60000}, {5, 3}, {0, 64}};
             s.instruments[0].volume_envelope.type = XM_ENVELOPE_ON;
         },
         nullptr},
        {"envelope position set before a late first point",
         [](XmModuleSpec& s) {
             s.instruments[0].volume_envelope.points = {{65000, 0}, {65001, 64}, {65535, 3}};
             s.instruments[0].volume_envelope.type = XM_ENVELOPE_ON;
             // Every cell sets the envelope position to 0, which lies 65000 frames before the
             // first point.
             for (auto& c : s.patterns[0].cells) c = xm_cell(50, 1, 0, 0x15, 0);
         },
         nullptr},
        {"loop beyond the sample's end",
         [](XmModuleSpec& s) {
             // The sample has 12 values, so this loop begins inside it but would end at 1005. The
             // one below begins at 100, already past the end of its 40 values.
             s.instruments[0].samples[0].loop_start = 5;
             s.instruments[0].samples[0].loop_length = 1000;
             s.instruments[1].samples[0].loop_start = 100;
         },
         nullptr},
        {"sample length beyond the file",
         [](XmModuleSpec& s) { s.instruments[1].samples[1].declared_length = 0x7FFFFFF0; }, nullptr},
        {"16-bit sample of odd byte length",
         [](XmModuleSpec& s) { s.instruments[1].samples[0].declared_length = 79; }, nullptr},
        {"notes far beyond the range",
         [](XmModuleSpec& s) {
             s.instruments[1].samples[0].relative_note = 127;
             // Pattern note 1 is real note 0, so with this relative note it comes to -128, far
             // below the lowest note.
             s.instruments[0].samples[0].relative_note = -128;
             s.patterns[0].cells[1] = xm_cell(96, 2, 0, 0xE, 0x1F);
             s.patterns[0].cells[2] = xm_cell(1, 1, 0, 0x21, 0x2F);
         },
         nullptr},
        {"extreme tempo",
         [](XmModuleSpec& s) {
             s.bpm = 65535;
             s.speed = 65535;
         },
         nullptr,
         [] {
             // The tempo is held to 1000, and 110250 / 1000 = 110.25 is cut to 110. The speed is
             // kept as it was given.
             EXPECT_EQ(xm_offline_bpm(), 1000);
             EXPECT_EQ(xm_song.samples_per_tick, 110u);
             EXPECT_EQ(xm_offline_speed(), 65535);
         }},
        {"huge offsets and retriggers",
         [](XmModuleSpec& s) {
             for (auto& c : s.patterns[0].cells) c = xm_cell(50, 1, 0xF1, 9, 0xFF);
             s.patterns[1].cells[5] = xm_cell(50, 2, 0, 0x1B, 0xF1);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one case's changes do not reach the next.
        XmModuleSpec spec = real_shaped();
        if (c.spec) c.spec(spec);
        std::vector<uint8_t> bytes = build_xm(spec);
        if (c.bytes) c.bytes(bytes);
        SCOPED_TRACE(c.what);
        if (c.check) {
            // Cases with a check must load; the others may also be refused. If this fails, the
            // remaining cases do not run.
            ASSERT_TRUE(xm_offline_open(bytes.data(), bytes.size()));
            // An ASSERT that fails inside the check returns only from the check, so the song is
            // still closed below.
            c.check();
            xm_offline_close();
        }
        // Opens the same bytes again, so the blocks are rendered from a fresh start whatever the
        // check has played. The result is ignored, since both loading and failing are allowed.
        load_and_render(bytes, 80);
    }
}

TEST(XmRobustness, RandomDamage) {
    const std::vector<uint8_t> full = build_xm(real_shaped());
    // The seed is fixed and the generator's sequence is defined by the C++ standard, so a failing
    // round comes back with the same damage on every run.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = full;
        // 1 to 8 hits. Two may fall on the same byte, or write the value already there, so a round
        // can change fewer bytes than that.
        int hits = 1 + static_cast<int>(random() % 8);
        for (int h = 0; h < hits; ++h) {
            size_t at = 4 + random() % (bytes.size() - 4);  // keep "Exte"
            bytes[at] = static_cast<uint8_t>(random());
        }
        load_and_render(bytes, 20);
    }
}

}  // namespace
