// frame_pacer.cpp -- FramePacer: holds display_update to the display's refresh
// where the platform's present does not
#include "display/display_local.h"

namespace {
// Frames over which a claimed vsync is checked, and the share of the refresh
// they must take on average to count as paced. A real display keeps its
// nominal rate within a fraction of a percent; presents that merely take a
// while (a software renderer on a virtual screen, some 63 a second) must not
// pass for paced.
constexpr int watch_window = 16;
constexpr double paced_share = 0.97;
}  // namespace

void pacer_start(FramePacer& pacer, double refresh_hz, bool vsync_requested, bool vsync_granted, double now) {
    pacer = FramePacer{};
    pacer.period = 1.0 / (refresh_hz > 0 ? refresh_hz : 60.0);
    pacer.self_pacing = vsync_requested && !vsync_granted;
    pacer.watching = vsync_requested && vsync_granted;
    pacer.watch_start = now;
}

double pacer_after_present(FramePacer& pacer, double now) {
    if (pacer.watching && ++pacer.watched_frames == watch_window) {
        // Presents that came faster than the refresh were not paced: from now
        // on the deadline does it, for good.
        if (now - pacer.watch_start < watch_window * pacer.period * paced_share) {
            pacer.self_pacing = true;
            pacer.watching = false;
        }
        pacer.watched_frames = 0;
        pacer.watch_start = now;
    }
    if (!pacer.self_pacing) return now;
    if (!pacer.started) {
        pacer.started = true;
        pacer.deadline = now;
        return now;
    }
    // Deadlines follow each other by one period, so a late frame is made up by
    // the next; after a stall of more than a period the schedule starts afresh
    // instead of rushing frames out.
    pacer.deadline += pacer.period;
    if (now - pacer.deadline > pacer.period) pacer.deadline = now;
    return pacer.deadline;
}
