// loader_test.cpp -- the XM loader: patterns, instruments, sample decoding
#include <gtest/gtest.h>

#include <cstring>

#include "music/music.h"
#include "tests/xm/xm_test_util.h"

namespace {

// Builds small XM modules from a spec, loads them through xm_test_load and compares the global
// song, channels, voices and title with values worked out by hand. Most tests start from
// xm_one_pattern, which gives one pattern and one instrument, and then change the fields under
// test before loading. The loader's results live in globals, so tests of the fixture share them
// and TearDown closes the song after each one. The source and arena tests at the end do without
// the fixture and pair their own open and close, or create and destroy, calls.
class XmLoader : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test body early, so a song does not stay in the
    // globals for the next test. FailsCleanly ends on a failed load, so closing has to work then
    // too.
    void TearDown() override { music_song_close(); }
    const Instrument& instrument(int i) { return xm_song.instruments[i]; }
    // Instruments are counted from 0 here but from 1 in pattern cells, so cell instrument 1 is
    // index 0. The slot is dereferenced unchecked and must hold a sample; the slots of an
    // instrument without samples are null.
    const Sample& sample(int instrument_index, int slot = 0) {
        return *xm_song.instruments[instrument_index].samples[slot];
    }
};

TEST_F(XmLoader, UnpacksPackedAndUnpackedCellsAlike) {
    for (bool packed : {true, false}) {
        XmModuleSpec spec = xm_one_pattern(
            2, 2, {xm_cell(49, 1, 0x40, 0x0F, 3), xm_cell(0, 0, 0, 0x0C, 0x20), xm_cell(97), xm_cell(12, 1)});
        spec.patterns[0].packed = packed;
        ASSERT_TRUE(xm_test_load(spec)) << packed;
        const PatternCell* c = xm_song.patterns[0].cells;
        ASSERT_EQ(xm_song.patterns[0].rows, 2);
        // The five bytes are note, instrument, volume, effect and parameter. The comparison below
        // reads the cell's raw memory, so PatternCell must keep this order without padding between
        // the fields.
        uint8_t expected[4][5] = {
            {49, 1, 0x40, 0x0F, 3}, {0, 0, 0, 0x0C, 0x20}, {97, 0, 0, 0, 0}, {12, 1, 0, 0, 0}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::memcmp(&c[i], expected[i], 5), 0) << "cell " << i << " packed " << packed;
    }
}

TEST_F(XmLoader, PatternHeadersLongerThanNineBytesAreSkippedToTheirEnd) {
    // Two patterns, so that the second one's header is found only when the
    // first one's extra bytes are skipped; a stated length below nine reads
    // nine bytes.
    for (uint32_t header_length : {0u, 5u, 9u, 13u, 64u}) {
        XmModuleSpec spec = xm_one_pattern(1, 2, {xm_cell(49, 1, 0x40), xm_cell(50, 1)});
        XmPatternSpec second;
        second.rows = 3;
        second.cells = {xm_cell(0), xm_cell(61, 1, 0, 0x0C, 0x20), xm_cell(0)};
        spec.patterns.push_back(second);
        spec.orders = {0, 1};
        for (XmPatternSpec& p : spec.patterns) p.header_length = header_length;
        ASSERT_TRUE(xm_test_load(spec)) << header_length;
        ASSERT_EQ(xm_song.patterns[0].rows, 2) << header_length;
        ASSERT_EQ(xm_song.patterns[1].rows, 3) << header_length;
        EXPECT_EQ(xm_song.patterns[0].cells[0].note, 49) << header_length;
        EXPECT_EQ(xm_song.patterns[0].cells[1].note, 50) << header_length;
        EXPECT_EQ(xm_song.patterns[1].cells[1].note, 61) << header_length;
        EXPECT_EQ(xm_song.patterns[1].cells[1].parameter, 0x20) << header_length;
        // Instruments follow the patterns in the file, so a right sample length shows that the
        // second pattern's extra header bytes were skipped as well.
        EXPECT_EQ(xm_song.instruments[0].samples[0]->length, 100u) << header_length;
    }
}

// A row count that disagrees with the packed data: the packed size says where
// the next pattern begins, and the pattern gets the rows the format allows
// (0 plays as 64); rows the data does not reach are empty.
TEST_F(XmLoader, RowCountsThatDisagreeWithThePackedData) {
    struct Case {
        int declared_rows;
        uint16_t loaded_rows;
    } cases[] = {{0, 64}, {256, 256}, {1, 1}};
    for (const Case& c : cases) {
        XmModuleSpec spec =
            xm_one_pattern(1, 4, {xm_cell(49, 1), xm_cell(0), xm_cell(52, 1), xm_cell(53, 1)});
        // The packed data still holds four rows. Declared as 0 the pattern gets 64 rows, the last
        // 60 empty; declared as 1 it keeps the first row, and the other three must be stepped over
        // by the packed size.
        spec.patterns[0].declared_rows = c.declared_rows;
        XmPatternSpec second;
        second.rows = 2;
        second.cells = {xm_cell(61, 1), xm_cell(62, 1)};
        spec.patterns.push_back(second);
        spec.orders = {0, 1};
        ASSERT_TRUE(xm_test_load(spec)) << c.declared_rows;
        ASSERT_EQ(xm_song.patterns[0].rows, c.loaded_rows) << c.declared_rows;
        EXPECT_EQ(xm_song.patterns[0].cells[0].note, 49) << c.declared_rows;
        // With a single loaded row there is one cell, so indices 3 and 4 would lie outside the
        // pattern.
        if (c.loaded_rows > 3) {
            EXPECT_EQ(xm_song.patterns[0].cells[3].note, 53) << c.declared_rows;
            EXPECT_EQ(xm_song.patterns[0].cells[4].note, 0) << c.declared_rows;
        }
        // A loader that looked for the next header where the declared rows ran out, rather than
        // where the packed size ends, would fail from here on.
        ASSERT_EQ(xm_song.patterns[1].rows, 2) << c.declared_rows;
        EXPECT_EQ(xm_song.patterns[1].cells[1].note, 62) << c.declared_rows;
        ASSERT_EQ(xm_song.instruments[0].sample_count, 1u) << c.declared_rows;
        EXPECT_EQ(xm_song.instruments[0].samples[0]->length, 100u) << c.declared_rows;
    }
}

TEST_F(XmLoader, InstrumentBeyondTheCountBecomesNone) {
    // The module has one instrument, so 20 refers to nothing. The note is kept and just the
    // instrument number is cleared.
    XmModuleSpec spec = xm_one_pattern(1, 1, {xm_cell(49, 20)});
    ASSERT_TRUE(xm_test_load(spec));
    EXPECT_EQ(xm_song.patterns[0].cells[0].note, 49);
    EXPECT_EQ(xm_song.patterns[0].cells[0].instrument, 0);
}

TEST_F(XmLoader, OrdersBeyondTheStoredPatternsGetEmptyPatterns) {
    XmModuleSpec spec = xm_one_pattern(4, 8, {});
    // One pattern is stored but the highest order is 3, so four patterns must exist afterwards.
    // Pattern 2 is in no order and is still filled in, with 64 empty rows of 4 channels.
    spec.orders = {0, 3, 1};
    ASSERT_TRUE(xm_test_load(spec));
    EXPECT_EQ(xm_song.pattern_count, 4);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(xm_song.patterns[p].rows, 64);
        ASSERT_NE(xm_song.patterns[p].cells, nullptr);
        PatternCell empty{};
        for (int i = 0; i < 64 * 4; ++i) ASSERT_EQ(std::memcmp(&xm_song.patterns[p].cells[i], &empty, 5), 0);
    }
}

TEST_F(XmLoader, ChannelsAreLimitedTo32AndTheExtraCellsSkipped) {
    // Laid out row by row at 40 cells a row, so row 1 starts at index 40 in the file but at index
    // 32 once loaded.
    std::vector<PatternCell> cells(2 * 40);
    cells[31] = xm_cell(1, 1);      // row 0, channel 31: kept
    cells[35] = xm_cell(2, 1);      // row 0, channel 35: dropped
    cells[40 + 0] = xm_cell(3, 1);  // row 1, channel 0
    XmModuleSpec spec = xm_one_pattern(40, 2, cells);
    ASSERT_TRUE(xm_test_load(spec));
    EXPECT_EQ(xm_song.channel_count, 32u);
    const PatternCell* c = xm_song.patterns[0].cells;
    EXPECT_EQ(c[31].note, 1);
    EXPECT_EQ(c[32].note, 3);  // row 1 starts right after the 32 kept cells
}

TEST_F(XmLoader, TitleKeepsPrintableBytesOnly) {
    struct Case {
        // Unprintable bytes are dropped, not replaced, so the text closes up. The last name fills
        // all 20 characters of the header field and leaves no zero there, so the loader has to end
        // the string itself.
        std::string name;
        const char* title;
    } cases[] = {{"Cool\x01Tune\xE9!", "CoolTune!"},
                 {std::string(20, '\0'), ""},
                 {"12345678901234567890", "12345678901234567890"}};
    for (const Case& c : cases) {
        XmModuleSpec spec = xm_one_pattern(1, 1, {});
        spec.name = c.name;
        ASSERT_TRUE(xm_test_load(spec));
        EXPECT_STREQ(music_title, c.title);
    }
}

TEST_F(XmLoader, TrackerNameDecidesTheTuning) {
    struct Case {
        const char* tracker;
        char padding;
        uint8_t full_finetune;
    } cases[] = {
        {"FastTracker v2.00", ' ', 0},
        {"FastTracker v2.00", '\0', 1},  // ModPlug Tracker's zeros behind FastTracker 2's name
        {"OpenMPT 1.17.02.54", '\0', 1},
        {"OpenMPT 1.22.03", '\0', 1},
        {"OpenMPT 1.22.07.18", '\0', 1},
        {"OpenMPT 1.22.07.19", '\0', 0},
        {"OpenMPT 1.23", '\0', 0},
        {"OpenMPT 2.0", '\0', 0},
        {"OpenMPT", '\0', 0},
        {"ModPlug Tracker 1.16", '\0', 0},
        {"MilkyTracker", ' ', 0},
        {"", '\0', 0},
    };
    for (const Case& c : cases) {
        XmModuleSpec spec = xm_one_pattern(1, 1, {});
        spec.tracker = c.tracker;
        // The padding is all that separates the first two cases, so the loader must look at the
        // bytes behind the name as well.
        spec.name_padding = c.padding;
        ASSERT_TRUE(xm_test_load(spec));
        EXPECT_EQ(xm_song.full_finetune, c.full_finetune) << c.tracker;
        // The loaded name may go on with padding, so just the part the case supplied is compared.
        EXPECT_EQ(std::string(xm_song.tracker_name).substr(0, std::strlen(c.tracker)), c.tracker);
    }
}

// A sample whose header claims more than the file still holds ends where the
// file does: 8-bit values are bytes, 16-bit ones two bytes each.
TEST_F(XmLoader, SampleCutShortByTheFileEndsWhereTheFileDoes) {
    struct Case {
        bool sixteen;
        uint32_t length;  // what is left of the sample in the file, in values
    } cases[] = {{false, 40}, {true, 40}};
    for (const Case& c : cases) {
        XmModuleSpec spec = xm_one_pattern(1, 1, {});
        XmSampleSpec& s = spec.instruments[0].samples[0];
        s.sixteen_bit = c.sixteen;
        s.loop_type = 0;
        s.loop_length = 0;
        s.values.assign(40, 7);
        // The file really holds 40 values: 40 bytes in the 8-bit case and 80 in the 16-bit case.
        // Both must load as 40, so the remaining bytes have to be halved for 16 bits.
        s.declared_length = 4000;
        ASSERT_TRUE(xm_test_load(spec));
        EXPECT_EQ(sample(0).length, c.length) << "16-bit " << c.sixteen;
    }
}

TEST_F(XmLoader, DecodesDeltasAndSetsTheGuard) {
    struct Case {
        bool sixteen;
        uint8_t loop_type;
        uint32_t loop_start, loop_length;
        // Expected at data[5], right behind the five values and not at the loop's end. For the
        // forward loop from 1 of length 3 it is data[1], 2 * 256 = 512; for ping-pong it is the
        // last value, -5 * 256 = -1280; without a loop it is 0.
        int16_t guard;  // in decoded values
        uint8_t loaded_loop_type;
        // Without a loop the loaded loop length is the whole sample, 5, also where the file said
        // 0.
        uint32_t loaded_loop_length;
    } cases[] = {
        {false, 0, 0, 0, 0, 0, 5},         // no loop
        {false, 1, 1, 3, 2 * 256, 1, 3},   // guard: the value at the loop start
        {false, 2, 1, 4, -5 * 256, 2, 4},  // guard repeats the last value
        {false, 3, 1, 4, -5 * 256, 2, 4},  // both loop bits: ping-pong
        {false, 1, 2, 0, 0, 0, 5},         // a loop of length 0 is no loop
        {true, 0, 0, 0, 0, 0, 5},          // 16 bits: no loop
        {true, 1, 0, 5, 1000, 1, 5},       // forward
        {true, 2, 0, 5, -30000, 2, 5},     // ping-pong
    };
    for (const Case& c : cases) {
        XmModuleSpec spec = xm_one_pattern(1, 1, {});
        XmSampleSpec& s = spec.instruments[0].samples[0];
        s.sixteen_bit = c.sixteen;
        // Neighbouring values lie far enough apart for the stored differences to wrap: from 127 to
        // -128 is -255, which is 1 in a byte, and from 32767 to -32768 is 1 in 16 bits. Decoding
        // must therefore add in the sample's own width before 8-bit values are scaled by 256.
        s.values = c.sixteen ? std::vector<int16_t>{1000, -2000, 32767, -32768, -30000}
                             : std::vector<int16_t>{1, 2, 127, -128, -5};
        s.loop_type = c.loop_type;
        s.loop_start = c.loop_start;
        s.loop_length = c.loop_length;
        ASSERT_TRUE(xm_test_load(spec));
        const Sample& loaded = sample(0);
        ASSERT_EQ(loaded.length, 5u) << "16-bit lengths count values, not bytes";
        EXPECT_EQ(loaded.loop_type, c.loaded_loop_type);
        EXPECT_EQ(loaded.loop_length, c.loaded_loop_length);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(loaded.data[i], c.sixteen ? s.values[i] : s.values[i] * 256) << i;
        // Three values past the sample's length are readable: the guard and then two zeros,
        // whatever the loop type.
        EXPECT_EQ(loaded.data[5], c.guard);
        EXPECT_EQ(loaded.data[6], 0);
        EXPECT_EQ(loaded.data[7], 0);
    }
}

TEST_F(XmLoader, DecodesTheFourBitDeltaTable) {
    XmModuleSpec spec = xm_one_pattern(1, 1, {});
    XmSampleSpec& s = spec.instruments[0].samples[0];
    s.values.assign(5, 0);  // length 5: 3 packed bytes, the last high nibble padding
    s.packed = true;
    // The table runs from -80 to 70 in steps of 10, so each nibble picks a different difference.
    for (int i = 0; i < 16; ++i) s.table[i] = static_cast<int8_t>(i * 10 - 80);
    s.packed_bytes = {0x9A, 0x0F, 0x18};  // nibbles a, 9, f, 0, 8 (and padding 1)
    s.loop_type = 1;
    s.loop_start = 1;
    s.loop_length = 4;
    ASSERT_TRUE(xm_test_load(spec));
    const Sample& loaded = sample(0);
    int running = 0;
    // The low nibble of a byte comes first, so 0x9A gives a and then 9. The differences 20, 10,
    // 70, -80 and 0 add up to 20, 30, 100, 20 and 20. The guard repeats the value at loop start 1,
    // which is 30 * 256 = 7680.
    const int nibbles[5] = {0xA, 0x9, 0xF, 0x0, 0x8};
    for (int i = 0; i < 5; ++i) {
        running = static_cast<int8_t>(running + nibbles[i] * 10 - 80);
        EXPECT_EQ(loaded.data[i], running * 256) << i;
    }
    EXPECT_EQ(loaded.data[5], loaded.data[1]);
}

TEST_F(XmLoader, SampleCountsOf0And17) {
    XmModuleSpec spec = xm_one_pattern(1, 1, {});
    spec.instruments.push_back(XmInstrumentSpec{});  // no samples
    ASSERT_TRUE(xm_test_load(spec));
    EXPECT_EQ(instrument(1).sample_count, 0u);
    for (const Sample* s : instrument(1).samples) EXPECT_EQ(s, nullptr);

    // The spec up to this point has just loaded, so the failure comes from this instrument alone,
    // and it fails the whole load instead of dropping the surplus sample.
    XmInstrumentSpec seventeen;
    seventeen.samples.assign(17, XmSampleSpec{});
    spec.instruments.push_back(seventeen);
    EXPECT_FALSE(xm_test_load(spec));
}

TEST_F(XmLoader, FailsCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"not an XM", std::vector<uint8_t>(400, 'x')},
        {"empty", {}},
        {"16-bit sample with 4-bit packing",
         [] {
             // Each of the two flags loads on its own in the tests above; it is the combination
             // that is refused.
             XmModuleSpec spec = xm_one_pattern(1, 1, {});
             spec.instruments[0].samples[0].sixteen_bit = true;
             spec.instruments[0].samples[0].packed = true;
             return build_xm(spec);
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(xm_test_load(c.bytes)) << c.what;
        EXPECT_STREQ(music_title, "") << c.what;
    }
}

TEST_F(XmLoader, HoldsAHeaderTempoOutsideTheRangeOfFxx) {
    struct Case {
        uint16_t header_tempo;
        // Whole-number division drops the remainder, so tempo 32 gives 3445. A tempo of 0 counts
        // as 125, 1 to 31 are raised to 32, and anything above 1000 is lowered to 1000. Values
        // from 256 to 1000 stay, though an Fxx effect could not set them.
        uint32_t samples_per_tick;
    } cases[] = {
        {0, 110250 / 125},   {1, 110250 / 32},      {31, 110250 / 32},     {32, 110250 / 32},
        {255, 110250 / 255}, {1000, 110250 / 1000}, {1001, 110250 / 1000}, {64935, 110250 / 1000},
    };
    for (const Case& c : cases) {
        XmModuleSpec spec = xm_one_pattern(1, 1, {});
        spec.bpm = c.header_tempo;
        ASSERT_TRUE(xm_test_load(spec));
        EXPECT_EQ(xm_song.samples_per_tick, c.samples_per_tick) << c.header_tempo;
    }
}

TEST_F(XmLoader, PreparesPlaybackFromTheStart) {
    XmModuleSpec spec = xm_one_pattern(3, 4, {});
    spec.speed = 5;
    spec.bpm = 150;
    ASSERT_TRUE(xm_test_load(spec));
    EXPECT_EQ(xm_song.speed, 5u);
    EXPECT_EQ(xm_song.samples_per_tick, 110250u / 150);
    EXPECT_EQ(xm_song.global_volume, 64);
    EXPECT_EQ(xm_song.next_order, 0);
    EXPECT_EQ(xm_song.next_row, 0);
    // The whole pool is prepared, not just the voices the three channels take, and each voice
    // starts with a step of exactly one.
    for (int i = 0; i < XM_VOICES; ++i) {
        EXPECT_EQ(xm_voices[i].index, static_cast<uint32_t>(i));
        EXPECT_EQ(xm_voices[i].step_integer, 1u);
        EXPECT_EQ(xm_voices[i].step_fraction, 0u);
    }
    // Each of the song's channels starts on the voice of its own number; channel 3, which this
    // song lacks, must have none.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(xm_channels[c].voice, &xm_voices[c]);
    EXPECT_EQ(xm_channels[3].voice, nullptr);
    EXPECT_EQ(output_divisor.load(), 16u);
}

TEST(XmSource, MemoryReadAndSeekStopAtTheEnd) {
    const unsigned char data[6] = {1, 2, 3, 4, 5, 6};
    // Kind 1 reads from the given memory, and the second argument is its size.
    ASSERT_TRUE(music_source_open(data, sizeof data, 1));
    unsigned char out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(music_source_read(out, 4), 4u);
    EXPECT_EQ(music_source_read(out, 4), 2u);  // only what is left
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 3);                  // not copied: keeps what it held
    EXPECT_EQ(module_source.position, 8);  // moved on by the full count
    EXPECT_EQ(music_source_read(out, 1), 0u);
    // The position is past the end here, so even a relative move of 0 pulls it back to 6. From
    // there -10 would give -4 and stops at 0. The last argument is 1 for a move from the current
    // position and 0 for one from the start.
    EXPECT_EQ(music_source_seek(0, 1), 6);
    EXPECT_EQ(music_source_seek(-10, 1), 0);
    EXPECT_EQ(music_source_seek(100, 0), 6);
    music_source_close();
}

TEST(XmSource, KindsResourceAndFile) {
    EXPECT_FALSE(music_source_open("no such resource", 0, 0));
    EXPECT_FALSE(music_source_open("no such resource", 0, -3));
    EXPECT_FALSE(music_source_open("/nonexistent/module.xm", 0, 2));
    const char* name = "xm_source_test.bin";
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("abcdef", 1, 6, f);
    std::fclose(f);
    // Kind 7 opens a file by name. The size passed is 0, yet the seek below stops at 6, so the
    // length comes from the file itself.
    ASSERT_TRUE(music_source_open(name, 0, 7));
    char out[4] = {};
    EXPECT_EQ(music_source_seek(2, 0), 2);
    EXPECT_EQ(music_source_read(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "cde");
    // The read left the position at 5, so 10 further would be 15 and is held at the file's length.
    EXPECT_EQ(music_source_seek(10, 1), 6);
    // Closed before the removal because some systems refuse to delete a file that is still open.
    music_source_close();
    std::remove(name);
}

TEST(XmArena, HandsOutZeroedMemoryUntilDestroyed) {
    EXPECT_EQ(music_heap_alloc(16), nullptr);  // no arena
    ASSERT_TRUE(music_arena_create());
    // Odd sizes such as 1 and 3 would leave the next block unaligned if the arena did not round up
    // to 16 bytes.
    for (size_t size : {size_t{1}, size_t{100}, size_t{70000}, size_t{3}}) {
        unsigned char* p = static_cast<unsigned char*>(music_heap_alloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
        // Dirties the block after its check, so a later block overlapping it would fail its own
        // test for zeros.
        std::memset(p, 0xAB, size);
    }
    EXPECT_EQ(music_heap_alloc(size_t{1} << 40), nullptr);
    // Blocks are not freed one by one; destroying the arena ends them all, and allocation returns
    // null again as it did before the arena was created.
    music_arena_destroy();
    EXPECT_EQ(music_heap_alloc(16), nullptr);
}

}  // namespace
