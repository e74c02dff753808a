// xm.h -- the XM engine: the song model, the replay records and their entries
//
// The engine loads one Extended Module into memory from the song arena, then
// plays it tick by tick and mixes it into 1024-frame blocks of 44100 Hz stereo
// 16-bit PCM. Everything is plain global state: one song, 32 pattern channels,
// 64 voices (channel n sounds on voice n or its twin n + 32, so that an old
// note can fade out while the new one starts). Portable C++: no device, no
// thread, no allocation after loading.
//
// Units: a frame is one left and one right output sample at 44100 Hz; a
// sample value is one value of an instrument's sample data; a tick is
// samples-per-tick frames; a period is the tracker's pitch unit (smaller is
// higher; 64 per semitone on the linear table). Sample positions and steps are
// 32.32 fixed point, envelope values 16.16.
//
// Threads: music/music_local.h holds the map; in short, everything here runs
// on one thread at a time (the caller's while loading, the streaming thread
// while playing).
//
// What the engine needs from its host: content_find (content/content.h),
// which a module source of the resource kind looks its name up with; a
// program without the content links content_none, whose table is
// empty. Everything else is the engine's own: the song arena (heap.cpp), the
// module sources (source.cpp), the mixer. It opens no device, starts no
// thread and reads no clock. Only the engine's files include the private
// header music/xm_local.h.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- song model (built by xm_load, read-only while playing) ----

struct PatternCell {
    uint8_t note;        // 0 none, 1..96 notes, 97 and above key off
    uint8_t instrument;  // 0 none, 1..instrument count
    uint8_t volume;      // the volume column's byte
    uint8_t effect;
    uint8_t parameter;
};

struct Pattern {
    uint16_t rows;
    uint16_t packed_size;
    PatternCell* cells;  // rows x channel count, row after row; null when empty
};

struct EnvelopePoint {
    uint16_t tick;
    uint16_t value;  // 0..64; panning has its centre at 32
};

struct Sample {
    uint32_t length;       // in sample values
    uint32_t loop_start;   // in sample values
    uint32_t loop_length;  // in sample values; equals length without a loop
    uint8_t volume;        // 0..64
    int8_t finetune;       // 1/128 semitone as stored; notes are tuned in steps of 1/16 (see full_finetune)
    uint8_t is_16bit;
    uint8_t panning;  // 0..255
    int8_t relative_note;
    uint8_t packing;    // 0xAD: 4-bit delta-table packing
    uint8_t loop_type;  // 0 none, 1 forward, 2 ping-pong (also for a file's 3, both loop bits)
    int16_t* data;      // length + 3 values: the guard at [length], then two zeros
    // A short forward loop repeated to a few thousand positions, each as a
    // pair of its value and the value the sample plays after it (the loop's
    // last value is followed by the guard or by the value after the loop), so
    // that the mixer's steady passes run through many loop rounds at once;
    // null for other samples. 2 x (loop_copy_length + 3) values.
    const int16_t* loop_copy;
    uint32_t loop_copy_length;  // whole loop rounds, in positions
};

enum : uint8_t { XM_ENVELOPE_ON = 1, XM_ENVELOPE_SUSTAIN = 2, XM_ENVELOPE_LOOP = 4 };

struct Instrument {
    uint32_t sample_count;  // 0..16
    Sample* samples[16];    // empty slots are null
    uint8_t note_map[96];   // sample index for each note
    EnvelopePoint volume_envelope[12];
    EnvelopePoint panning_envelope[12];
    uint8_t volume_points, panning_points;
    uint8_t volume_sustain, volume_loop_start, volume_loop_end;
    uint8_t panning_sustain, panning_loop_start, panning_loop_end;
    uint8_t volume_type, panning_type;
    uint8_t vibrato_type, vibrato_sweep, vibrato_depth, vibrato_rate;
    uint32_t fadeout;  // twice the file's value
};

// The fixed part and song header of a module, as read before xm_load.
constexpr int XM_HEADER_BYTES = 336;

struct SongState {
    Pattern* patterns;
    Instrument* instruments;
    uint32_t samples_left_in_tick;
    int32_t global_volume;  // 0..64
    uint32_t tick;          // within the row, from 0
    uint32_t speed;         // ticks per row
    uint32_t order;
    uint32_t row;
    uint32_t extra_ticks;  // added to this row by a pattern delay
    int32_t next_order;    // -1 none
    int32_t next_row;      // -1 none
    uint32_t elapsed_ms;
    uint32_t channel_count;  // 0..32
    uint8_t global_slide_memory;
    uint32_t samples_per_tick;
    // song_length is 1..256 once loaded; pattern_count is the effective count.
    uint16_t song_length, restart_position, channel_count_raw, pattern_count;
    uint16_t instrument_count, flags, default_speed, default_bpm;
    uint8_t order_table[256];

    // Beyond the module's own fields:
    uint8_t header[XM_HEADER_BYTES];  // the first bytes of the module, filled before xm_load
    uint32_t bpm;                     // tempo last set
    uint32_t played_tick;             // the tick number that xm_tick played last
    uint8_t wrap_pending;             // the next row start runs past the last order
    uint8_t entered_by_wrap;          // the current row was reached that way
    uint8_t in_pattern_loop;          // the current row started while a pattern loop repeats
    // The tracker-name field as stored (20 bytes, NUL-terminated, trailing
    // spaces kept), and what it decides: notes tuned in the full 1/128
    // semitone of the finetune byte (files saved by ModPlug Tracker and by
    // OpenMPT before 1.22.07.19) instead of in sixteenths.
    char tracker_name[21];
    uint8_t full_finetune;
};

// ---- replay records ----

enum : uint8_t {
    XM_UPDATE_FREQUENCY = 1,
    XM_UPDATE_VOLUME = 2,
    XM_UPDATE_PANNING = 4,
    XM_UPDATE_TRIGGER = 8,
    XM_UPDATE_OFFSET_RESET = 0x10,
};

struct Voice;

// The tremor counter of a channel: the ticks left in the current phase in its
// low bits, with these two flags. The last tremor tick was silent (and the
// note stays silent after the tremor until an instrument number or a set
// volume); the current phase is the on phase.
constexpr uint8_t XM_TREMOR_SILENT = 0x80;
constexpr uint8_t XM_TREMOR_ON_PHASE = 0x40;

struct Channel {
    uint8_t note;          // 0..95
    uint8_t update_flags;  // XM_UPDATE_*, gathered during a tick
    uint8_t instrument;    // instrument number - 1
    Voice* voice;          // voice n or its twin n + 32
    int32_t period;
    int32_t volume;         // 0..64 after each tick
    int32_t volume_offset;  // this tick's tremolo or tremor
    int32_t period_offset;  // this tick's vibrato, arpeggio and auto-vibrato
    int32_t panning;        // 0..255; the volume column's slides may leave it
    int32_t volume_envelope_tick, volume_envelope_next, volume_envelope_slope;
    int32_t panning_envelope_next, panning_envelope_tick, panning_envelope_slope;
    int32_t vibrato_sweep_counter, auto_vibrato_position;
    uint8_t released;
    uint8_t volume_envelope_finished, panning_envelope_finished;
    uint8_t panning_envelope_held;  // the panning envelope has waited at its sustain point
    uint8_t glissando;              // E3y: tone portamento heard in semitone steps
    uint8_t level_set;              // this tick set the volume or panning (its change is quick)
    uint8_t tremor_counter;  // ticks left in the tremor's phase | XM_TREMOR_SILENT | XM_TREMOR_ON_PHASE
    int32_t volume_envelope_value, volume_envelope_level;    // 16.16, 0..64
    int32_t panning_envelope_value, panning_envelope_level;  // 16.16, 0..64 (32 centre)
    int32_t fadeout_volume;                                  // 65536 down to 0
    int32_t note_period;                                     // of the last note read
    uint32_t offset_memory;                                  // in sample values
    int32_t porta_target;                                    // the last tone portamento's note period; 0 none
    int8_t finetune;                 // of the last note: its sample's, or E5y's (a portamento keeps it)
    int32_t loop_row, loop_counter;  // pattern loop
    uint8_t real_note;
    uint8_t last_effect;
    uint8_t porta_down_memory, porta_up_memory;
    uint8_t extra_fine_down_memory, extra_fine_up_memory;
    uint8_t volume_slide_memory, panning_slide_memory;
    uint8_t retrigger_volume_change, retrigger_interval;
    uint8_t porta_speed;
    int8_t vibrato_position;
    uint8_t vibrato_speed, vibrato_depth;
    int8_t tremolo_position;
    uint8_t tremolo_speed, tremolo_depth;
    uint8_t tremor_on, tremor_off;
    uint8_t waveform_control;  // low nibble vibrato, high nibble tremolo
    uint8_t fine_volume_up_memory, fine_volume_down_memory;
    uint8_t fine_porta_up_memory, fine_porta_down_memory;
};

struct Voice {
    uint32_t index;    // 0..63
    uint32_t volume;   // 0..128
    uint32_t panning;  // 0..255
    uint32_t start_offset;
    uint32_t right_target, left_target;  // 0..128
    uint32_t position;
    uint32_t step_fraction, step_integer;
    uint32_t ramp_right_target, ramp_left_target;
    float right_increment, left_increment;  // gain change per frame while ramping
    const Sample* sample;                   // null: silent and idle
    uint32_t position_fraction;
    uint32_t direction;                    // 0 forward, 1 backward
    uint32_t right_current, left_current;  // 0..128
    uint32_t ramp_frames_left;
    // The frames the next ramp takes (0: the usual 2.9 ms), and those of the
    // ramp that runs: a change between two sounding levels that no set asked
    // for (an envelope, a slide) moves over the whole tick.
    uint32_t next_ramp_frames, ramp_total_frames;
};

constexpr int XM_MAX_CHANNELS = 32;
constexpr int XM_VOICES = 64;
constexpr int XM_BLOCK_FRAMES = 1024;
constexpr int XM_RING_BLOCKS = 16;

extern SongState xm_song;
extern Channel xm_channels[XM_MAX_CHANNELS];
extern Voice xm_voices[XM_VOICES];
// A sample with every field zero: what a note that maps to no sample plays.
extern const Sample xm_empty_sample;

// Zeroes the song, the channels and the voices, and drops what the mixer has
// mixed ahead (before every load, and for tests).
void xm_reset_engine();

// Frames a second the engine mixes at: 44100, which the player always uses.
// A tool may set another rate (8000..192000) before it loads a song; the
// steps of the voices and the frames of a tick follow it.
extern uint32_t xm_output_rate;
// The gain of the mixed sums before they become 16-bit frames: 1, which the
// player always uses. A tool may set another (a render's --gain) before it
// plays, so that a module loud enough to clip plays quieter without clipping.
extern float xm_output_gain;

// ---- loader ----

// Reads the module whose first XM_HEADER_BYTES already lie in xm_song.header
// from the open module source, allocating from the song arena. 1 when the
// song is ready to play from its start, 0 on failure.
int xm_load();
// samples per tick := 110250 / bpm (110250 for 0), at 44100 frames a second;
// 2.5 x xm_output_rate / bpm at another rate.
void xm_set_tempo(uint32_t bpm);
// The instrument that channel's instrument index selects; an instrument
// without samples when the song has no such instrument.
const Instrument* xm_channel_instrument(const Channel& channel);

// 1 when a module was composed hearing the full 1/128-semitone finetune:
// saved by OpenMPT before 1.22.07.19 (a tracker-name field such as
// "OpenMPT 1.20.01.00" or "OpenMPT 1.22.03"), or by ModPlug Tracker, which
// writes "FastTracker v2.00" there but pads the song name (20 bytes) with
// zeros where FastTracker 2 pads with spaces. Every other tracker, and an
// unknown one, tunes in sixteenths.
int xm_tracker_tunes_finely(const char* tracker_name, const uint8_t* song_name);

// ---- replay (one tick of the song) ----

// Plays the song's next tick: on tick 0 of a row reads the row into the
// channels, on later ticks runs the effects from the channels' memories, then
// moves the song position on (rows, orders, the pattern delay). Nothing
// happens without a loaded song.
void xm_tick();

// ---- envelopes, pitch and voice update ----

enum XmEnvelopeKind { XM_VOLUME_ENVELOPE, XM_PANNING_ENVELOPE };

// What an instrument number restarts: the sample's volume and panning, full
// envelope levels (panning centred) and fade-out, the envelopes and the
// auto-vibrato from their start, no release; the vibrato and tremolo
// positions unless their waveform keeps them.
void xm_reset_instrument(Channel& channel, const Sample& sample);
// One tick of the channel's volume or panning envelope: the level moves along
// the current segment, and at a point the envelope loops, holds at its
// sustain point until the key is released, or ends at its last point.
void xm_envelope_step(Channel& channel, const Instrument& instrument, XmEnvelopeKind which);
// Moves an envelope to the given tick (Lxx): the segment that holds it, the
// level between its points; past the last point the envelope ends. Nothing
// when that envelope is off.
void xm_set_envelope_position(Channel& channel, const Instrument& instrument, int tick,
                              XmEnvelopeKind which = XM_VOLUME_ENVELOPE);
// Sets this tick's period offset from the vibrato's waveform, position and
// depth (the position moves on in the replay).
void xm_vibrato(Channel& channel);
// Sets this tick's volume offset from the tremolo and moves its position on.
void xm_tremolo(Channel& channel);
// One later tick of the tremor: counts down the ticks left in the on or off
// phase, switches phase and reloads from the on or off time when none are
// left, and silences the ticks of the off phase.
void xm_tremor(Channel& channel);
// One tick of tone portamento: the period moves towards the target by four
// times the speed and stops there; nothing without a target. With glissando
// (E3y, y > 0) the pitch heard is the nearest note's.
void xm_tone_porta(Channel& channel);
// With glissando on, this tick's period offset puts the pitch heard on the
// nearest note (on the first tick of a portamento row too).
void xm_glissando(Channel& channel);
// The Amiga-table period of a real note (0..118) at a finetune (1/128
// semitone).
int32_t xm_amiga_period(int real_note, int finetune);
// The real note whose period, at the channel's finetune on the song's table,
// lies nearest the given period: where a glissando or an arpeggio puts a
// slid pitch back on the semitone grid.
int xm_nearest_note(const Channel& channel, int32_t period);
// The period of a real note at the channel's finetune on the song's table.
int32_t xm_note_period(const Channel& channel, int real_note);
// The right side's share of a voice, in 256ths, at a panning of 0..255: the
// panning itself, so that the centre (128) is exactly half and a centred
// voice sounds alike on both sides (in 255ths the right side was 1.6 %
// louder); the left side has the rest. Hard right leaves 1/256 on the left,
// as the reference players' real-module renders match best.
uint32_t xm_right_share(uint32_t panning);
// The end of a channel's tick: auto-vibrato, then what the tick's update
// flags ask of its voice (start the sample on the twin voice, the volume and
// panning targets from channel, envelopes, fade-out and global volume, the
// resampling step from the period).
void xm_update_voice(Channel& channel, const Sample& sample, const Instrument& instrument);

// ---- mixer ----

// Renders block render_index of the OutputRing and advances render_index.
// Runs on the streaming thread once the player has started.
void xm_render_block();
// Drops the frames of the next block that xm_render_block has mixed already
// (xm_reset_engine calls it: they belong to the song that played).
void xm_mix_reset();
// Adds frame_count frames of every sounding voice into destination
// (left, right floats per frame), as xm_render_block mixes into its own rows
// of sums; for tests and benchmarks (it allocates).
void xm_mix(float* destination, int frame_count);
// The same, one frame at a time in the plainest form: the reference that the
// tests hold xm_mix to, bit for bit.
void xm_mix_reference(float* destination, int frame_count);

// The mixer's kernel families: plain loops, SSE2 (four frames a step), AVX2
// (eight); the best the processor has is chosen while the program starts.
enum : int { XM_KERNELS_PLAIN = 0, XM_KERNELS_SSE2 = 1, XM_KERNELS_AVX2 = 2, XM_KERNELS_BEST = 2 };
// For tests and benchmarks: limits the kernels to a family and below (they
// all make the same sums). Returns the family now in use, which the processor
// may hold lower.
int xm_mix_limit_kernels(int level);
// "plain", "SSE2", "AVX2": a family's name, for benchmarks to say which ran.
const char* xm_kernel_family_name(int level);
