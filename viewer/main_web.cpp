// main_web.cpp -- the web edition's entry: the viewer's start, frame and
// shutdown steps, driven by the browser
//
// The browser owns the loop: each animation frame runs one viewer_frame and
// returns, and nothing ever blocks the page. Start-up waits for the answer to
// the start-up question without blocking (display/web_canvas.cpp). When the
// reader leaves, the loop stops, the music stops, and the page says that the
// issue was closed, with a button that reads it again from the start.
#include <emscripten.h>

#include "viewer/viewer.h"

// The page's side, in viewer/main_web.js.
extern "C" {
// Frames drawn and the time spent in them, for the page's benchmark: the
// viewer's own work, conversion and the canvas update included.
void web_count_frame(double milliseconds);
// The panel that says the issue was closed, or (failed) could not be opened.
void web_show_closed(int failed);
}

namespace {

void run_frame() {
    const double start = emscripten_get_now();
    if (viewer_frame() != 0) {
        web_count_frame(emscripten_get_now() - start);
        return;
    }
    emscripten_cancel_main_loop();
    viewer_shutdown();
    web_show_closed(0);
}

}  // namespace

int main() {
    if (viewer_start() == 0) {
        web_show_closed(1);
        return 0;
    }
    // 0 frames per second: the browser's animation frame, at the display's refresh.
    emscripten_set_main_loop(run_frame, 0, 0);
    return 0;
}
