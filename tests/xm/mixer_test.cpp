// mixer_test.cpp -- resampling, loops, ramps and block rendering
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/xm/xm_test_util.h"

namespace {

// A sample whose data the test owns, with room for the guard.
struct TestSample {
    std::vector<int16_t> data;
    // sample.data points into the buffer of data. Moving a TestSample keeps that buffer in place,
    // while a copy would still point into the original's.
    Sample sample{};
    TestSample(std::vector<int16_t> values, uint8_t loop_type = 0, uint32_t loop_start = 0,
               uint32_t loop_length = 0) {
        const uint32_t n = static_cast<uint32_t>(values.size());
        data = values;
        // The resize may move the buffer, so the pointer in sample is taken only after it. The
        // three extra values match the loader's layout: a guard and two zeros.
        data.resize(n + 3, 0);
        sample.length = n;
        sample.loop_type = loop_type;
        sample.loop_start = loop_type ? loop_start : 0;
        // Without a loop the whole sample counts as the loop range, just as the loader reports it.
        sample.loop_length = loop_type ? loop_length : n;
        if (loop_type == 1)
            data[n] = data[loop_start];
        else if (loop_type == 2 && n > 0)
            data[n] = data[n - 1];
        sample.data = data.data();
    }
};

// Each value tells its own index, so the mixer's output shows which position a frame has read. (n
// - 1) * scale must fit in 16 bits.
std::vector<int16_t> ramp_values(int n, int scale) {
    std::vector<int16_t> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * scale);
    return v;
}

// Voice 0 plays the sample at the step, with both sides at that volume and no
// ramp when steady (a volume of 255 is a gain of exactly 1).
Voice& play(const Sample& s, double step, uint32_t left, uint32_t right, bool steady) {
    // The reset puts the voice at position 0 with no ramp running, so a test can call play again
    // to start over.
    xm_reset_engine();
    Voice& v = xm_voices[0];
    v.sample = &s;
    v.step_integer = static_cast<uint32_t>(step);
    // The fraction counts in units of 2^-32: a step of 2.5 becomes integer 2 and fraction
    // 0x80000000.
    v.step_fraction = static_cast<uint32_t>((step - std::floor(step)) * 4294967296.0);
    v.left_target = left;
    v.right_target = right;
    // If not steady, the current volumes stay as the reset left them, at 0, and the first mix
    // starts a ramp towards the targets.
    if (steady) {
        v.left_current = left;
        v.right_current = right;
    }
    return v;
}

// Left and right alternate, so frame j is at 2 * j and 2 * j + 1. The voices keep their state
// between calls: mix(64) followed by mix(1) renders frames 0 to 64.
std::vector<float> mix(int frames) {
    std::vector<float> out(2 * frames, 0.0f);
    xm_mix(out.data(), frames);
    return out;
}

TEST(XmMixer, ConstantSampleAfterTheRamp) {
    TestSample s(std::vector<int16_t>(2000, 16384), 1, 0, 2000);
    play(s.sample, 1.0, 128, 0, false);  // volume 128, panning 0
    std::vector<float> out = mix(256);
    EXPECT_EQ(out[0], 0.0f);  // every note fades in from silence
    EXPECT_LT(out[2 * 64], out[2 * 127]);
    // A ramp takes 128 frames, so from here on the gain is the steady 128 / 255 and the left side
    // gives about 8224.13. The right side has target 0 and never leaves it.
    for (int j = 128; j < 256; ++j) {
        EXPECT_NEAR(out[2 * j], 16384.0 * 128 / 255, 0.01) << j;
        EXPECT_EQ(out[2 * j + 1], 0.0f);
    }
    EXPECT_EQ(xm_voices[0].ramp_frames_left, 0u);
    EXPECT_EQ(xm_voices[0].left_current, 128u);
}

// The sample values that frames read, at gain 1.
std::vector<int> values_read(int frames) {
    std::vector<float> out = mix(frames);
    std::vector<int> read;
    // Rounding takes out the small float error of the gain, so that whole sample values can be
    // compared exactly.
    for (int j = 0; j < frames; ++j) read.push_back(static_cast<int>(std::lround(out[2 * j])));
    return read;
}

TEST(XmMixer, ForwardLoop) {
    TestSample s(ramp_values(150, 1), 1, 50, 100);
    play(s.sample, 1.0, 255, 255, true);
    std::vector<int> expected;
    for (int i = 0; i < 150; ++i) expected.push_back(i);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 50; i < 150; ++i) expected.push_back(i);
    // The 350 frames are the 150 values once and the loop of 100 twice more.
    EXPECT_EQ(values_read(350), expected);

    // At a step of 2.5 the position passes 150 and comes back by 100, its fraction kept.
    play(s.sample, 2.5, 255, 255, true);
    std::vector<float> out = mix(61);
    // Frame 59 is at 59 * 2.5 = 147.5, halfway between two values, which shows the linear
    // interpolation. Frame 60 would be at 150 and is taken back to 50.
    EXPECT_FLOAT_EQ(out[2 * 59], 147.5f);
    EXPECT_FLOAT_EQ(out[2 * 60], 50.0f);
    // After 61 frames the position is 152.5 - 100 = 52.5.
    EXPECT_EQ(xm_voices[0].position, 52u);
    EXPECT_EQ(xm_voices[0].position_fraction, 0x80000000u);
}

TEST(XmMixer, PingPongLoop) {
    TestSample s(ramp_values(10, 100), 2, 2, 6);
    play(s.sample, 1.0, 255, 255, true);
    // The loop covers indices 2 to 7, and each direction takes 6 frames. The turn at the end reads
    // index 8, just past the loop, before going down to 3; the way up then starts at 2. When a
    // loop ends with its sample, index 8 corresponds to the guard, which is why the guard repeats
    // the last value there.
    std::vector<int> expected = {0,   100, 200, 300, 400, 500, 600, 700,  // forward to the loop end
                                 800, 700, 600, 500, 400, 300,            // back to the loop start
                                 200, 300, 400, 500, 600, 700,            // and forward again
                                 800, 700};
    std::vector<int> read = values_read(static_cast<int>(expected.size()));
    EXPECT_EQ(read, expected);
}

TEST(XmMixer, SampleWithoutLoopStopsAtItsEnd) {
    // Length 0 must give silence from the first frame on, and length 1 exactly one frame at full
    // value.
    for (int length : {0, 1, 10}) {
        TestSample s(std::vector<int16_t>(length, 1000));
        play(s.sample, 1.0, 255, 255, true);
        std::vector<int> read = values_read(20);
        for (int j = 0; j < 20; ++j) EXPECT_EQ(read[j], j < length ? 1000 : 0) << length << " " << j;
        // A voice that has run out lets go of its sample and returns to position 0, which is how
        // the engine sees it as idle.
        EXPECT_EQ(xm_voices[0].sample, nullptr);
        EXPECT_EQ(xm_voices[0].position, 0u);
    }
}

TEST(XmMixer, RampRestartsFromTheCurrentVolume) {
    TestSample s(std::vector<int16_t>(1000, 1000), 1, 0, 1000);
    Voice& v = play(s.sample, 1.0, 128, 128, false);
    mix(64);
    EXPECT_EQ(v.ramp_frames_left, 64u);
    v.left_target = 0;
    // Cut halfway, the ramp down starts from the volume reached, 64.
    mix(1);
    EXPECT_EQ(v.left_current, 64u);
    EXPECT_EQ(v.ramp_frames_left, 127u);
    EXPECT_EQ(v.ramp_left_target, 0u);
    EXPECT_EQ(v.ramp_right_target, 128u);
    EXPECT_FLOAT_EQ(v.left_increment, -64.0f / (128 * 255));
    mix(127);
    EXPECT_EQ(v.left_current, 0u);
    EXPECT_EQ(v.right_current, 128u);
}

// A ramp's gains do not depend on where its passes end: cut into runs of one
// frame each, it makes the same frames as in one run, and stays between its
// start and its target.
TEST(XmMixer, RampCutIntoPassesMatchesOneRun) {
    TestSample s(std::vector<int16_t>(1000, 1000), 1, 0, 1000);
    auto start = [&] {
        Voice& v = play(s.sample, 1.0, 0, 77, false);
        v.left_current = 77;
        v.right_current = 0;
        return &v;
    };
    start();
    const std::vector<float> whole = mix(140);
    Voice& v = *start();
    for (int frame = 0; frame < 140; ++frame) {
        std::vector<float> out = mix(1);
        ASSERT_EQ(out[0], whole[2 * frame]) << frame;
        ASSERT_EQ(out[1], whole[2 * frame + 1]) << frame;
        ASSERT_LE(std::fabs(out[0]), 1000.0f * 77 / 255 + 0.01f) << frame;
        ASSERT_GE(out[0], 0.0f) << frame;
    }
    EXPECT_EQ(v.left_current, 0u);
    EXPECT_EQ(v.right_current, 77u);
}

void expect_fast_matches_reference();
void expect_fast_matches_reference_on_a_song();

// Runs check once with every kernel family the processor has, from the
// plainest up, and leaves the best in use.
template <class Check>
void for_every_kernel_family(Check check) {
    for (int level = XM_KERNELS_PLAIN; level <= XM_KERNELS_BEST; ++level) {
        const int in_use = xm_mix_limit_kernels(level);
        SCOPED_TRACE(std::string("kernels: ") + xm_kernel_family_name(in_use));
        check();
        if (in_use < level) break;  // the processor has no more
    }
    xm_mix_limit_kernels(XM_KERNELS_BEST);
}

// The fast mixer against the plain one, bit for bit, on voices of every kind.
TEST(XmMixer, FastMixerMatchesTheReference) { for_every_kernel_family(expect_fast_matches_reference); }

void expect_fast_matches_reference() {
    std::mt19937 random(17);
    std::vector<int16_t> noise(997);
    for (int16_t& x : noise) x = static_cast<int16_t>(random() % 65536 - 32768);
    std::vector<TestSample> samples;
    samples.emplace_back(noise, 1, 100, 897);
    samples.emplace_back(noise, 2, 3, 5);
    samples.emplace_back(noise, 2, 0, 997);
    samples.emplace_back(noise);
    samples.emplace_back(std::vector<int16_t>(noise.begin(), noise.begin() + 7), 1, 6, 1);
    samples.emplace_back(std::vector<int16_t>(noise.begin(), noise.begin() + 3), 2, 0, 3);
    samples.emplace_back(std::vector<int16_t>(noise.begin(), noise.begin() + 1));
    const double steps[] = {0.19, 1.0, 1.37, 2.5, 7.93};
    const uint32_t volumes[][4] = {
        // left target, right target, left current, right current
        {128, 128, 128, 128}, {100, 0, 100, 0}, {0, 77, 0, 77}, {0, 0, 0, 0}, {128, 20, 0, 0}, {3, 90, 90, 3},
    };
    auto setup = [&] {
        xm_reset_engine();
        int n = 0;
        for (size_t si = 0; si < samples.size(); ++si)
            for (size_t k = 0; k < 5; ++k) {
                Voice& v = xm_voices[n % XM_VOICES];
                v.index = n % XM_VOICES;
                v.sample = &samples[si].sample;
                const double step = steps[(si + k) % 5];
                v.step_integer = static_cast<uint32_t>(step);
                v.step_fraction = static_cast<uint32_t>((step - std::floor(step)) * 4294967296.0);
                const uint32_t* vol = volumes[(si * 5 + k) % 6];
                v.left_target = vol[0];
                v.right_target = vol[1];
                v.left_current = vol[2];
                v.right_current = vol[3];
                v.position = static_cast<uint32_t>(k * 3 % std::max<uint32_t>(1, samples[si].sample.length));
                ++n;
            }
    };
    const int runs[] = {1, 7, 128, 300, 1024, 13, 882};
    std::vector<std::vector<float>> outputs[2];
    std::vector<Voice> after[2];
    for (int kind = 0; kind < 2; ++kind) {
        setup();
        for (int r = 0; r < 7; ++r) {
            std::vector<float> out(2 * runs[r], 0.0f);
            if (kind == 0)
                xm_mix(out.data(), runs[r]);
            else
                xm_mix_reference(out.data(), runs[r]);
            outputs[kind].push_back(out);
            // A change of volume in the middle of the runs starts new ramps.
            if (r == 2)
                for (Voice& v : xm_voices) v.left_target = v.left_target / 2;
        }
        after[kind].assign(xm_voices, xm_voices + XM_VOICES);
    }
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(
            std::memcmp(outputs[0][r].data(), outputs[1][r].data(), outputs[0][r].size() * sizeof(float)), 0)
            << "run " << r;
    for (int i = 0; i < XM_VOICES; ++i) {
        EXPECT_EQ(after[0][i].position, after[1][i].position) << i;
        EXPECT_EQ(after[0][i].position_fraction, after[1][i].position_fraction) << i;
        EXPECT_EQ(after[0][i].sample, after[1][i].sample) << i;
        EXPECT_EQ(after[0][i].left_current, after[1][i].left_current) << i;
    }
}

// The same on a loaded song, tick by tick: its short loops are mixed on the
// loader's loop copies by the fast mixer and on the samples by the reference.
// Two of the loops end before their samples do, so the value after the loop's
// last is the sample's next one, not the loop's first.
TEST(XmMixer, FastMixerMatchesTheReferenceOnALoadedSong) {
    for_every_kernel_family(expect_fast_matches_reference_on_a_song);
}

void expect_fast_matches_reference_on_a_song() {
    XmModuleSpec spec;
    spec.channels = 4;
    XmPatternSpec p;
    p.rows = 16;
    const int notes[4] = {25, 61, 85, 96};  // low to far above the sample rate
    for (int row = 0; row < 16; ++row)
        for (int c = 0; c < 4; ++c)
            p.cells.push_back(row % 4 == 0 ? xm_cell(notes[(row / 4 + c) % 4], 1 + c,
                                                     0x10 + (row * 7 + c * 13) % 65, 4, 0x37)
                                           : xm_cell(0, 0, 0x61 + c, c == 1 ? 0x1B : 0, 0x12));
    spec.patterns.push_back(p);
    const struct { uint32_t loop, tail; } loops[] = {{1, 1}, {7, 0}, {64, 1}, {300, 0}};
    for (const auto& l : loops) {
        std::vector<int16_t> values(20 + l.loop + l.tail);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int16_t>((i * 37 + l.loop) % 255 - 127);
        spec.instruments.push_back(xm_simple_instrument(values, 1, 20, l.loop));
    }
    ASSERT_TRUE(xm_test_load(spec));
    for (int i = 0; i < 4; ++i) EXPECT_NE(xm_song.instruments[i].samples[0]->loop_copy, nullptr) << i;
    Voice fast_voices[XM_VOICES];
    for (int tick = 0; tick < 16 * 6; ++tick) {
        xm_tick();
        const int frames = static_cast<int>(xm_song.samples_per_tick);
        std::vector<float> reference(2 * frames, 0.0f), fast(2 * frames, 0.0f);
        std::copy(xm_voices, xm_voices + XM_VOICES, fast_voices);
        xm_mix_reference(reference.data(), frames);
        std::swap_ranges(xm_voices, xm_voices + XM_VOICES, fast_voices);
        xm_mix(fast.data(), frames);
        ASSERT_EQ(std::memcmp(reference.data(), fast.data(), reference.size() * sizeof(float)), 0)
            << "tick " << tick;
        for (int i = 0; i < XM_VOICES; ++i) {
            ASSERT_EQ(xm_voices[i].position, fast_voices[i].position) << "tick " << tick << " voice " << i;
            ASSERT_EQ(xm_voices[i].position_fraction, fast_voices[i].position_fraction) << tick << " " << i;
            ASSERT_EQ(xm_voices[i].left_current, fast_voices[i].left_current) << tick << " " << i;
        }
    }
    music_song_close();
}

// ---- blocks ----

class XmBlocks : public ::testing::Test {
protected:
    // output_divisor outlives a song, so it is set back to 16, the value at which samples come out
    // unscaled.
    void TearDown() override {
        music_song_close();
        output_divisor = 16;
    }
};

TEST_F(XmBlocks, ElapsedTimeFollowsTheRuns) {
    // The time grows by each run's length in whole milliseconds. At tempo 32 a tick has 3445
    // frames, so each block of 1024 adds 23. At 125 the runs add 20 + 3 and then 16 + 6, which
    // makes 45, one less than for undivided blocks.
    struct Case {
        uint16_t bpm;
        uint32_t after_one, after_two;
    } cases[] = {
        {32, 23, 46},   // one run per block
        {125, 23, 45},  // runs of 882 + 142, then 740 + 284
    };
    for (const Case& c : cases) {
        XmModuleSpec spec = xm_one_pattern(1, 4, {});
        spec.bpm = c.bpm;
        ASSERT_TRUE(xm_test_load(spec));
        xm_render_block();
        EXPECT_EQ(BlockStatus[0].time.load(), c.after_one) << c.bpm;
        xm_render_block();
        EXPECT_EQ(BlockStatus[1].time.load(), c.after_two) << c.bpm;
    }
}

TEST_F(XmBlocks, LevelOfBlock15GoesToEntry0) {
    XmModuleSpec spec = xm_one_pattern(1, 4, {xm_cell(49, 1)});
    // The sample is looped so that it still sounds in the last of the 16 blocks.
    spec.instruments[0] = xm_simple_instrument(ramp_values(100, 1), 1, 0, 100);
    ASSERT_TRUE(xm_test_load(spec));
    for (int b = 0; b < 16; ++b) xm_render_block();
    EXPECT_EQ(render_index.load(), 0u);
    uint32_t sums[2] = {0, 0};
    // The level is the mean absolute value of a block's 1024 frames for each side, left in the
    // upper 16 bits. It goes to the entry after the block's own, and after 15 that is entry 0.
    for (int i = 0; i < 2048; ++i) sums[i & 1] += std::abs(OutputRing[15 * 2048 + i]);
    EXPECT_GT(sums[0], 0u);
    EXPECT_EQ(BlockStatus[0].level.load(), ((sums[0] >> 10) << 16) | (sums[1] >> 10));
}

TEST_F(XmBlocks, ClippingAndDivisors) {
    TestSample loud(std::vector<int16_t>(4096, 32767), 1, 0, 4096);
    TestSample quiet(std::vector<int16_t>(4096, -1001), 1, 0, 4096);
    // Clipping comes before the divisor: four loud voices are held to 32767 and then halved to
    // 16383, where dividing first would still give 32767. The division rounds towards zero, so
    // -1001 becomes -500, and a huge divisor gives silence.
    struct Case {
        uint32_t divisor;
        int voices;
        const Sample* sample;
        int16_t left;
    } cases[] = {
        {16, 4, &loud.sample, 32767}, {32, 4, &loud.sample, 16383},     {16, 1, &quiet.sample, -1001},
        {32, 1, &quiet.sample, -500}, {0x7FFFFFD0, 4, &loud.sample, 0},
    };
    for (const Case& c : cases) {
        // The reset removes the voices of the case before, which may have used more of them.
        xm_reset_engine();
        xm_song.samples_left_in_tick = 1u << 30;  // no tick within the block
        for (int i = 0; i < c.voices; ++i) {
            Voice& v = xm_voices[i];
            v.sample = c.sample;
            v.step_integer = 1;
            v.left_target = v.left_current = 255;
        }
        output_divisor = c.divisor;
        render_index = 3;
        xm_render_block();
        // Value 100 of the block is the left side of frame 50. Starting at block 3 shows that the
        // output goes to the ring at render_index * 2048.
        EXPECT_EQ(OutputRing[3 * 2048 + 100], c.left) << c.divisor;
        EXPECT_EQ(OutputRing[3 * 2048 + 101], 0) << c.divisor;
        EXPECT_EQ(render_index.load(), 4u);
    }
}

}  // namespace
