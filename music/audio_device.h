// audio_device.h -- the sound device: one looping PCM ring on the default output
//
// The player needs very little from a sound device: open the default output
// for 44100 Hz stereo 16-bit PCM, play one ring of bytes round and round from
// its start, say how far it has got, pause, restart, reset and close. Three
// backends implement these operations and the build picks one: audio_sdl.cpp
// (SDL audio, for the program), audio_capture.cpp (a device that plays at
// the pace a test sets and records what it played, for tests and tools) and
// audio_web.cpp (Web Audio, for the web edition; see audio_web.h).
//
// Units: a frame is one signed 16-bit left sample followed by one right
// sample, 4 bytes; 44100 frames a second. The position is a count of bytes.
//
// Threads: audio_position() and audio_ring_written() may be called from any
// thread (the player's streaming thread uses them); every other operation is
// called from one thread, the player's caller. The device reads the ring only at and just ahead of its
// position and never writes it; the position moves on only after the bytes
// behind it have been read, so a caller may rewrite any part of the ring that
// lies behind the position once it has seen that position.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int audio_frames_per_second = 44100;
inline constexpr int audio_bytes_per_frame = 4;

// Opens the default output for 44100 Hz, 2 channels, 16-bit signed PCM,
// silent until audio_play_loop. Returns 1 when open, 0 when no device could
// be opened (nothing is then kept open).
int audio_open();

// Starts playing bytes bytes at ring (a multiple of 4) from their start and
// loops them until audio_reset. The position starts at 0. The ring belongs to
// the caller and must stay valid until audio_reset or audio_close.
void audio_play_loop(const void* ring, uint32_t bytes);

// Bytes played since audio_play_loop; wraps at 2^32. 0 when nothing plays.
uint32_t audio_position();

// Tells the device that the caller has rewritten part of the ring behind the
// position (from any thread). The device reads the ring only after it has
// taken this note, so it sees what was written before it: the ring is plain
// memory, and this is what orders the writer's stores before the device's
// reads.
void audio_ring_written();

// Holds the position where it is; the ring is kept.
void audio_pause();
// Plays on from where audio_pause held it.
void audio_restart();

// Stops playing and forgets the ring; the position goes back to 0. The device
// stays open.
void audio_reset();

// Resets and closes the device. Harmless when none is open.
void audio_close();
