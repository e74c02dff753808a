// music.h -- the music player: plays one XM module on a streaming thread
//
// Called from one thread (the viewer's main thread). The song is mixed at
// 44100 Hz, stereo, 16-bit by a streaming thread of the player's own; see
// music/music_local.h for what that thread shares with the caller. The web
// edition has no such thread: there the same streaming step runs on the
// page's main thread each time the browser's sound device has played on, and
// every operation below keeps its meaning.
#pragma once

#include <cstddef>
#include <cstdint>

// Stops whatever plays; with a non-null source loads that module and starts it
// from its beginning. kind <= 0: source is a resource name (content_find) and
// size_or_module is unused here; 1: source points to size_or_module bytes in
// memory (the caller keeps them alive while the song plays); >= 2: source is
// a file name. Returns a non-null handle while the song plays, null when it
// could not start and for a null source.
const void* music_play(const void* source, uintptr_t size_or_module, int kind);

// Ends the thread, closes the device, frees the song. Returns 0.
int music_stop();
void music_pause();
void music_resume();
// 0 silences, 1..64 attenuate to full level, above 64 counts as 64.
void music_set_volume(unsigned volume);
// (left mean level << 16) | right mean level of the block heard just before
// the current one; 0 when idle.
uint32_t music_get_level();
// Song time in milliseconds at the end of the block being heard; 0 when idle.
uint32_t music_get_time();
// The module's name; empty when idle. The text belongs to the player.
const char* music_get_title();
// Zero-filled memory from the song's arena, released as a whole at the next
// stop; null when there is no song arena or no room. Used only while loading.
void* music_heap_alloc(size_t count);
