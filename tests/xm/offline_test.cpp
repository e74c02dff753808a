// offline_test.cpp -- the offline renderer: the song's first loop, tick reports
#include <gtest/gtest.h>

#include <vector>

#include "music/xm_offline.h"
#include "tests/xm/xm_test_util.h"

namespace {

// Checks the offline renderer against frame counts worked out by hand. Modules are built in memory
// by song(), turned into bytes by build_xm() and handed to the xm_offline functions. At speed 1 a
// row lasts one tick, so a song's length is its row count times 882 (44100 x 2.5 / 125). The tick
// test sets its observer before it opens the module and reads row and tick inside the callback;
// the last test instead opens a named resource through music_song_open().
constexpr uint64_t tick_frames = 882;  // at 125 BPM

// count orders of rows rows each at one tick per row, with cells placed by
// (order, row, cell).
struct Placed {
    int order, row;
    PatternCell cell;
};
XmModuleSpec song(int count, int rows, std::vector<Placed> placed, uint16_t restart = 0) {
    XmModuleSpec spec;
    spec.speed = 1;
    spec.restart = restart;
    spec.orders.clear();
    for (int i = 0; i < count; ++i) {
        XmPatternSpec p;
        p.rows = rows;
        p.cells.resize(rows);
        spec.patterns.push_back(p);
        spec.orders.push_back(static_cast<uint8_t>(i));
    }
    for (const Placed& p : placed) spec.patterns[p.order].cells[p.row] = p.cell;
    spec.instruments.push_back(xm_simple_instrument({0, 0}));
    return spec;
}

TEST(XmOffline, FirstLoop) {
    struct Case {
        const char* name;
        XmModuleSpec spec;
        // Rows played before the song comes back to one it has played. The break-back case plays 4
        // rows of order 0, then row 0 of order 1, which jumps: 5. The pattern loop plays row 0,
        // rows 1 and 2 three times, then row 3: 8.
        uint64_t rows_before_loop;
    } cases[] = {
        {"runs off the end", song(2, 4, {}), 8},
        {"restart position counts as a loop", song(3, 4, {}, 2), 12},
        {"jump back", song(3, 4, {{1, 3, xm_cell(0, 0, 0, 0xB, 0)}}), 8},
        {"break back into played rows", song(2, 4, {{1, 0, xm_cell(0, 0, 0, 0xB, 0)}}), 5},
        {"pattern loop repeats are not the song's loop",
         song(1, 4, {{0, 1, xm_cell(0, 0, 0, 0xE, 0x60)}, {0, 2, xm_cell(0, 0, 0, 0xE, 0x62)}}), 8},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = build_xm(c.spec);
        EXPECT_EQ(xm_offline_song_frames(bytes.data(), bytes.size(), 1000000),
                  c.rows_before_loop * tick_frames)
            << c.name;
    }
    EXPECT_EQ(xm_offline_song_frames(nullptr, 0, 5000), 0u);
}

TEST(XmOffline, ReportsEveryTickWithItsFrame) {
    XmModuleSpec spec = song(1, 4, {});
    spec.speed = 3;
    std::vector<uint8_t> bytes = build_xm(spec);
    struct Seen {
        uint64_t frame;
        int row, tick;
    };
    std::vector<Seen> seen;
    xm_offline_observe_ticks(
        [](uint64_t frame, void* user) {
            static_cast<std::vector<Seen>*>(user)->push_back({frame, xm_offline_row(), xm_offline_tick()});
        },
        &seen);
    ASSERT_TRUE(xm_offline_open(bytes.data(), bytes.size()));
    for (int b = 0; b < 4; ++b) ASSERT_NE(xm_offline_render_block(), nullptr);
    EXPECT_EQ(xm_offline_frames(), 4u * 1024);
    EXPECT_EQ(xm_offline_speed(), 3);
    EXPECT_EQ(xm_offline_bpm(), 125);
    xm_offline_close();
    // seen is a local, so the callback must be taken out before the test returns, or a later
    // render would write to a dead vector.
    xm_offline_observe_ticks(nullptr, nullptr);
    // Tick 4 starts at frame 3528; tick 5 would start at 4410, past the end.
    ASSERT_EQ(seen.size(), 5u);  // ticks starting within 4096 frames
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frame, i * tick_frames);
        EXPECT_EQ(seen[i].row, static_cast<int>(i / 3));
        EXPECT_EQ(seen[i].tick, static_cast<int>(i % 3));
    }
    EXPECT_EQ(xm_offline_render_block(), nullptr);  // closed
}

TEST(XmOffline, TheIssuesModuleLoadsAsAResource) {
    ASSERT_TRUE(music_song_open("module", 0, 0));
    EXPECT_STRNE(music_title, "");
    EXPECT_GT(xm_song.channel_count, 0u);
    for (int b = 0; b < 16; ++b) xm_render_block();
    music_song_close();
    EXPECT_STREQ(music_title, "");
}

}  // namespace
