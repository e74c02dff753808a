// player.cpp -- the music player: starts and stops songs, streams them to the sound device
//
// A song plays from one looping ring of 16 blocks (music_local.h's
// OutputRing) that the sound device (audio_device.h) plays round and round.
// music_play loads the module and renders all 16 blocks before the device
// starts; from then on the streaming thread re-renders every block the device
// has finished with, so the song is produced about 15 blocks (350 ms) ahead of
// the ear and nothing is allocated while it plays.
//
// Threads:
//   - the caller's thread (the viewer's main thread) runs every operation of
//     music/music.h: music_play (loading and the prefill included),
//     music_stop, pause, resume, volume and the queries;
//   - the streaming thread runs music_stream_thread only, and with it
//     xm_render_block. It exists from the end of the prefill until music_stop
//     has joined it, so the engine's records are never used by two threads at
//     once.
// Shared while the streaming thread runs, each a std::atomic:
//   PlayerState.stop_request   set by music_stop, polled every 5 ms
//   PlayerState.heard_level    written by the thread, read by music_get_level
//   render_index, BlockStatus, status_index
//                              written by the thread, read by the queries
//   output_divisor             written by music_set_volume, read per block
//   the device's position      moved by the device, read by the thread
// The ring itself is written by the thread only behind the device's
// position, and read by the device only at and ahead of it: the device
// publishes its position with release and the thread reads it with acquire;
// the thread announces every rendered block with audio_ring_written
// (release), which the device takes up (acquire) before it reads the ring.
//
// Limitations: one song at a time; a thread that falls behind catches up one
// block per 5 ms and meanwhile the device replays older blocks; no message is
// ever shown, a song that cannot start simply does not play.
#include "music/music.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "music/audio_device.h"
#include "music/music_local.h"

namespace {

constexpr uint32_t ring_bytes = sizeof(OutputRing);
constexpr int block_shift = 12;  // 4096 bytes, 1024 frames a block
constexpr auto poll_interval = std::chrono::milliseconds(5);
// What music_set_volume(0) divides by: turns every sample into 0.
constexpr uint32_t silent_divisor = 0x7FFFFFD0;

struct PlayerStateRecord {
    int device;  // 1 while the sound device is open; its address is the handle music_play returns
    std::thread thread;
    std::atomic<uint32_t> stop_request;
    // The level of the block heard just before the current one. The engine
    // keeps a block's level in the entry after the block's own, and the
    // render that follows the block's end (15 blocks ahead of the ear)
    // overwrites that entry at once; so the thread copies it here first.
    std::atomic<uint32_t> heard_level;
};
// music_stop brings it back to idle; it is also the reset for tests.
PlayerStateRecord PlayerState;

uint32_t playing_block() {
    return (audio_position() >> block_shift) & (XM_RING_BLOCKS - 1);
}

// Real-time scheduling where the system grants it to an ordinary process
// (a real-time limit, or the rights to it); otherwise the thread keeps the
// default priority.
void raise_stream_priority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0) return;
    param.sched_priority = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, param.sched_priority));
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

// Runs on the streaming thread: refills every block behind the one the
// device plays, never the one it plays.
void music_stream_thread() {
    raise_stream_priority();
    // The ring's size divides 2^32, so the block stays right when the byte
    // count wraps.
    uint32_t playing = playing_block();
    for (;;) {
        std::this_thread::sleep_for(poll_interval);
        if (PlayerState.stop_request.load(std::memory_order_acquire) != 0) return;
        if (render_index.load(std::memory_order_relaxed) == playing) {
            playing = playing_block();
            continue;
        }
        // The status index follows the block being heard: one step for every
        // block the device has finished with, taken before that block is
        // rendered anew (the render overwrites the time of the entry behind
        // the index).
        uint32_t status = (status_index.load(std::memory_order_relaxed) + 1) % XM_RING_BLOCKS;
        PlayerState.heard_level.store(BlockStatus[status].level.load(std::memory_order_relaxed),
                                      std::memory_order_relaxed);
        status_index.store(status, std::memory_order_relaxed);
        xm_render_block();
        audio_ring_written();
    }
}

const void* music_play(const void* source, uintptr_t size_or_module, int kind) {
    music_stop();
    if (source == nullptr) return nullptr;

    if (!audio_open()) return nullptr;
    PlayerState.device = 1;
    if (!music_song_open(source, size_or_module, kind)) {
        music_stop();
        return nullptr;
    }

    // The whole ring holds the song's first 16 blocks before the device
    // starts.
    do {
        xm_render_block();
    } while (render_index.load(std::memory_order_relaxed) != 0);

    PlayerState.stop_request.store(0, std::memory_order_relaxed);
    audio_play_loop(OutputRing, ring_bytes);
    try {
        PlayerState.thread = std::thread(music_stream_thread);
    } catch (const std::system_error&) {
        music_stop();
        return nullptr;
    }
    return &PlayerState.device;
}

int music_stop() {
    if (PlayerState.thread.joinable()) {
        PlayerState.stop_request.store(1, std::memory_order_release);
        PlayerState.thread.join();
    }
    // Only now that nothing renders may the device go and the song's arena
    // be released.
    if (PlayerState.device != 0) {
        audio_close();
        PlayerState.device = 0;
    }
    music_song_close();
    PlayerState.heard_level.store(0, std::memory_order_relaxed);
    return 0;
}

void music_pause() {
    if (PlayerState.device != 0) audio_pause();
}

void music_resume() {
    if (PlayerState.device != 0) audio_restart();
}

void music_set_volume(unsigned volume) {
    volume = std::min(volume, 64u);
    output_divisor.store(volume == 0 ? silent_divisor : 80 - volume, std::memory_order_relaxed);
}

uint32_t music_get_level() { return PlayerState.heard_level.load(std::memory_order_relaxed); }

uint32_t music_get_time() {
    uint32_t status = status_index.load(std::memory_order_relaxed) % XM_RING_BLOCKS;
    return BlockStatus[status].time.load(std::memory_order_relaxed);
}

const char* music_get_title() { return music_title; }
