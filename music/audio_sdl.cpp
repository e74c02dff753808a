// audio_sdl.cpp -- the sound device on SDL audio, for the program
//
// SDL pulls sound through a callback on its own audio thread. The callback
// copies from the ring at the play cursor, wraps at the ring's end and only
// then moves the position on, so the player's streaming thread, which rewrites
// the blocks behind the position, never touches bytes that are being copied.
// Only the audio subsystem is initialised: the music works before the display
// is open, and without one.
#include "music/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

struct SdlAudioState {
    SDL_AudioDeviceID device;  // 0 while closed
    // Set and cleared with the device locked, so the callback sees a whole
    // ring or none.
    const uint8_t* ring;
    uint32_t ring_bytes;
    uint32_t cursor;                 // byte of the ring copied next
    std::atomic<uint32_t> position;  // bytes copied since audio_play_loop
    std::atomic<uint32_t> writes;    // audio_ring_written calls, only ever counted up
};
SdlAudioState sdl_audio;

// Runs on SDL's audio thread.
void fill_from_ring(void*, Uint8* out, int length) {
    uint32_t wanted = length > 0 ? static_cast<uint32_t>(length) : 0;
    if (sdl_audio.ring == nullptr || sdl_audio.ring_bytes == 0) {
        std::memset(out, 0, wanted);
        return;
    }
    // Pairs with audio_ring_written: every block rendered before it is seen.
    sdl_audio.writes.load(std::memory_order_acquire);
    uint32_t copied = 0;
    while (copied < wanted) {
        uint32_t run = std::min(wanted - copied, sdl_audio.ring_bytes - sdl_audio.cursor);
        std::memcpy(out + copied, sdl_audio.ring + sdl_audio.cursor, run);
        copied += run;
        sdl_audio.cursor += run;
        if (sdl_audio.cursor == sdl_audio.ring_bytes) sdl_audio.cursor = 0;
    }
    sdl_audio.position.fetch_add(wanted, std::memory_order_release);
}

void forget_ring() {
    SDL_LockAudioDevice(sdl_audio.device);
    sdl_audio.ring = nullptr;
    sdl_audio.ring_bytes = 0;
    sdl_audio.cursor = 0;
    sdl_audio.position.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(sdl_audio.device);
}

}  // namespace

int audio_open() {
    if (sdl_audio.device != 0) audio_close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = audio_frames_per_second;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;  // one block of the player's ring per callback
    wanted.callback = fill_from_ring;
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // ring's format always holds.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    sdl_audio.device = device;
    sdl_audio.ring = nullptr;
    sdl_audio.ring_bytes = 0;
    sdl_audio.cursor = 0;
    sdl_audio.position.store(0, std::memory_order_release);
    return 1;
}

void audio_play_loop(const void* ring, uint32_t bytes) {
    if (sdl_audio.device == 0) return;
    SDL_LockAudioDevice(sdl_audio.device);
    sdl_audio.ring = static_cast<const uint8_t*>(ring);
    sdl_audio.ring_bytes = bytes & ~3u;
    sdl_audio.cursor = 0;
    sdl_audio.position.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(sdl_audio.device);
    SDL_PauseAudioDevice(sdl_audio.device, 0);
}

uint32_t audio_position() { return sdl_audio.position.load(std::memory_order_acquire); }

void audio_ring_written() { sdl_audio.writes.fetch_add(1, std::memory_order_release); }

void audio_pause() {
    if (sdl_audio.device != 0) SDL_PauseAudioDevice(sdl_audio.device, 1);
}

void audio_restart() {
    if (sdl_audio.device != 0 && sdl_audio.ring != nullptr) SDL_PauseAudioDevice(sdl_audio.device, 0);
}

void audio_reset() {
    if (sdl_audio.device == 0) return;
    SDL_PauseAudioDevice(sdl_audio.device, 1);
    forget_ring();
}

void audio_close() {
    if (sdl_audio.device == 0) return;
    audio_reset();
    SDL_CloseAudioDevice(sdl_audio.device);
    sdl_audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
