// voice_test.cpp -- pitch, envelopes and the voice update
#include <gtest/gtest.h>

#include <vector>

#include "tests/xm/xm_test_util.h"

namespace {

// Each test starts from a reset engine and closes the song afterwards, because the channels and
// voices are globals that would carry state over. The references bind channel 0 and voice 0; the
// sample and instrument start zeroed.
class XmVoice : public ::testing::Test {
protected:
    void SetUp() override { xm_reset_engine(); }
    void TearDown() override { music_song_close(); }
    Channel& channel = xm_channels[0];
    Voice& voice = xm_voices[0];
    Sample sample{};
    Instrument instrument{};

    // One frequency update of channel 0 at this period and offset.
    void update_frequency(int32_t period, int32_t offset, bool linear) {
        xm_song.flags = linear ? 1 : 0;
        channel.voice = &voice;
        channel.period = period;
        channel.period_offset = offset;
        // With this flag alone the update is asked for a new step, not for a trigger, volume or
        // panning, so the same voice can be reused from case to case.
        channel.update_flags = XM_UPDATE_FREQUENCY;
        xm_update_voice(channel, sample, instrument);
    }
};

// The fraction of the step hz / 44100 in units of 1/2^32, rounded down. The remainder is widened
// to 64 bits first, since shifting it by 32 would overflow 32 bits.
uint32_t fraction_of(uint32_t hz) { return static_cast<uint32_t>((uint64_t{hz % 44100} << 32) / 44100); }

TEST_F(XmVoice, PeriodsBecomeSteps) {
    // On the linear table 768 units make an octave, so 3840 plays twice as fast as 4608. A
    // positive offset raises the pitch there but lowers it on the Amiga table, where it is added
    // to the period: 14317056 / (1712 + 100) = 7901 Hz.
    struct Case {
        int32_t period, offset;
        bool linear;
        uint32_t hz;
    } cases[] = {
        {4608, 0, true, 8363},
        {3840, 0, true, 16726},
        {4608, 768, true, 16726},
        {1712, 0, false, 8362},
        {1712, 100, false, 14317056 / 1812},
        {9920, 0, true, 69},  // the bottom of a slide down is followed, not held at 100 Hz
        {-20, 0, false, 0},   // a negative Amiga period, or one below 20 Hz, stands still
        {1000000, 0, true, 0},
    };
    for (const Case& c : cases) {
        update_frequency(c.period, c.offset, c.linear);
        // The rates in the table all lie below 44100 Hz, so the whole part is 0 here and the
        // fraction carries the pitch.
        EXPECT_EQ(voice.step_integer, c.hz / 44100) << c.period;
        EXPECT_EQ(voice.step_fraction, fraction_of(c.hz)) << c.period;
    }
    // The last case left the step at 0, so a known step is set first; otherwise a kept step could
    // not be told from a cleared one.
    update_frequency(4608, 0, true);
    // 8363 * 2^32 / 44100 written out, as a check that does not lean on fraction_of.
    EXPECT_EQ(voice.step_fraction, 814485521u);
    // An Amiga period driven to 0 leaves the step as it was.
    update_frequency(100, -100, false);
    EXPECT_EQ(voice.step_fraction, 814485521u);
}

// Notes count from 0 here, so note 48 is the 1712 of the test above, and twelve notes halve the
// period. Finetune 64 lands halfway between neighbours, (1712 + 1616) / 2 = 1664, while -128 and
// 127 give the periods of notes 47 and 49.
TEST_F(XmVoice, AmigaPeriods) {
    struct Case {
        int note;
        int8_t finetune;
        int32_t period;
    } cases[] = {
        {0, 0, 27392}, {12, 0, 13696}, {47, 0, 1814},   {48, 0, 1712},  {49, 0, 1616},
        {60, 0, 856},  {95, 0, 113},   {48, 127, 1616}, {48, 64, 1664}, {48, -128, 1814},
    };
    for (const Case& c : cases) {
        sample.finetune = c.finetune;
        // An int8_t would be streamed as a character, so it is printed as an int.
        EXPECT_EQ(xm_amiga_period(c.note, sample.finetune), c.period) << c.note << " " << int(c.finetune);
    }
}

// One envelope and the level expected after each step; the length of levels also sets how many
// ticks are run.
struct EnvelopeCase {
    const char* name;
    std::vector<EnvelopePoint> points;
    uint8_t type, sustain, loop_start, loop_end;
    int release_at;  // tick of the key release, -1 none
    std::vector<int> levels;
};

// Levels are cut to whole numbers: 64 to 0 over ten ticks loses 6.4 a tick, giving 57, 51, 44. In
// the loop case the end point's own level 20 does not appear, for on reaching it the envelope is
// back at point 1 with 40.
TEST_F(XmVoice, VolumeEnvelopes) {
    const EnvelopeCase cases[] = {
        {"falling",
         {{0, 64}, {10, 0}},
         XM_ENVELOPE_ON,
         0,
         0,
         0,
         -1,
         {64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}},
        {"sustain holds until the release",
         {{0, 0}, {2, 40}, {4, 0}},
         XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN,
         1,
         0,
         0,
         6,
         {0, 20, 40, 40, 40, 40, 40, 20, 0, 0}},
        {"loop repeats points 1 to 2",
         {{0, 0}, {2, 40}, {4, 20}, {6, 64}},
         XM_ENVELOPE_ON | XM_ENVELOPE_LOOP,
         0,
         1,
         2,
         -1,
         {0, 20, 40, 30, 40, 30, 40, 30, 40}},
    };
    for (const EnvelopeCase& c : cases) {
        Instrument ins{};
        for (size_t i = 0; i < c.points.size(); ++i) ins.volume_envelope[i] = c.points[i];
        ins.volume_points = static_cast<uint8_t>(c.points.size());
        ins.volume_type = c.type;
        ins.volume_sustain = c.sustain;
        ins.volume_loop_start = c.loop_start;
        ins.volume_loop_end = c.loop_end;
        Channel ch{};
        xm_reset_instrument(ch, sample);
        std::vector<int> levels;
        for (size_t t = 0; t < c.levels.size(); ++t) {
            // The release is set before this tick's step and stays set. The level of tick 6 is
            // still the sustained 40; the fall shows from tick 7.
            if (static_cast<int>(t) == c.release_at) ch.released = 1;
            xm_envelope_step(ch, ins, XM_VOLUME_ENVELOPE);
            levels.push_back(ch.volume_envelope_level);
        }
        EXPECT_EQ(levels, c.levels) << c.name;
    }
}

// The rising segment gains 3.2 a tick, so exact values would be 16 at tick 15 and 32 at tick 20.
// The expected 15 and 31 are one lower, and code that interpolates exactly would fail here.
TEST_F(XmVoice, EnvelopePositionEffect) {
    Instrument ins{};
    ins.volume_envelope[0] = {0, 64};
    ins.volume_envelope[1] = {10, 0};
    ins.volume_envelope[2] = {20, 32};
    ins.volume_points = 3;
    ins.volume_type = XM_ENVELOPE_ON;
    struct Case {
        int tick;
        int level;
        int finished;
        int next_level;
    } cases[] = {
        {5, 32, 0, 25},   {15, 15, 0, 19}, {20, 31, 0, 32},
        {255, 32, 1, 32}, {0, 64, 0, 64},  // on the first point, as on any other, the next step reaches that
                                           // point
    };
    for (const Case& c : cases) {
        Channel ch{};
        xm_reset_instrument(ch, sample);
        xm_set_envelope_position(ch, ins, c.tick);
        EXPECT_EQ(ch.volume_envelope_level, c.level) << c.tick;
        EXPECT_EQ(ch.volume_envelope_finished, c.finished) << c.tick;
        xm_envelope_step(ch, ins, XM_VOLUME_ENVELOPE);
        EXPECT_EQ(ch.volume_envelope_level, c.next_level) << c.tick;
    }
    // With the envelope off, Lxx does nothing.
    ins.volume_type = 0;
    Channel ch{};
    xm_reset_instrument(ch, sample);
    xm_set_envelope_position(ch, ins, 5);
    // 64 is the level left by the reset; with the envelope on, tick 5 would give 32.
    EXPECT_EQ(ch.volume_envelope_level, 64);
}

// Speed 8 takes eight ticks for a cycle of 64 positions, so sixteen ticks cover two cycles and
// meet both peaks, 15 * 8 = 120 either way.
TEST_F(XmVoice, VibratoReachesItsDepth) {
    Channel ch{};
    ch.vibrato_speed = 8;
    ch.vibrato_depth = 15;
    int lowest = 0, highest = 0;
    for (int t = 0; t < 16; ++t) {
        xm_vibrato(ch);
        lowest = std::min(lowest, ch.period_offset);
        highest = std::max(highest, ch.period_offset);
        // The test moves the position itself and wraps it into -32..31: 24 + 8 = 32 becomes -32.
        int p = ch.vibrato_position + ch.vibrato_speed;
        ch.vibrato_position = static_cast<int8_t>(p > 31 ? p - 64 : p);
    }
    EXPECT_EQ(lowest, -120);
    EXPECT_EQ(highest, 120);
}

// Full volume, envelope, fade and global volume give 128. The sides share it by panning in 256ths,
// rounded down: volume 64 at panning 255 gives 64 * 255 / 256 = 63 right and 0 left. Panning level
// 32 leaves the panning alone.
TEST_F(XmVoice, FinalVolumeAndPanning) {
    struct Case {
        int volume, envelope, fadeout, global, panning, panning_level;
        uint32_t final_volume, final_panning, left, right;
    } cases[] = {
        {64, 64, 65536, 64, 128, 32, 128, 128, 64, 64},  // centred: both sides alike
        {32, 64, 65536, 64, 0, 32, 64, 0, 64, 0},
        {64, 32, 65536, 64, 255, 32, 64, 255, 0, 63},
        {64, 64, 0, 64, 128, 32, 0, 128, 0, 0},
        {64, 64, 65536, 64, 128, 64, 128, 255, 0, 127},
        {64, 64, 65536, 64, 128, 0, 128, 0, 128, 0},
        {90, 64, 65536, 64, 300, 32, 128, 255, 0, 127},  // clamped
    };
    for (const Case& c : cases) {
        // A fresh engine per case, so that targets left by the case before cannot pass for this
        // one's.
        xm_reset_engine();
        xm_song.global_volume = c.global;
        Channel& ch = xm_channels[0];
        ch.voice = &xm_voices[0];
        ch.volume = c.volume;
        ch.volume_envelope_level = c.envelope;
        ch.fadeout_volume = c.fadeout;
        ch.panning = c.panning;
        ch.panning_envelope_level = c.panning_level;
        ch.update_flags = XM_UPDATE_VOLUME | XM_UPDATE_PANNING;
        xm_update_voice(ch, sample, instrument);
        const Voice& v = xm_voices[0];
        EXPECT_EQ(v.volume, c.final_volume) << c.volume << "/" << c.panning;
        EXPECT_EQ(v.panning, c.final_panning) << c.volume << "/" << c.panning;
        EXPECT_EQ(v.left_target, c.left) << c.volume << "/" << c.panning;
        EXPECT_EQ(v.right_target, c.right) << c.volume << "/" << c.panning;
        // The clamp is written back to the channel: the 90 of the last case must not stay there.
        EXPECT_LE(ch.volume, 64);
    }
}

// Voices 3 and 35 form a pair, 32 apart, and a trigger on a sounding voice moves the channel to
// the other one.
TEST_F(XmVoice, ANewNoteFadesTheOldOneOnTheTwin) {
    Sample first{}, second{};
    xm_reset_engine();
    Channel& ch = xm_channels[3];
    ch.voice = &xm_voices[3];
    xm_voices[3].index = 3;
    xm_voices[35].index = 35;
    ch.update_flags = XM_UPDATE_TRIGGER;
    xm_update_voice(ch, first, instrument);
    EXPECT_EQ(ch.voice, &xm_voices[3]);  // an idle voice is used in place
    // Nonzero targets make the voice count as sounding, and position 77 shows later that it was
    // not restarted.
    xm_voices[3].right_target = xm_voices[3].left_target = 60;
    xm_voices[3].position = 77;
    ch.update_flags = XM_UPDATE_TRIGGER;
    xm_update_voice(ch, second, instrument);
    EXPECT_EQ(ch.voice, &xm_voices[35]);
    EXPECT_EQ(xm_voices[35].sample, &second);
    EXPECT_EQ(xm_voices[35].left_target, 60u);
    EXPECT_EQ(xm_voices[35].position, 0u);
    EXPECT_EQ(xm_voices[3].sample, &first);  // still running, fading to 0
    EXPECT_EQ(xm_voices[3].left_target, 0u);
    EXPECT_EQ(xm_voices[3].position, 77u);
    // Voice 35 now has targets of 60, so the next trigger goes back to voice 3.
    ch.update_flags = XM_UPDATE_TRIGGER;
    xm_update_voice(ch, first, instrument);
    EXPECT_EQ(ch.voice, &xm_voices[3]);
}

}  // namespace
