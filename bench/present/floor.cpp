// floor.cpp -- the least a program can do to show an 800 x 600 frame each
// refresh with SDL2: a window, SDL's default renderer with vsync, one
// streaming texture updated from a frame in memory and presented, and nothing
// else. present_cpu.sh measures the reader's CPU against this one's.
//
//   present_floor [SECONDS] [bare]
//                             runs SECONDS (default 30), then exits 0; ESC
//                             leaves earlier. Each frame is cleared, copied
//                             and presented, as SDL's examples do; "bare"
//                             leaves the clear out, since the copy covers
//                             the whole window anyway.
// Where the present does not wait for the refresh (a virtual X server has
// none), the loop sleeps to the next 1/60 s itself, as the reader does.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const bool clear = !(argc > 2 && std::strcmp(argv[2], "bare") == 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 800, 600)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "present_floor: renderer %s\n", info.name);

    std::vector<uint32_t> frame(800 * 600, 0x203040);
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60));
    const auto start = clock::now();
    auto deadline = start;
    bool running = true;
    long frames = 0;
    while (running && clock::now() - start < std::chrono::duration<double>(seconds)) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
                running = false;
        SDL_UpdateTexture(texture, nullptr, frame.data(), 800 * 4);
        if (clear) SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        ++frames;
        deadline += period;
        const auto now = clock::now();
        if (now < deadline)
            std::this_thread::sleep_until(deadline);
        else if (now - deadline > period)
            deadline = now;  // fell behind: no catching up in a burst
    }
    const double ran = std::chrono::duration<double>(clock::now() - start).count();
    std::fprintf(stderr, "present_floor: %ld frames in %.2f s\n", frames, ran);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
