// first_present.cpp -- a preloaded library that times a program's start:
// loaded with LD_PRELOAD into the reader or the floor program (started by
// startup_launch, which puts the moment before exec in QV_START_NS), it notes
// how long after that moment SDL's video started, the question was asked, the
// window and renderer were made, the sound device opened and the first frame
// was presented, writes the times to the file
// QV_STARTUP_OUT as "phase milliseconds" lines and ends the process at the
// first present.
//
// The start-up question is answered No at once, without a box, so that the
// times hold the program's own work only and no reader's reaction; or, with
// QV_QUESTION=show, the box is shown, and the time it was up ("question" to
// "answered") is the reader's, not the program's.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double since_start_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* start = std::getenv("QV_START_NS");
    const double start_ns = start ? std::strtod(start, nullptr) : 0;
    return (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - start_ns) / 1e6;
}

void note(const char* phase) {
    const char* out = std::getenv("QV_STARTUP_OUT");
    if (!out) return;
    if (FILE* file = std::fopen(out, "a")) {
        std::fprintf(file, "%s %.2f\n", phase, since_start_ms());
        std::fclose(file);
    }
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Runs once the dynamic loader has mapped every library, before the
// program's own static initialisers and main.
// (startup_launch itself, started with the library preloaded too, has no
// start yet.)
__attribute__((constructor)) void loaded() {
    if (std::getenv("QV_START_NS")) note("loaded");
}

extern "C" {

int SDL_Init(Uint32 flags) {
    note("sdl_init");
    return next<int (*)(Uint32)>("SDL_Init")(flags);
}

int SDL_InitSubSystem(Uint32 flags) {
    if (flags & SDL_INIT_VIDEO) note("sdl_init");
    return next<int (*)(Uint32)>("SDL_InitSubSystem")(flags);
}

// QV_QUESTION=show shows the box (the script answers it) and notes when
// the answer came.
int SDL_ShowMessageBox(const SDL_MessageBoxData* box, int* button) {
    note("question");
    const char* question = std::getenv("QV_QUESTION");
    if (question && std::strcmp(question, "show") == 0) {
        const int shown = next<int (*)(const SDL_MessageBoxData*, int*)>("SDL_ShowMessageBox")(box, button);
        note("answered");
        return shown;
    }
    for (int i = 0; i < box->numbuttons; ++i)
        if (box->buttons[i].flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT)
            *button = box->buttons[i].buttonid;
    return 0;
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int capture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
    note("audio_open");
    const SDL_AudioDeviceID id =
        next<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>(
            "SDL_OpenAudioDevice")(device, capture, desired, obtained, allowed_changes);
    note("audio_opened");
    return id;
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pause_on) {
    if (!pause_on) note("audio_start");
    next<void (*)(SDL_AudioDeviceID, int)>("SDL_PauseAudioDevice")(device, pause_on);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    SDL_Window* window = next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow")(
        title, x, y, w, h, flags);
    note("window");
    return window;
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    SDL_Renderer* renderer =
        next<SDL_Renderer* (*)(SDL_Window*, int, Uint32)>("SDL_CreateRenderer")(window, index, flags);
    note("renderer");
    return renderer;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    next<void (*)(SDL_Renderer*)>("SDL_RenderPresent")(renderer);
    note("first_present");
    _exit(0);
}

}  // extern "C"
