// audio_capture.h -- the capture sound device: plays when told, records what it played
//
// The capture backend implements the operations of music/audio_device.h for
// tests and tools. Nothing plays by itself: audio_capture_play moves the
// device on by a number of frames, copying them from the ring into the record,
// as a real device would send them to the speakers. Everything here is called
// from one thread (the test's); only audio_position is also called from the
// player's streaming thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Closes the device and forgets the record, the event log and a pending
// failure.
void audio_capture_reset();

// Makes the next audio_open fail, as a machine without a sound device does.
void audio_capture_fail_next_open();

// Plays up to frames frames from the ring at the position and appends them
// to the record. Plays nothing while paused, reset or closed. Returns the
// frames played. The position moves on block by block (4096 bytes), each
// block only after it was copied.
uint32_t audio_capture_play(uint32_t frames);

// Every sample played since the last reset, left and right interleaved.
const std::vector<int16_t>& audio_capture_record();

// Drops the record; the device plays on.
void audio_capture_clear_record();

// 1 while open, 1 while paused.
int audio_capture_is_open();
int audio_capture_is_paused();

// The operations in the order they came, as words separated by spaces:
// "open", "fail" (an open that failed), "play", "pause", "restart", "reset",
// "close". Position queries are not logged.
const std::string& audio_capture_events();

// audio_ring_written calls since audio_play_loop, with acquire: once it has
// reached n, the first n blocks that the streaming thread rendered are
// complete, in the ring and seen by the caller.
uint32_t audio_capture_ring_writes();

// Position queries that came while no ring was playing: a streaming thread
// that outlives the device shows up here.
uint32_t audio_capture_stray_queries();
