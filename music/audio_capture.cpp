// audio_capture.cpp -- the capture sound device, for tests and tools
//
// The ring is copied out in runs that never cross a 4096-byte boundary, and
// the position moves on after each run with a release store, so a streaming
// thread that reads the position (acquire) and rewrites only what lies behind
// it never races with the copy; in the other direction, audio_ring_written
// (release) and the acquire before each copy order the thread's writes
// before the device's reads.
#include "music/audio_capture.h"

#include "music/audio_device.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr uint32_t capture_run_bytes = 4096;

struct CaptureState {
    bool open;
    bool paused;
    bool fail_next_open;
    const uint8_t* ring;
    uint32_t ring_bytes;
    uint32_t cursor;  // byte of the ring played next
    std::atomic<bool> looping;
    std::atomic<uint32_t> position;
    std::atomic<uint32_t> stray_queries;
    std::atomic<uint32_t> writes;  // audio_ring_written calls
    std::vector<int16_t> record;
    std::string events;
};
CaptureState capture;

void log_event(const char* word) {
    if (!capture.events.empty()) capture.events += ' ';
    capture.events += word;
}

}  // namespace

int audio_open() {
    if (capture.fail_next_open) {
        capture.fail_next_open = false;
        log_event("fail");
        return 0;
    }
    if (capture.open) audio_close();
    capture.open = true;
    capture.paused = false;
    log_event("open");
    return 1;
}

void audio_play_loop(const void* ring, uint32_t bytes) {
    if (!capture.open) return;
    capture.ring = static_cast<const uint8_t*>(ring);
    capture.ring_bytes = bytes & ~3u;
    capture.cursor = 0;
    capture.position.store(0, std::memory_order_release);
    capture.writes.store(0, std::memory_order_relaxed);  // no thread writes before the ring plays
    capture.looping.store(capture.ring_bytes != 0, std::memory_order_release);
    log_event("play");
}

uint32_t audio_position() {
    if (!capture.looping.load(std::memory_order_acquire)) {
        capture.stray_queries.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return capture.position.load(std::memory_order_acquire);
}

void audio_ring_written() { capture.writes.fetch_add(1, std::memory_order_release); }

void audio_pause() {
    if (!capture.open) return;
    capture.paused = true;
    log_event("pause");
}

void audio_restart() {
    if (!capture.open) return;
    capture.paused = false;
    log_event("restart");
}

void audio_reset() {
    if (!capture.open) return;
    capture.looping.store(false, std::memory_order_release);
    capture.ring = nullptr;
    capture.ring_bytes = 0;
    capture.cursor = 0;
    capture.paused = false;
    capture.position.store(0, std::memory_order_release);
    log_event("reset");
}

void audio_close() {
    if (!capture.open) return;
    audio_reset();
    capture.open = false;
    log_event("close");
}

void audio_capture_reset() {
    audio_close();
    capture.fail_next_open = false;
    capture.stray_queries.store(0, std::memory_order_relaxed);
    capture.record.clear();
    capture.events.clear();
}

void audio_capture_fail_next_open() { capture.fail_next_open = true; }

uint32_t audio_capture_play(uint32_t frames) {
    if (!capture.open || capture.paused || capture.ring == nullptr) return 0;
    // Pairs with audio_ring_written: every block rendered before it is seen.
    capture.writes.load(std::memory_order_acquire);
    uint32_t left = frames * audio_bytes_per_frame;
    while (left > 0) {
        uint32_t to_boundary = capture_run_bytes - capture.cursor % capture_run_bytes;
        uint32_t run = std::min({left, to_boundary, capture.ring_bytes - capture.cursor});
        const int16_t* samples = reinterpret_cast<const int16_t*>(capture.ring + capture.cursor);
        capture.record.insert(capture.record.end(), samples, samples + run / 2);
        capture.cursor += run;
        if (capture.cursor == capture.ring_bytes) capture.cursor = 0;
        capture.position.fetch_add(run, std::memory_order_release);
        left -= run;
    }
    return frames;
}

const std::vector<int16_t>& audio_capture_record() { return capture.record; }

void audio_capture_clear_record() { capture.record.clear(); }

int audio_capture_is_open() { return capture.open ? 1 : 0; }

int audio_capture_is_paused() { return capture.paused ? 1 : 0; }

const std::string& audio_capture_events() { return capture.events; }

uint32_t audio_capture_ring_writes() { return capture.writes.load(std::memory_order_acquire); }

uint32_t audio_capture_stray_queries() { return capture.stray_queries.load(std::memory_order_relaxed); }
