// clipboard_probe.cpp -- prints the X clipboard's text (what another program
// holds there), for the end-to-end tests of copying
//
//   clipboard_probe    exit code 0 and the text (nothing when empty), 2 without a display
#include <SDL.h>

#include <cstdio>

int main() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "clipboard_probe: %s\n", SDL_GetError());
        return 2;
    }
    char* text = SDL_GetClipboardText();
    std::fputs(text != nullptr ? text : "", stdout);
    SDL_free(text);
    SDL_Quit();
    return 0;
}
