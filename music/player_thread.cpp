// player_thread.cpp -- the player's streaming thread, for the program
//
// From the end of music_play's prefill until music_stop, a thread of the
// player's own polls the device's position every 5 ms and refills the block
// the device has finished with (music/music_local.h says what it shares).
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "music/music.h"
#include "music/player_local.h"

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(5);

struct StreamThreadRecord {
    std::thread thread;
    std::atomic<uint32_t> stop_request;  // set by music_stream_stop, polled by the thread
};
StreamThreadRecord StreamThread;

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
    uint32_t playing = music_playing_block();
    for (;;) {
        std::this_thread::sleep_for(poll_interval);
        if (StreamThread.stop_request.load(std::memory_order_acquire) != 0) return;
        if (render_index.load(std::memory_order_relaxed) == playing) {
            playing = music_playing_block();
            continue;
        }
        music_refill_block();
    }
}

namespace {

// A program that ends through exit() while a song streams (Xlib ends it so
// when the X server goes away) stops the song first: a thread still running
// when the static records are destroyed would abort the program.
void stop_music_at_exit() {
    if (StreamThread.thread.joinable() && StreamThread.thread.get_id() != std::this_thread::get_id())
        music_stop();
}

}  // namespace

bool music_stream_start() {
    static const bool stop_at_exit = std::atexit(stop_music_at_exit) == 0;
    (void)stop_at_exit;
    StreamThread.stop_request.store(0, std::memory_order_relaxed);
    try {
        StreamThread.thread = std::thread(music_stream_thread);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void music_stream_stop() {
    if (StreamThread.thread.joinable()) {
        StreamThread.stop_request.store(1, std::memory_order_release);
        StreamThread.thread.join();
    }
}
