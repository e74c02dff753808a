// xm_offline.h -- plays a module with no sound device and no thread
//
// The offline renderer runs the engine exactly as the player does, block by
// block, on the caller's thread: the same set-up (music_song_open in
// music/music_local.h), the same xm_render_block, the same OutputRing. Tools,
// conformance tests, fuzzers and benchmarks use it. One song at a time; it
// shares the engine's global records with the player, so never use both at
// once.
//
// Units: a frame is one left and one right signed 16-bit sample at 44100 Hz;
// a block is 1024 frames.
#pragma once

#include <cstddef>
#include <cstdint>

// Stops any offline song, then loads the module held in size bytes at data
// (the caller keeps them alive until xm_offline_close) and prepares it to play
// from its start. Returns 1 when it loaded, 0 when it did not (nothing is then
// kept).
int xm_offline_open(const void* data, size_t size);

// Renders the next block of the song: 1024 stereo frames, left first, that
// stay valid until the next call (they lie in the engine's OutputRing). Null
// when no song is open.
const int16_t* xm_offline_render_block();

// Releases the song. Harmless when none is open.
void xm_offline_close();

// ---- position, for tests that follow the song tick by tick ----

// The song's position as the engine holds it now: after a block, the tick
// that was played last.
int xm_offline_order();  // index into the order table
int xm_offline_row();
int xm_offline_tick();   // 0 on the tick that read the row
int xm_offline_speed();  // ticks per row
int xm_offline_bpm();    // tempo last set

// Frames rendered since the song was opened.
uint64_t xm_offline_frames();

// Called after every tick the engine plays, with the frame (counted from the
// song's start) at which that tick's sound begins. Null stops the calls. The
// observer may read the position functions above.
using XmTickObserver = void (*)(uint64_t frame, void* user);
void xm_offline_observe_ticks(XmTickObserver observer, void* user);

// ---- the song's first loop ----
// Playback "loops" the first time a row starts at an (order, row) that was
// already played (rows repeated by a pattern loop E6y do not count), or when
// it runs past the last order to the restart position.

// 1 once the song has looped, else 0.
int xm_offline_looped();
// The frame at which the looping row starts; meaningful once looped.
uint64_t xm_offline_loop_frame();

// Renders (without keeping the sound) from a freshly opened song until it
// loops or max_frames have been rendered, then closes it. Returns the frame of
// the loop, or max_frames when it never looped, or 0 when the module does not
// load.
uint64_t xm_offline_song_frames(const void* data, size_t size, uint64_t max_frames);
