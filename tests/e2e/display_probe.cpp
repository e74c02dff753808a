// display_probe.cpp -- the display layer by itself: asks the start-up question,
// opens the display, runs a minimal frame loop until ESC and reports what it
// saw, so that the end-to-end tests can drive the layer without the viewer.
//
// Exit code 0 after ESC, -1 when the display cannot be opened, 2 when no ESC
// came within the time limit. On exit it prints one line:
//   frames=<presented> seconds=<elapsed> mouse=<x>,<y>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/display.h"

int main(int argc, char** argv) {
    double limit = argc > 1 ? std::atof(argv[1]) : 30.0;
    display_allow_close(0);
    display_set_dialog(1, "GO FULL SCREEN?", 0, 1);
    if (!display_open("QUORVANE", 800, 600)) return -1;
    display_show_system_cursor(0);

    std::vector<uint32_t> frame(800 * 600);
    double start = display_clock_seconds();
    long frames = 0;
    int code = 2;
    while (display_clock_seconds() - start < limit) {
        if (display_key_state(vk_escape) == int16_t(0x8001)) {
            code = 0;
            break;
        }
        // A moving diagonal gradient, so that screenshots show a live frame.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                frame[y * 800 + x] = uint32_t(((x + frames) & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40);
        display_update(frame.data());
        ++frames;
    }
    double seconds = display_clock_seconds() - start;
    std::printf("frames=%ld seconds=%.3f mouse=%d,%d\n", frames, seconds, display_mouse_x(),
                display_mouse_y());
    display_close();
    return code;
}
