// replay_test.cpp -- rows, ticks, the volume column and the effects
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/xm/xm_test_util.h"

namespace {

// A semitone is 64 period units and a higher note has a smaller period, so C4 + 1 is 4544 and C4 +
// 20 is 4608 - 1280 = 3328, the figures the portamento cases end on.
constexpr int C4 = 49;  // pattern note of real note 48 with relative note 0: period 4608

// Each test loads a song built in memory and advances it with xm_tick alone, without mixing, then
// reads the engine's global state. That state outlives a test, so the song is closed after each
// one, also when an assertion has ended it early.
class XmReplay : public ::testing::Test {
protected:
    void TearDown() override { music_song_close(); }

    // Plays ticks one by one and returns what probe reads after each.
    std::vector<int> trace(const XmModuleSpec& spec, int ticks, const std::function<int()>& probe) {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns one. A failed load is therefore reported, but the ticks below
        // still run.
        EXPECT_TRUE(xm_test_load(spec));
        std::vector<int> values;
        for (int i = 0; i < ticks; ++i) {
            xm_tick();
            // The probe runs after the tick, so values[i] is the state that tick i leaves behind.
            // At speed 6, index 6 is the first tick of row 1.
            values.push_back(probe());
        }
        return values;
    }
    // (order, row) of every row start among the first ticks.
    std::vector<std::pair<int, int>> rows_played(const XmModuleSpec& spec, int ticks) {
        EXPECT_TRUE(xm_test_load(spec));
        std::vector<std::pair<int, int>> rows;
        for (int i = 0; i < ticks; ++i) {
            xm_tick();
            // Checked after xm_tick, when order and row name the row that the tick has just
            // played. A row that lasts several ticks is recorded once, on its tick 0, while a
            // repeated row is recorded again on each pass.
            if (xm_song.played_tick == 0) rows.emplace_back(xm_song.order, xm_song.row);
        }
        return rows;
    }
};

Channel& ch0() { return xm_channels[0]; }

// One channel, a note on row 0 with the given cells after it.
XmModuleSpec single(std::vector<PatternCell> cells, int rows = 8) {
    return xm_one_pattern(1, rows, std::move(cells));
}

// One effect under test. The cells go on successive rows from row 0 of a single channel, and
// expected needs exactly as many entries as ticks, since the two vectors are compared whole. Speed
// comes last and has a default, so a case may leave it out.
struct EffectCase {
    const char* name;
    std::vector<PatternCell> cells;
    int ticks;
    std::function<int()> probe;
    std::vector<int> expected;
    uint16_t speed = 6;
};

// Table-driven: every case loads its own song, so nothing carries over from one to the next.
// Values for tick 0 and for later ticks stand side by side in expected, which shows whether an
// effect acts once, on later ticks or on all of them.
TEST_F(XmReplay, EffectsOnFirstAndLaterTicks) {
    // Slides move the period by four times the parameter on each tick after the first. With 1FF
    // that is 1020: note 96 starts at 1600, goes to 580, and the next step would pass below 1, so
    // it stays at 1.
    auto period = [] { return ch0().period; };
    // Arpeggio leaves the period alone and shows up here, in units of 64 per semitone: +7 is 448
    // and +3 is 192.
    auto offset = [] { return ch0().period_offset; };
    // A set volume in the volume column is the byte less 0x10, so 0x38 gives 40. The limits are 0
    // and 64: A0F from 32 gives 17, 2, and then 0 instead of -13.
    auto volume = [] { return ch0().volume; };
    // A restarted note moves between a channel's two voices, 0 and 32 here, so a changed index
    // shows a restart. E92 reads 0, 0, 32, 32, 0: it restarts on ticks 2 and 4.
    auto voice = [] { return static_cast<int>(ch0().voice->index); };
    // Tone portamento must end on the target and not step over it. For 303 the step is 12 and the
    // distance 64: five ticks reach 4548, tick 0 of the next row does not move, and the last step
    // covers only the remaining 4 to 4544.
    const EffectCase cases[] = {
        {"arpeggio 037 at speed 6: base, +7, +3",
         {xm_cell(C4, 1, 0, 0, 0x37)},
         6,
         offset,
         {0, 448, 192, 0, 448, 192}},
        {"1xx stops at period 1", {xm_cell(96, 1, 0, 1, 0xFF)}, 4, period, {1600, 580, 1, 1}},
        {"2xx has no limit", {xm_cell(C4, 1, 0, 2, 0xFF)}, 3, period, {4608, 5628, 6648}},
        {"303 moves 12 a tick and stops on the note",
         {xm_cell(C4, 1), xm_cell(C4 + 1, 0, 0, 3, 3), xm_cell(0, 0, 0, 3, 0)},
         18,
         period,
         {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4596, 4584, 4572, 4560, 4548, 4548, 4544, 4544, 4544,
          4544, 4544}},
        {"303 downwards moves 12 a tick and stops on the note",
         {xm_cell(C4 + 1, 1), xm_cell(C4, 0, 0, 3, 3), xm_cell(0, 0, 0, 3, 0)},
         18,
         period,
         {4544, 4544, 4544, 4544, 4544, 4544, 4544, 4556, 4568, 4580, 4592, 4604, 4604, 4608, 4608, 4608,
          4608, 4608}},
        {"volume column F5 moves 320 a tick",
         {xm_cell(C4, 1), xm_cell(C4 + 20, 0, 0xF5)},
         12,
         period,
         {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4288, 3968, 3648, 3328, 3328}},
        {"tone portamento does not restart the sample",
         {xm_cell(C4, 1), xm_cell(C4 + 5, 1, 0, 3, 3)},
         7,
         voice,
         {0, 0, 0, 0, 0, 0, 0}},
        {"a new note moves to the twin voice",
         {xm_cell(C4, 1), xm_cell(C4 + 5, 1)},
         7,
         voice,
         {0, 0, 0, 0, 0, 0, 32}},
        {"R35 retriggers on tick 5 with volume 36",
         {xm_cell(C4, 1, 0x38, 0x1B, 0x35)},
         6,
         volume,
         {40, 40, 40, 40, 40, 36}},
        {"EC0 never cuts", {xm_cell(C4, 1, 0x38, 0xE, 0xC0)}, 6, volume, {40, 40, 40, 40, 40, 40}},
        {"EC3 cuts on tick 3", {xm_cell(C4, 1, 0x38, 0xE, 0xC3)}, 6, volume, {40, 40, 40, 0, 0, 0}},
        {"C50 clamps to 64", {xm_cell(C4, 1, 0, 0xC, 0x50)}, 1, volume, {64}},
        {"A0F slides down on later ticks", {xm_cell(C4, 1, 0x30, 0xA, 0x0F)}, 4, volume, {32, 17, 2, 0}},
        {"E1y and E2y slide once",
         {xm_cell(C4, 1, 0, 0xE, 0x13), xm_cell(0, 0, 0, 0xE, 0x22)},
         7,
         period,
         {4596, 4596, 4596, 4596, 4596, 4596, 4604}},
        {"EA4 slides up once, EB0 without an EBy before does nothing",
         {xm_cell(C4, 1, 0x30, 0xE, 0xA4), xm_cell(0, 0, 0, 0xE, 0xB0)},
         7,
         volume,
         {36, 36, 36, 36, 36, 36, 36}},
        {"X1y extra-fine portamento", {xm_cell(C4, 1, 0, 0x21, 0x13)}, 2, period, {4605, 4605}},
        {"ED2 starts the note on tick 2",
         {xm_cell(C4, 1, 0, 0xE, 0xD2)},
         4,
         [] { return ch0().voice->sample != nullptr; },
         {0, 0, 1, 1}},
        {"E92 retriggers every other tick", {xm_cell(C4, 1, 0, 0xE, 0x92)}, 5, voice, {0, 0, 32, 32, 0}},
        {"T11 two ticks on, two off",
         {xm_cell(C4, 1, 0x38, 0x1D, 0x11)},
         6,
         [] { return ch0().volume_offset; },
         {0, 0, 0, -40, -40, 0}},
        {"T21 three on, two off",
         {xm_cell(C4, 1, 0x38, 0x1D, 0x21)},
         6,
         [] { return ch0().volume_offset; },
         {0, 0, 0, 0, -40, -40}},
        {"K00 releases on tick 0",
         {xm_cell(C4, 1), xm_cell(0, 0, 0, 0x14, 0)},
         7,
         [] { return int(ch0().released); },
         {0, 0, 0, 0, 0, 0, 1}},
        {"note 97 releases",
         {xm_cell(C4, 1), xm_cell(97)},
         7,
         [] { return int(ch0().released); },
         {0, 0, 0, 0, 0, 0, 1}},
        {"8xx and E8y set panning",
         {xm_cell(C4, 1, 0, 8, 0x40), xm_cell(0, 0, 0, 0xE, 0x8C)},
         7,
         [] { return ch0().panning; },
         {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xC0}},
        {"P0F slides panning down",
         {xm_cell(C4, 1, 0, 0x19, 0x0F)},
         3,
         [] { return ch0().panning; },
         {128, 113, 98}},
        {"G and H0F set and slide the global volume",
         {xm_cell(C4, 1, 0, 0x10, 0x30), xm_cell(0, 0, 0, 0x11, 0x0F)},
         9,
         [] { return xm_song.global_volume; },
         {48, 48, 48, 48, 48, 48, 48, 33, 18}},
        {"F00 plays a row per tick",
         {xm_cell(C4, 1, 0, 0xF, 0)},
         3,
         [] { return int(xm_song.row); },
         {0, 1, 2}},
        {"F1F sets speed 31", {xm_cell(C4, 1, 0, 0xF, 0x1F)}, 1, [] { return int(xm_song.speed); }, {31}},
        {"F20 sets 32 BPM",
         {xm_cell(C4, 1, 0, 0xF, 0x20)},
         1,
         [] { return int(xm_song.samples_per_tick); },
         {3445}},
        {"EE2 makes the row last 18 ticks",
         {xm_cell(C4, 1, 0, 0xE, 0xE2)},
         19,
         [] { return int(xm_song.row); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"9xx beyond the loop end with a note starts the empty sample",
         {xm_cell(C4, 1, 0, 9, 0x01)},
         1,
         [] { return int(ch0().voice->sample == &xm_empty_sample); },
         {1}},
        {"9xx beyond the loop end without a note resets the offset",
         {xm_cell(C4, 1), xm_cell(0, 0, 0, 9, 0x01)},
         7,
         [] { return int(ch0().update_flags & (XM_UPDATE_TRIGGER | XM_UPDATE_OFFSET_RESET)); },
         {XM_UPDATE_TRIGGER, 0, 0, 0, 0, 0, XM_UPDATE_OFFSET_RESET}},
    };
    for (const EffectCase& c : cases) {
        std::vector<PatternCell> cells;
        for (size_t i = 0; i < c.cells.size(); ++i) cells.push_back(c.cells[i]);
        XmModuleSpec spec = single(cells);
        spec.speed = c.speed;
        // The name is printed on failure, as all cases share this one line.
        EXPECT_EQ(trace(spec, c.ticks, c.probe), c.expected) << c.name;
    }
}

// Reads the state after tick 0 and again after tick 2, which separates the fine slides, done once,
// from those that go on. The note itself starts at volume 64 and panning 128. With 0x62 the volume
// is 62, then 60, then 58; with 0x83 it is 61 and stays there. Slides up cannot show a change,
// since 64 is already the maximum.
TEST_F(XmReplay, VolumeColumn) {
    struct Case {
        const char* name;
        uint8_t volume_byte;
        int volume, panning;      // after tick 0
        int volume_2, panning_2;  // after tick 2
    } cases[] = {
        {"set", 0x30, 32, 128, 32, 128},
        {"set 64", 0x50, 64, 128, 64, 128},
        {"0x51 does nothing", 0x51, 64, 128, 64, 128},
        {"slide down acts on tick 0 too", 0x62, 62, 128, 58, 128},
        {"slide up", 0x72, 64, 128, 64, 128},
        {"fine down only on tick 0", 0x83, 61, 128, 61, 128},
        {"fine up", 0x93, 64, 128, 64, 128},
        {"panning", 0xC4, 64, 64, 64, 64},
        {"panning slide left", 0xD3, 64, 125, 64, 119},
        {"panning slide right", 0xE3, 64, 131, 64, 137},
    };
    for (const Case& c : cases) {
        XmModuleSpec spec = single({xm_cell(C4, 1, c.volume_byte)});
        ASSERT_TRUE(xm_test_load(spec));
        xm_tick();
        EXPECT_EQ(ch0().volume, c.volume) << c.name;
        EXPECT_EQ(ch0().panning, c.panning) << c.name;
        // Two more ticks bring the song to tick 2; the values after tick 1 are not looked at.
        xm_tick();
        xm_tick();
        EXPECT_EQ(ch0().volume, c.volume_2) << c.name;
        EXPECT_EQ(ch0().panning, c.panning_2) << c.name;
    }
}

// Makes count patterns of equal size, with order i playing pattern i. Despite its name,
// cells_of_pattern0 can reach any of them: an index counts cells through all patterns in a row,
// channel by channel within a row. With 64 rows and one channel, 4 * 64 + 5 is row 5 of pattern 4.
XmModuleSpec orders_of(int count, int rows, std::vector<std::pair<int, PatternCell>> cells_of_pattern0,
                       int channels = 1) {
    XmModuleSpec spec;
    spec.channels = channels;
    // At speed 1 a tick is a whole row, so the tests can use an index into rows_played as a count
    // of rows.
    spec.speed = 1;
    for (int i = 0; i < count; ++i) {
        XmPatternSpec p;
        p.rows = rows;
        spec.patterns.push_back(p);
        spec.orders.resize(count);
        spec.orders[i] = static_cast<uint8_t>(i);
    }
    for (auto& [index, cell] : cells_of_pattern0) {
        int pattern = index / (rows * channels);
        auto& cells = spec.patterns[pattern].cells;
        // A pattern gets its full grid only when a cell is placed in it; the others keep an empty
        // cell list. Resizing again for a second cell in the same pattern changes nothing and
        // keeps the first.
        cells.resize(rows * channels);
        cells[index % (rows * channels)] = cell;
    }
    spec.instruments.push_back(xm_simple_instrument({0, 0}));
    return spec;
}

// Each block builds its own song and checks the row played right after the jump, where both the
// order and the row must be right.
TEST_F(XmReplay, BreaksJumpsAndLoops) {
    using Rows = std::vector<std::pair<int, int>>;
    // D32 on order 4 of 10: row 32 of order 5.
    {
        // The parameter is read as two decimal digits, so 0x32 means row 32 and not row 50.
        XmModuleSpec spec = orders_of(10, 64, {{4 * 64 + 5, xm_cell(0, 0, 0, 0xD, 0x32)}});
        Rows rows = rows_played(spec, 4 * 64 + 7);
        EXPECT_EQ(rows[4 * 64 + 5], std::make_pair(4, 5));
        EXPECT_EQ(rows[4 * 64 + 6], std::make_pair(5, 32));
    }
    // D32 on the last order: row 32 of order 0; running off the end: the restart position.
    {
        XmModuleSpec spec = orders_of(2, 64, {{64 + 1, xm_cell(0, 0, 0, 0xD, 0x32)}});
        Rows rows = rows_played(spec, 64 + 3);
        EXPECT_EQ(rows[64 + 2], std::make_pair(0, 32));
        // Three orders of four rows take 12 ticks, so entry 12 is the first row after the song's
        // end and shows where it restarts.
        XmModuleSpec plain = orders_of(3, 4, {});
        plain.restart = 1;
        rows = rows_played(plain, 13);
        EXPECT_EQ(rows[12], std::make_pair(1, 0));
        plain.restart = 3;  // not below the song length: order 0
        rows = rows_played(plain, 13);
        EXPECT_EQ(rows[12], std::make_pair(0, 0));
    }
    // B07 left of D10: row 10 of order 7; right of it: row 0 of order 7.
    for (bool jump_left : {true, false}) {
        PatternCell b = xm_cell(0, 0, 0, 0xB, 7), d = xm_cell(0, 0, 0, 0xD, 0x10);
        // With two channels, indices 0 and 1 are both on row 0, so the jump and the break meet on
        // one row and only their order from left to right differs. A jump read last puts the row
        // back to 0; a break read last keeps the order that the jump chose.
        XmModuleSpec spec = orders_of(10, 64, {{0, jump_left ? b : d}, {1, jump_left ? d : b}}, 2);
        Rows rows = rows_played(spec, 2);
        EXPECT_EQ(rows[1], std::make_pair(7, jump_left ? 10 : 0)) << jump_left;
    }
    // A break beyond the pattern's rows: row 0 of the next order.
    {
        XmModuleSpec spec = orders_of(3, 16, {{2, xm_cell(0, 0, 0, 0xD, 0x20)}});
        Rows rows = rows_played(spec, 4);
        EXPECT_EQ(rows[3], std::make_pair(1, 0));
    }
    // E60 on row 8 and E62 on row 11: rows 8..11 three times, then row 12.
    {
        XmModuleSpec spec =
            orders_of(1, 16, {{8, xm_cell(0, 0, 0, 0xE, 0x60)}, {11, xm_cell(0, 0, 0, 0xE, 0x62)}});
        // 8 rows before the loop, 3 passes of 4 rows and 1 row after it make 21 ticks.
        Rows rows = rows_played(spec, 21);
        Rows expected;
        for (int r = 0; r < 8; ++r) expected.emplace_back(0, r);
        for (int pass = 0; pass < 3; ++pass)
            for (int r = 8; r < 12; ++r) expected.emplace_back(0, r);
        expected.emplace_back(0, 12);
        EXPECT_EQ(rows, expected);
    }
}

// Row 40 exists in the pattern that holds the break, which has 64 rows, but not in the next one,
// which has 8. The limit must therefore come from the pattern being entered, not the one being
// left.
TEST_F(XmReplay, PendingRowBeyondAShorterPatternPlaysItsFirstRow) {
    XmModuleSpec spec = orders_of(2, 64, {{0, xm_cell(0, 0, 0, 0xD, 0x40)}});
    spec.patterns[1].rows = 8;
    std::vector<std::pair<int, int>> rows = rows_played(spec, 3);
    EXPECT_EQ(rows[1], std::make_pair(1, 0));
    // The song goes on normally from there, so the row that was asked for is not still pending.
    EXPECT_EQ(rows[2], std::make_pair(1, 1));
}

}  // namespace
