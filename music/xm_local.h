// xm_local.h -- the XM engine's private header: what its own files share and
// nothing outside the engine calls (the rest is in music/xm.h). Threads: see
// music/music_local.h.
#pragma once

#include <cstdint>

#include "music/xm.h"

// Tick 0 of a row: reads every channel's cell, runs the first-tick actions
// of the note, instrument, volume column and effect, then updates the voices.
void xm_process_row();
// A later tick of a row: envelopes, fade-out, the volume column's and the
// effect's per-tick actions, then the voices.
void xm_process_tick();
// The volume column's byte on a row's first tick (set volume, slides and fine
// slides, vibrato speed and depth, panning, tone portamento).
void xm_volume_column(Channel& channel, uint8_t volume_byte);
