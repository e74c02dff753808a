// player_pump.cpp -- the player's streaming step without a thread, for the
// web edition
//
// The browser gives the page no thread to spare (threads would need
// SharedArrayBuffer and cross-origin isolation), so the streaming step runs
// on the page's main thread: the sound device calls it each time its position
// has moved (audio_web.h), about every 1024 frames, and it refills every
// block the device has finished with. It runs between frames, never during
// one, so nothing is shared and every atomic is only a plain word here.
#include <atomic>

#include "music/audio_web.h"
#include "music/player_local.h"

namespace {

// Every block behind the one the device plays, never the one it plays.
void pump() {
    const uint32_t playing = music_playing_block();
    while (render_index.load(std::memory_order_relaxed) != playing) music_refill_block();
}

}  // namespace

bool music_stream_start() {
    audio_web_set_listener(pump);
    return true;
}

void music_stream_stop() { audio_web_set_listener(nullptr); }
