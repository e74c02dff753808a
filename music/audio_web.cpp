// audio_web.cpp -- the sound device in a browser: Web Audio, through an
// AudioWorklet, at 44100 Hz stereo
//
// The worklet plays on the browser's audio thread and cannot see the
// program's memory (no SharedArrayBuffer without cross-origin isolation), so
// the device reads the ring on the page's main thread and hands it over in
// messages: it keeps `lookahead_bytes` handed over ahead of the position, and
// the worklet sends back how far it has played every 1024 frames. The
// position is what the worklet has played, so the ring behind it is free
// for the player to rewrite, as with the native device; what was handed over
// but not yet played lies ahead of it.
//
// Where the browser gives the page no AudioWorklet (pages from plain HTTP
// hosts), the same player runs in a ScriptProcessorNode on the main thread.
//
// The page can read what the device did in Module.qvAudio: `played` frames
// of the current song, `underruns` (render quanta of 128 frames it had to
// fill with silence while playing, since the page started), and, where the
// page set Module.qvRecordSeconds, `record`: the first seconds it was handed.
//
// Sound only starts after a gesture: the browser allows an AudioContext to
// play once the reader has clicked or pressed a key on the page, which the
// start-up question asks for before the music starts. A context that is
// suspended or interrupted later is resumed on the next touch, click or key;
// in a hidden tab the music goes on.
#include "music/audio_device.h"

#include <emscripten.h>

#include <atomic>

#include "music/audio_web.h"

namespace {

constexpr uint32_t chunk_bytes = 1024 * audio_bytes_per_frame;  // one block of the player
constexpr uint32_t lookahead_bytes = 6 * chunk_bytes;           // about 140 ms

struct WebAudioState {
    int open;
    const uint8_t* ring;
    uint32_t ring_bytes;
    uint32_t handed;                 // bytes handed to the worklet since audio_play_loop
    std::atomic<uint32_t> position;  // bytes the worklet has played since audio_play_loop
    uint32_t generation;             // counts audio_play_loop and audio_reset: older reports are stale
    void (*moved)();
};
WebAudioState web_audio;

}  // namespace

// ---- the page's side ----
//
// In music/audio_web.js (a JavaScript library the link takes with
// --js-library).
extern "C" {
// Creates the context and the player once for the page; 0 where the browser
// has no Web Audio.
int web_audio_start();
// Hands the player a message: a reset (kind 0), `bytes` of samples (1) or
// whether to play (2), for the ring's generation `generation`.
void web_audio_send(int kind, int generation, const void* samples, int bytes, int playing);
}

namespace {

enum { send_reset = 0, send_samples = 1, send_play = 2 };

// Hands the ring over up to lookahead_bytes ahead of the position, wrapping
// at the ring's end.
void hand_ahead() {
    if (web_audio.ring == nullptr || web_audio.ring_bytes == 0) return;
    uint32_t position = web_audio.position.load(std::memory_order_relaxed);
    while (web_audio.handed - position < lookahead_bytes) {
        uint32_t at = web_audio.handed % web_audio.ring_bytes;
        uint32_t run = chunk_bytes;
        if (run > web_audio.ring_bytes - at) run = web_audio.ring_bytes - at;
        web_audio_send(send_samples, int(web_audio.generation), web_audio.ring + at, int(run), 0);
        web_audio.handed += run;
    }
}

}  // namespace

// From the worklet's report, on the main thread: it has played `played`
// frames of the ring since it started.
extern "C" EMSCRIPTEN_KEEPALIVE void audio_web_progress(int generation, double played) {
    if (uint32_t(generation) != web_audio.generation || web_audio.ring == nullptr) return;
    web_audio.position.store(uint32_t(uint64_t(played) * audio_bytes_per_frame), std::memory_order_relaxed);
    if (web_audio.moved) web_audio.moved();
    hand_ahead();
}

void audio_web_set_listener(void (*moved)()) { web_audio.moved = moved; }

int audio_open() {
    if (web_audio.open) audio_close();
    if (!web_audio_start()) return 0;
    web_audio.open = 1;
    audio_reset();
    return 1;
}

void audio_play_loop(const void* ring, uint32_t bytes) {
    if (!web_audio.open) return;
    audio_reset();
    web_audio.ring = static_cast<const uint8_t*>(ring);
    web_audio.ring_bytes = bytes & ~3u;
    hand_ahead();
    web_audio_send(send_play, int(web_audio.generation), nullptr, 0, 1);
}

uint32_t audio_position() { return web_audio.position.load(std::memory_order_relaxed); }

// One thread: everything written to the ring is there before it is handed over.
void audio_ring_written() {}

void audio_pause() {
    if (web_audio.open && web_audio.ring) web_audio_send(send_play, int(web_audio.generation), nullptr, 0, 0);
}

void audio_restart() {
    if (web_audio.open && web_audio.ring) web_audio_send(send_play, int(web_audio.generation), nullptr, 0, 1);
}

void audio_reset() {
    if (!web_audio.open) return;
    ++web_audio.generation;
    web_audio.ring = nullptr;
    web_audio.ring_bytes = 0;
    web_audio.handed = 0;
    web_audio.position.store(0, std::memory_order_relaxed);
    web_audio_send(send_reset, int(web_audio.generation), nullptr, 0, 0);
}

// The context stays for the page: a new one would need a new gesture.
void audio_close() {
    if (!web_audio.open) return;
    audio_reset();
    web_audio.open = 0;
}
