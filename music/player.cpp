// player.cpp -- the music player: starts and stops songs, streams them to the sound device
//
// A song plays from one looping ring of 16 blocks (music_local.h's
// OutputRing) that the sound device (audio_device.h) plays round and round.
// music_play loads the module and renders all 16 blocks before the device
// starts; from then on the streaming step re-renders every block the device
// has finished with, so the song is produced about 15 blocks (350 ms) ahead of
// the ear and nothing is allocated while it plays.
//
// Who runs the streaming step is the build's choice (player_local.h): a
// streaming thread of the player's own (player_thread.cpp, the program) or
// the page's main thread whenever the browser's device has moved on
// (player_pump.cpp, the web edition).
//
// Threads: music/music_local.h holds the map of what runs where and what
// the streaming side shares.
//
// Limitations: one song at a time; a stream that falls behind catches up
// (the thread one block per 5 ms) and meanwhile the device replays older
// blocks; no message is ever shown, a song that cannot start simply does not
// play.
#include "music/music.h"

#include <algorithm>
#include <atomic>

#include "music/audio_device.h"
#include "music/player_local.h"

namespace {

constexpr uint32_t ring_bytes = sizeof(OutputRing);
constexpr int block_shift = 12;  // 4096 bytes, 1024 frames a block
// What music_set_volume(0) divides by: turns every sample into 0.
constexpr uint32_t silent_divisor = 0x7FFFFFD0;

}  // namespace

PlayerStateRecord PlayerState;

uint32_t music_playing_block() { return (audio_position() >> block_shift) & (XM_RING_BLOCKS - 1); }

void music_refill_block() {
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

    audio_play_loop(OutputRing, ring_bytes);
    if (!music_stream_start()) {
        music_stop();
        return nullptr;
    }
    return &PlayerState.device;
}

int music_stop() {
    music_stream_stop();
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
