// quorvane-live -- the reader with the text built live from content/
//
//   quorvane-live [--content DIR] [--page PAGE] [--line LINE]
//
// Opens a window at once (no question, no splash) at page PAGE, line LINE
// (default: the page whose source was saved last, at its top), and builds
// the text again whenever a source under DIR (default: this tree's
// content/) is saved: the edit shows on the same page and line, a save of
// one page's source brings that page to the front, and a build that fails
// keeps the last good text on screen and runs its faults in the ticker in
// red, and in full here. ESC leaves. A development tool: the reader itself
// reads no file at run time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "tools/live/live.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* usage = "usage: quorvane-live [--content DIR] [--page PAGE] [--line LINE]\n";
// the sources are looked at every third frame: 50 ms at 60 Hz, a few stat calls each time
constexpr int frames_between_looks = 3;

bool whole_number(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string content = QV_CONTENT_DIR;
    int page = 0, line = 0;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--content") == 0 && has_value) {
            content = argv[++i];
        } else if (std::strcmp(argv[i], "--page") == 0 && has_value) {
            if (!whole_number(argv[++i], 1, page_count, page)) {
                std::fprintf(stderr, "quorvane-live: --page takes a page from 1 to %d, not \"%s\"\n",
                             page_count, argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--line") == 0 && has_value) {
            if (!whole_number(argv[++i], 0, 1000000, line)) {
                std::fprintf(stderr, "quorvane-live: --line takes a line from 0 on, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (page == 0) page = live_newest_page(content);
    view_set_start(page, line);
    viewer_set_quick_open(1);
    if (viewer_start() == 0) {
        const char* why = display_failure();
        std::fprintf(stderr, "quorvane-live: %s\n", why[0] ? why : "the display could not be opened");
        return -1;
    }
    std::string report;
    if (!live_start(content, report)) {
        viewer_shutdown();
        std::fprintf(stderr, "quorvane-live: %s\n", report.c_str());
        return 2;
    }
    std::fputs(report.c_str(), stderr);
    std::printf("quorvane-live: page %d, line %d; watching %s (ESC leaves)\n", view_page(), view_top_line(),
                content.c_str());
    std::fflush(stdout);
    for (int frame = 1; viewer_frame() != 0; ++frame) {
        if (frame % frames_between_looks != 0) continue;
        report.clear();
        if (!live_poll(report)) continue;
        std::fputs(report.c_str(), stderr);
        // the frame that shows the new text, then how long after the save it stood on screen
        if (viewer_frame() == 0) break;
        std::printf("quorvane-live: %s page %d, line %d, %.3f s after the save (the build took %.3f s)\n",
                    Live.faulty ? "faults shown over" : "shown", view_page(), view_top_line(),
                    static_cast<double>(live_now() - Live.last_save) / 1e9, Live.build_seconds);
        std::fflush(stdout);
    }
    viewer_shutdown();
    return 0;
}
