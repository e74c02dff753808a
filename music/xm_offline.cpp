// xm_offline.cpp -- the offline renderer: the player's engine with no device
#include <cstring>

#include "music/music_local.h"
#include "music/xm_offline.h"

namespace {

// Rows are remembered per order up to this row; longer patterns are rare and
// their later rows simply never count as played.
constexpr int tracked_rows = 1024;

// All zero bytes is the closed state: xm_offline_close clears the whole struct with memset, so a
// new field must mean "nothing yet" when zero.
struct OfflineState {
    bool open;
    uint64_t blocks;  // blocks rendered
    XmTickObserver observer;
    void* observer_user;
    bool looped;
    uint64_t loop_frame;
    // Bit order * 1024 + row: order 2, row 5 is bit 2053, which is bit 5 of word 32.
    uint64_t played[256 * tracked_rows / 64];  // one bit per (order, row)
};
OfflineState offline;

// Runs through xm_tick_hook while a block is being rendered, when blocks still counts only the
// finished ones: frame 100 of the third block is 2 * 1024 + 100 = 2148.
void on_tick(int frame_in_block) {
    const uint64_t frame = offline.blocks * XM_BLOCK_FRAMES + static_cast<uint64_t>(frame_in_block);
    if (xm_song.played_tick == 0 && !offline.looped) {
        const uint32_t order = xm_song.order, row = xm_song.row;
        bool seen = false;
        if (row < static_cast<uint32_t>(tracked_rows)) {
            const uint64_t bit = static_cast<uint64_t>(order) * tracked_rows + row;
            seen = (offline.played[bit / 64] >> (bit % 64)) & 1;
            offline.played[bit / 64] |= uint64_t{1} << (bit % 64);
        }
        // Rows that a pattern loop repeats were played before but do not end the song.
        if (xm_song.entered_by_wrap || (seen && !xm_song.in_pattern_loop)) {
            // Set once per song, so loop_frame keeps the first loop however long rendering goes
            // on.
            offline.looped = true;
            offline.loop_frame = frame;
        }
    }
    if (offline.observer != nullptr) offline.observer(frame, offline.observer_user);
}

}  // namespace

int xm_offline_open(const void* data, size_t size) {
    xm_offline_close();
    if (!music_song_open(data, size, 1)) return 0;
    offline.open = true;
    xm_tick_hook = on_tick;
    return 1;
}

const int16_t* xm_offline_render_block() {
    if (!offline.open) return nullptr;
    // Read before rendering, so that it names the slot this block goes to; a frame is two values,
    // so slot 3 starts 6144 values into the ring.
    const uint32_t k = render_index.load(std::memory_order_relaxed);
    xm_render_block();
    offline.blocks += 1;
    return OutputRing + 2 * XM_BLOCK_FRAMES * k;
}

// The observer outlives the song: it is put back after the memset, and since xm_offline_open
// closes first, one registered before opening still gets the new song's ticks.
void xm_offline_close() {
    if (offline.open) music_song_close();
    XmTickObserver observer = offline.observer;
    void* user = offline.observer_user;
    std::memset(&offline, 0, sizeof offline);
    offline.observer = observer;
    offline.observer_user = user;
    xm_tick_hook = nullptr;
}

int xm_offline_order() { return static_cast<int>(xm_song.order); }
int xm_offline_row() { return static_cast<int>(xm_song.row); }
int xm_offline_tick() { return static_cast<int>(xm_song.played_tick); }
int xm_offline_speed() { return static_cast<int>(xm_song.speed); }
int xm_offline_bpm() { return static_cast<int>(xm_song.bpm); }
uint64_t xm_offline_frames() { return offline.blocks * XM_BLOCK_FRAMES; }

void xm_offline_observe_ticks(XmTickObserver observer, void* user) {
    offline.observer = observer;
    offline.observer_user = user;
}

int xm_offline_looped() { return offline.looped ? 1 : 0; }
uint64_t xm_offline_loop_frame() { return offline.loop_frame; }

// Replaces any song already open. The caller's observer is set aside so that it hears none of
// these ticks.
uint64_t xm_offline_song_frames(const void* data, size_t size, uint64_t max_frames) {
    XmTickObserver observer = offline.observer;
    void* user = offline.observer_user;
    offline.observer = nullptr;
    uint64_t result = 0;
    if (xm_offline_open(data, size)) {
        while (!offline.looped && xm_offline_frames() < max_frames) xm_offline_render_block();
        // Whole blocks are rendered: with max_frames 1500 two blocks run, giving 1500 without a
        // loop, but 1800 for a loop found there.
        result = offline.looped ? offline.loop_frame : max_frames;
        xm_offline_close();
    }
    offline.observer = observer;
    offline.observer_user = user;
    return result;
}
