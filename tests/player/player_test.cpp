// player_test.cpp -- the music player: sources, failures, streaming, pause, volume, queries
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/content.h"
#include "player_support.h"
#include "xm_module.h"

namespace {

// Runs the music player against the capture device, which plays only when a test asks it to and
// keeps a record of what was heard. Most tests render a module offline first, start the same
// module with music_play, step the device with play_blocks and compare the record with the render
// sample by sample. The device's event list shows the order of opening, playing, resetting and
// closing. Player, device and volume are shared by the whole process, so the fixture puts them
// back around each test.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The song is stopped before the capture device is reset, so that no streaming thread is
        // still using the device when its state is cleared.
        music_stop();
        audio_capture_reset();
        // 64 is full volume, at which samples pass unscaled; the comparisons with the offline
        // render depend on it.
        music_set_volume(64);
    }
    void TearDown() override {
        music_stop();
        audio_capture_reset();
        music_set_volume(64);
    }
};

std::vector<int16_t> first_blocks(const std::vector<int16_t>& samples, int blocks) {
    // Asking for more blocks than there are gives all the samples instead of reading past the end.
    size_t n = std::min(samples.size(), size_t(blocks) * block_samples);
    return std::vector<int16_t>(samples.begin(), samples.begin() + long(n));
}

std::string write_temp_file(const std::vector<uint8_t>& bytes) {
    // mkstemp writes the final name into this array, so it has to be a writable copy and not a
    // pointer to the literal. The caller removes the file.
    char name[] = "/tmp/player_test_XXXXXX";
    int fd = mkstemp(name);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    return name;
}

// ---- streaming ----

TEST_F(PlayerTest, StreamedOutputEqualsTheOfflineRender) {
    // 40 blocks: the ring goes round more than twice, every block re-rendered
    // by the thread.
    std::vector<uint8_t> module = build_xm(busy_song());
    OfflineRender offline = render_offline(module, 40);
    // render_offline gives back an empty result when the module does not load; this stops the test
    // there, before the player is started.
    ASSERT_EQ(offline.samples.size(), size_t(40 * block_samples));

    ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr);
    int heard = 0;
    for (int i = 0; i < 8; ++i) {
        play_blocks(5, heard);
        // A fatal assertion inside play_blocks leaves only that helper, so the test has to check
        // for it and return by itself.
        if (HasFatalFailure()) return;
        // Now and then the device dawdles: the thread must wait for it and
        // not render ahead into the block being played.
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
    }
    EXPECT_EQ(audio_capture_record(), offline.samples);
}

TEST_F(PlayerTest, PauseHoldsTheSongAndResumeGoesOnWithNoBlockSkipped) {
    std::vector<uint8_t> module = build_xm(busy_song());
    OfflineRender offline = render_offline(module, 30);

    ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr);
    int heard = 0;
    play_blocks(5, heard);
    uint32_t time_before = music_get_time();
    music_pause();
    // A paused device consumes no frames, so the record gains nothing here and can still be
    // compared as one unbroken run of 5 + 25 blocks.
    EXPECT_EQ(audio_capture_play(block_frames), 0u);
    // Several polls of the thread: nothing may be rendered meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Five blocks were heard before the pause, so the index has to stay at 5 however often the
    // thread polls.
    EXPECT_EQ(status_index.load(), 5u);
    EXPECT_EQ(music_get_time(), time_before);
    music_resume();
    // heard goes on from 5, because play_blocks waits for the number of blocks refilled since the
    // song started, and a pause does not restart that count.
    play_blocks(25, heard);
    EXPECT_EQ(audio_capture_record(), offline.samples);
}

TEST_F(PlayerTest, SecondModuleStopsTheFirstCompletelyAndStartsFromItsBeginning) {
    std::vector<uint8_t> first = build_xm(busy_song(4, 2));
    TestModule second_song = busy_song(6, 1);
    second_song.title = "the second";
    std::vector<uint8_t> second = build_xm(second_song);
    OfflineRender offline = render_offline(second, 20);

    ASSERT_NE(music_play(first.data(), first.size(), 1), nullptr);
    int heard = 0;
    play_blocks(3, heard);
    // Only the recorded samples of the first song are dropped; the event list keeps its open and
    // play, which the check below expects.
    audio_capture_clear_record();
    ASSERT_NE(music_play(second.data(), second.size(), 1), nullptr);
    // The first device was reset and closed before the second was opened,
    // and its thread asked for no position after the reset.
    EXPECT_EQ(audio_capture_events(), "open play reset close open play");
    EXPECT_EQ(audio_capture_stray_queries(), 0u);
    EXPECT_STREQ(music_get_title(), "the second");
    // The refill count starts again with the new song, so heard has to as well, or play_blocks
    // would wait for a number that is not due.
    heard = 0;
    play_blocks(20, heard);
    EXPECT_EQ(audio_capture_record(), offline.samples);
}

// ---- where the module comes from ----

TEST_F(PlayerTest, EverySourceKindPlaysTheSameModule) {
    std::vector<uint8_t> module = build_xm(busy_song());
    std::string file = write_temp_file(module);
    OfflineRender offline = render_offline(module, 4);
    struct Case {
        const char* name;
        const void* source;
        uintptr_t size;
        int kind;
    } cases[] = {
        {"memory", module.data(), module.size(), 1},
        {"file", file.c_str(), 0, 2},
        {"a kind above 2 reads a file", file.c_str(), 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the samples and events of the previous case, so that the record holds this song
        // from its first block.
        audio_capture_reset();
        ASSERT_NE(music_play(c.source, c.size, c.kind), nullptr);
        EXPECT_STREQ(music_get_title(), "player test");
        int heard = 0;
        play_blocks(4, heard);
        EXPECT_EQ(audio_capture_record(), offline.samples);
        music_stop();
    }
    std::remove(file.c_str());
}

TEST_F(PlayerTest, ResourceKindPlaysTheEmbeddedModule) {
    const ContentResource* resource = content_find("module");
    if (resource == nullptr) GTEST_SKIP() << "no embedded module in this build";
    std::vector<uint8_t> module(resource->data, resource->data + resource->size);
    OfflineRender offline = render_offline(module, 4);
    ASSERT_EQ(offline.samples.size(), size_t(4 * block_samples));
    // Zero and every negative kind tried here, down to the smallest int, take the source as a
    // resource name.
    for (int kind : {0, -1, INT_MIN}) {
        SCOPED_TRACE(kind);
        audio_capture_reset();
        ASSERT_NE(music_play("module", 0, kind), nullptr);
        int heard = 0;
        play_blocks(4, heard);
        EXPECT_EQ(audio_capture_record(), offline.samples);
        music_stop();
    }
}

// ---- songs that cannot start ----

TEST_F(PlayerTest, StartFailuresReturnNullAndLeaveThePlayerIdle) {
    std::vector<uint8_t> good = build_xm(busy_song());
    std::vector<uint8_t> not_xm = good;
    // Changes the fourth byte only, so the data keeps its length and fails on its opening letters
    // alone.
    not_xm[3] = 'x';  // "Extx..."
    std::vector<uint8_t> too_short(good.begin(), good.begin() + 3);
    struct Case {
        const char* name;
        const void* source;
        uintptr_t size;
        int kind;
        bool device_fails;
        const char* events;  // what the failing call did to the device
    } cases[] = {
        {"null source", nullptr, 0, 0, false, ""},
        {"null source of the memory kind", nullptr, 100, 1, false, ""},
        {"missing resource", "no such resource", 0, 0, false, "open reset close"},
        {"missing resource, negative kind", "no such resource", 0, -5, false, "open reset close"},
        {"data not beginning with Exte", not_xm.data(), not_xm.size(), 1, false, "open reset close"},
        {"three bytes of a module", too_short.data(), too_short.size(), 1, false, "open reset close"},
        {"empty memory", good.data(), 0, 1, false, "open reset close"},
        {"missing file", "/nonexistent/song.xm", 0, 2, false, "open reset close"},
        {"missing file, kind above 2", "/nonexistent/song.xm", 0, 3, false, "open reset close"},
        {"no sound device", good.data(), good.size(), 1, true, "fail"},
    };
    // A null source is refused before the device is touched. The other bad sources are found out
    // only after the device was opened, which is then reset and closed again. When the opening
    // itself fails, there is nothing to close and "fail" stands alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio_capture_reset();
        // Whatever played before is stopped by the failing call.
        ASSERT_NE(music_play(good.data(), good.size(), 1), nullptr);
        int heard = 0;
        play_blocks(2, heard);
        // Every failing call, even one with a null source, first ends the song that was playing,
        // which adds a reset and a close to its open and play.
        std::string before = audio_capture_events() + " reset close";
        // Armed only now, after the good song has opened the device, so that the failure hits the
        // call under test.
        if (c.device_fails) audio_capture_fail_next_open();
        EXPECT_EQ(music_play(c.source, c.size, c.kind), nullptr);
        EXPECT_EQ(audio_capture_events(), *c.events ? before + " " + c.events : before);
        EXPECT_FALSE(audio_capture_is_open());
        EXPECT_STREQ(music_get_title(), "");
        EXPECT_EQ(music_get_level(), 0u);
        EXPECT_EQ(music_get_time(), 0u);
        EXPECT_EQ(audio_capture_stray_queries(), 0u);
        // Pause and resume on an idle player touch no device.
        std::string idle = audio_capture_events();
        music_pause();
        music_resume();
        EXPECT_EQ(audio_capture_events(), idle);
    }
}

// ---- volume ----

TEST_F(PlayerTest, VolumeScalesEveryBlockRenderedAfterIt) {
    std::vector<uint8_t> module = build_xm(busy_song());
    // 20 blocks are more than the 16 of the ring, so both the blocks filled at the start and those
    // the thread renders later are checked.
    OfflineRender full = render_offline(module, 20);
    struct Case {
        unsigned volume;
        int divisor;  // 0: silence
    } cases[] = {{0, 0}, {1, 79}, {32, 48}, {63, 17}, {64, 16}, {65, 16}, {1000, 16}, {UINT_MAX, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        audio_capture_reset();
        // Set before the start, so that the blocks which fill the ring at first are scaled too.
        music_set_volume(c.volume);
        ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr);
        int heard = 0;
        play_blocks(20, heard);
        std::vector<int16_t> expected(full.samples.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = c.divisor == 0 ? 0 : int16_t(full.samples[i] * 16 / c.divisor);
        EXPECT_EQ(audio_capture_record(), expected);
        music_stop();
    }
}

TEST_F(PlayerTest, VolumeChangeIsHeardAfterTheBlocksAlreadyInTheRing) {
    std::vector<uint8_t> module = build_xm(busy_song());
    OfflineRender full = render_offline(module, 24);
    ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr);
    int heard = 0;
    // play_blocks returns only once the thread has refilled the blocks heard, so exactly 16..18
    // are rendered at full volume before the change, and the boundary does not depend on timing.
    play_blocks(3, heard);
    music_set_volume(0);
    play_blocks(21, heard);
    // Blocks 3..15 of the first round and 16..18, rendered while 0..2 were
    // heard, were in the ring already; block 19 is the first rendered silent.
    std::vector<int16_t> expected = first_blocks(full.samples, 19);
    // Appends zeros for the last five blocks, 19 to 23.
    expected.resize(24 * block_samples, 0);
    EXPECT_EQ(audio_capture_record(), expected);
}

// ---- queries ----

uint32_t mean_level(const std::vector<int16_t>& samples, int block) {
    uint32_t left = 0, right = 0;
    // Widening to int before abs keeps -32768 from overflowing, and 1024 such values add up to
    // 2^25, well within 32 bits.
    for (int i = 0; i < block_frames; ++i) {
        left += uint32_t(std::abs(int(samples[size_t(block * block_samples + 2 * i)])));
        right += uint32_t(std::abs(int(samples[size_t(block * block_samples + 2 * i + 1)])));
    }
    // Shifting by 10 divides by the 1024 frames of a block. The left mean goes in the upper 16
    // bits and the right in the lower: means of 256 and 3 give 0x01000003.
    return (left >> 10) << 16 | (right >> 10);
}

TEST_F(PlayerTest, QueriesFollowTheBlockBeingHeard) {
    std::vector<uint8_t> module = build_xm(busy_song());
    OfflineRender offline = render_offline(module, 40);
    ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr);
    EXPECT_STREQ(music_get_title(), "player test");
    // Nothing has been heard before the first block.
    EXPECT_EQ(music_get_level(), 0u);
    // The time is already the end of block 0 before any of it was played, while the level is still
    // 0.
    EXPECT_EQ(music_get_time(), offline.time_ms[0]);
    int heard = 0;
    // Starts at 1 because the first pass plays block 0 and leaves the device at block 1. The last
    // pass reaches block 39, the last one rendered offline.
    for (int block = 1; block < 40; ++block) {
        SCOPED_TRACE(block);
        play_blocks(1, heard);
        // Now block `block` is heard: its end time, the level of the one before.
        EXPECT_EQ(music_get_time(), offline.time_ms[size_t(block)]);
        EXPECT_EQ(music_get_level(), mean_level(audio_capture_record(), block - 1));
    }
    // Guards against a song so quiet that the comparisons above would hold with nothing but zeros.
    EXPECT_NE(music_get_level(), 0u);

    // A start with a null source stops the current song, so the title, level and time have to read
    // as on an idle player.
    EXPECT_EQ(music_play(nullptr, 0, 0), nullptr);
    EXPECT_STREQ(music_get_title(), "");
    EXPECT_EQ(music_get_level(), 0u);
    EXPECT_EQ(music_get_time(), 0u);
    EXPECT_EQ(music_stop(), 0);
}

}  // namespace
