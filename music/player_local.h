// player_local.h -- what the player's own files share (player.cpp and the
// streaming side, player_thread.cpp or player_pump.cpp); nothing of the
// engine uses it. Threads: see music/music_local.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "music/music_local.h"

struct PlayerStateRecord {
    int device;  // 1 while the sound device is open; its address is the handle music_play returns
    // The level of the block heard just before the current one. The engine
    // keeps a block's level in the entry after the block's own, and the
    // render that follows the block's end (15 blocks ahead of the ear)
    // overwrites that entry at once; so the streaming step copies it here first.
    std::atomic<uint32_t> heard_level;
};
// music_stop brings it back to idle; it is also the reset for tests.
extern PlayerStateRecord PlayerState;

// The block of the ring the device plays now, 0..15 (any thread).
uint32_t music_playing_block();
// The streaming step for one block the device has finished with: moves the
// queries' status on and renders the block anew (on the streaming side).
void music_refill_block();
// Starts the streaming side once the ring is prefilled and the device plays
// (false when it cannot, and the song is then stopped), and ends it again,
// waiting for it; the stop is harmless when nothing streams. The build picks
// the thread (player_thread.cpp) or the pump (player_pump.cpp).
bool music_stream_start();
void music_stream_stop();
