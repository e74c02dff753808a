// music_local.h -- what the player and the XM engine share
//
// This is the one map of the music's threads; the other files point here.
//
// Two threads touch the music in the program:
//   - the caller's thread (the viewer's main thread) runs music_play and the
//     other operations of music/music.h, and with them everything below
//     except xm_render_block: music_song_open and music_song_close, the
//     module source, the song arena (music_heap_alloc, only while loading),
//     and the prefill of the first 16 blocks;
//   - the streaming thread (player_thread.cpp) runs only the streaming step
//     (music_refill_block: xm_render_block and what it calls, xm_tick,
//     xm_mix, the engine's records), never allocating.
// The player starts the streaming thread after music_song_open and the
// prefill, and ends it (waiting for it) before music_song_close, so the song
// model, SongState, Channel and Voice records, OutputRing and MixRing are only
// ever used by one thread at a time and need no locks. A third thread, the
// sound device's own (SDL's audio callback, audio_sdl.cpp), reads only the
// ring and the device's position.
//
// The web edition has one thread only: the streaming step runs on the page's
// main thread, between frames, whenever the browser's sound device reports
// that it has moved on (music/player_pump.cpp). Everything below then stays on
// that one thread and the atomics are plain words.
//
// Shared while the streaming thread runs, each a std::atomic:
//   stop request        set by music_stop, polled every 5 ms (player_thread.cpp)
//   PlayerState.heard_level
//                       written by the streaming step, read by music_get_level
//   render_index        written by xm_render_block, read by the streaming loop
//   BlockStatus, status_index
//                       written on the streaming thread, read by the queries
//   output_divisor      written by music_set_volume, read per block
//   the device's position
//                       moved by the device, read by the streaming thread
// Relaxed ordering suffices for the first five: each is one self-contained
// word and a query may see the entry of the block before or after the one it
// aims at. The ring itself is written by the streaming thread only behind the
// device's position, and read by the device only at and ahead of it: the
// device publishes its position with release and the thread reads it with
// acquire; the thread announces every rendered block with audio_ring_written
// (release), which the device takes up (acquire) before it reads the ring.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "music/xm.h"

// ---- output ----

// 16 blocks of 1024 frames, left then right signed 16-bit: 65536 bytes that
// the sound device plays round and round. Block k starts at frame 1024 k.
constexpr int OUTPUT_RING_FRAMES = XM_RING_BLOCKS * XM_BLOCK_FRAMES;
extern int16_t OutputRing[OUTPUT_RING_FRAMES * 2];

// The block of the ring that xm_render_block fills next, 0..15.
extern std::atomic<uint32_t> render_index;

struct BlockStatusEntry {
    std::atomic<uint32_t> level;  // (left mean level << 16) | right mean level
    std::atomic<uint32_t> time;   // song milliseconds at the block's end
};
extern BlockStatusEntry BlockStatus[XM_RING_BLOCKS];
// The entry of BlockStatus that the queries read, 0..15.
extern std::atomic<uint32_t> status_index;

// Every output sample is multiplied by 16 and divided by this; 16 is unity,
// 0 only until it is first set.
extern std::atomic<uint32_t> output_divisor;

// The loaded module's name: bytes 0x20..0x7F of it, NUL-terminated.
extern char music_title[21];

// Called after every xm_tick inside xm_render_block with the frame of the
// block at which that tick's sound starts; null (the default) for none. Only
// the offline renderer sets it, never while a streaming thread runs.
extern void (*xm_tick_hook)(int frame_in_block);

// ---- module source ----

// Where xm_load reads the module from while a song is being started.
struct ModuleSource {
    int kind;                   // 0 resource, 1 memory, 2 file
    int64_t size;               // bytes
    int64_t position;           // bytes from the start; may pass size after a short read
    const unsigned char* data;  // memory and resource kinds
    void* file;                 // file kind: a FILE*
};
extern ModuleSource module_source;

// kind <= 0: source is a resource name of content/content.h; 1: source
// points to size bytes in memory; >= 2: source is a file name. 1 when the
// source is open, 0 when there is no such resource or file (reads then
// deliver nothing).
int music_source_open(const void* source, uintptr_t size, int kind);
// Copies up to count bytes of the module to destination and moves on by
// count; bytes past the end are not copied and keep what they held. Returns
// the bytes copied.
size_t music_source_read(void* destination, size_t count);
// Moves to offset (relative to the position when relative is nonzero, else
// from the start), limited to 0..size; returns the new position.
int64_t music_source_seek(int64_t offset, int relative);
// Bytes between the position and the end (0 past it).
int64_t music_source_remaining();
void music_source_close();

// ---- song arena ----

// One arena per song: music_heap_alloc (music/music.h) hands out zero-filled
// memory from it, and it is released as a whole. 1 when created.
int music_arena_create();
// Releases everything allocated since music_arena_create. Harmless twice.
void music_arena_destroy();

// ---- starting and ending a song ----

// Everything a song needs before its first block, on the caller's thread:
// zeroes the engine's records, creates the arena, opens the source, reads the
// module's header, loads it when it begins with "Exte", closes the source,
// sets output_divisor to 16 if it was never set, and render_index to 0.
// Returns 1 when the song is ready to render, 0 when it is not (the arena is
// then released again). Arguments as music_source_open.
int music_song_open(const void* source, uintptr_t size, int kind);
// Releases the song's arena and clears what the queries read: BlockStatus,
// status_index, the title, render_index. output_divisor stays. Call it only
// when no thread renders.
void music_song_close();
