// sdl_disk_test.cpp -- the player on the real SDL sound device, recorded by SDL's disk driver
//
// No display is needed: the device opens the audio subsystem only. The disk
// driver writes what the device was given at the pace of a real device, and
// silence while nothing plays, so the recording is aligned with the offline
// render by its first sounding frame.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "music/music.h"
#include "music/xm_offline.h"
#include "xm_module.h"

namespace {

std::vector<int16_t> read_samples(const std::string& name) {
    std::vector<int16_t> samples;
    if (FILE* file = std::fopen(name.c_str(), "rb")) {
        int16_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, sizeof(int16_t), 4096, file)) > 0)
            samples.insert(samples.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return samples;
}

size_t file_bytes(const char* name) {
    struct stat info {};
    return stat(name, &info) == 0 ? size_t(info.st_size) : 0;
}

size_t first_sounding(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i & ~size_t(1);
}

TEST(SdlDiskDevice, PlaysTheSongAsTheOfflineRenderHasIt) {
    char name[] = "/tmp/sdl_disk_test_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", name, 1);

    std::vector<uint8_t> module = build_xm(busy_song(4, 2));
    constexpr int blocks = 40;  // just under a second
    std::vector<int16_t> expected;
    ASSERT_EQ(xm_offline_open(module.data(), module.size()), 1);
    for (int b = 0; b < blocks; ++b) {
        const int16_t* block = xm_offline_render_block();
        expected.insert(expected.end(), block, block + 2048);
    }
    xm_offline_close();

    ASSERT_NE(music_play(module.data(), module.size(), 1), nullptr);
    // The driver writes at the pace of a real device: wait until it has
    // written the song's blocks and some silence before them.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (file_bytes(name) < expected.size() * 2 + 44100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(music_get_time(), 500u);
    music_stop();

    std::vector<int16_t> recorded = read_samples(name);
    std::remove(name);
    // A note fades in from silence, so the song's own first frames are 0 too.
    ASSERT_LT(first_sounding(expected), size_t(2048));
    ASSERT_GE(first_sounding(recorded), first_sounding(expected));
    size_t start = first_sounding(recorded) - first_sounding(expected);
    ASSERT_GE(recorded.size(), start + expected.size()) << "recorded " << recorded.size() / 2 << " frames";
    std::vector<int16_t> heard(recorded.begin() + long(start),
                               recorded.begin() + long(start + expected.size()));
    EXPECT_EQ(heard, expected);
}

}  // namespace
