// audio_sdl.cpp -- the sound device on SDL audio, for the program
//
// SDL pulls sound through a callback on its own audio thread. The callback
// copies from the ring at the play cursor, wraps at the ring's end and only
// then moves the position on, so the player's streaming thread, which rewrites
// the blocks behind the position, never touches bytes that are being copied.
// Only the audio subsystem is initialised: the music works before the display
// is open, and without one.
//
// SDL would take the first of its drivers that starts, even one that then
// cannot open a device; on a machine without a sound card its ALSA driver (and
// sndio, which goes through ALSA) then fills stderr with the sound library's
// complaints. So unless SDL_AUDIODRIVER names a driver, each is tried in SDL's
// order up to an open device, the ALSA-based ones only where the kernel lists
// a sound card; where none opens, one line of our own says the music is silent.
#include "music/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// ---- choosing the driver ----

// "--- no soundcards ---" or no file at all: the kernel knows no card.
bool kernel_lists_sound_card() {
    std::FILE* cards = std::fopen("/proc/asound/cards", "r");
    if (!cards) return false;
    char line[256];
    bool any = false;
    while (std::fgets(line, sizeof line, cards))
        if (std::strstr(line, "no soundcards") == nullptr && line[0] == ' ' && line[1] >= '0' &&
            line[1] <= '9')
            any = true;
    std::fclose(cards);
    return any;
}

bool worth_trying(const std::string& driver, bool sound_card) {
    // SDL itself uses these only when asked by name.
    if (driver == "disk" || driver == "dummy") return false;
    if (driver == "alsa" || driver == "sndio") return sound_card;
    return true;
}

SDL_AudioDeviceID open_device() {
    SDL_AudioSpec wanted{};
    wanted.freq = audio_frames_per_second;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;  // one block of the player's ring per callback
    wanted.callback = fill_from_ring;
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // ring's format always holds.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
}

// The audio subsystem started on `driver` (null: as SDL_AUDIODRIVER says) with
// a device open, or 0 with the subsystem stopped again.
SDL_AudioDeviceID open_on(const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioDeviceID device = open_device();
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

SDL_AudioDeviceID open_quietly() {
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (asked && asked[0]) return open_on(nullptr);
    const bool sound_card = kernel_lists_sound_card();
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string driver = SDL_GetAudioDriver(i);
        if (!worth_trying(driver, sound_card)) continue;
        if (SDL_AudioDeviceID device = open_on(driver.c_str())) return device;
    }
    return 0;
}

void say_silent_once() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "%s: no sound device could be opened; the music stays silent\n",
                 program_invocation_short_name);
}

// The last one out shuts SDL down, so nothing of it outlives the program's end.
void quit_sdl_if_idle() {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace

int audio_open() {
    if (sdl_audio.device != 0) audio_close();
    SDL_AudioDeviceID device = open_quietly();
    if (device == 0) {
        say_silent_once();
        quit_sdl_if_idle();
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
    quit_sdl_if_idle();
}
