// xm_replay.cpp -- the replay: rows, ticks, the volume column and effects
//
// Tick 0 of a row reads the row's cells into the channels and runs the
// effects' first-tick actions; the later ticks of the row run their per-tick
// actions from the channels' memories. Every tick ends with the voice update
// of each channel.
#include <algorithm>

#include "music/music_local.h"
#include "music/xm_effects.h"
#include "music/xm_local.h"

namespace {

const PatternCell empty_cell{};

// The effect column's commands, by the number the pattern stores (the
// letter trackers show in brackets). Each letter is listed in
// xm_effect_letters (music/xm_effects.h), where the song source finds it.
enum Effect : uint8_t {
    ARPEGGIO = 0,                 // 0xy
    PORTA_UP = 1,                 // 1xx
    PORTA_DOWN = 2,               // 2xx
    TONE_PORTA = 3,               // 3xx
    VIBRATO = 4,                  // 4xy
    TONE_PORTA_VOLUME_SLIDE = 5,  // 5xy
    VIBRATO_VOLUME_SLIDE = 6,     // 6xy
    TREMOLO = 7,                  // 7xy
    SET_PANNING = 8,              // 8xx
    SAMPLE_OFFSET = 9,            // 9xx
    VOLUME_SLIDE = 10,            // Axy
    POSITION_JUMP = 11,           // Bxx
    SET_VOLUME = 12,              // Cxx
    PATTERN_BREAK = 13,           // Dxy
    EXTENDED = 14,                // Exy, see ExtendedEffect
    SET_SPEED = 15,               // Fxx: speed below 32, tempo from 32
    SET_GLOBAL_VOLUME = 16,       // Gxx
    GLOBAL_VOLUME_SLIDE = 17,     // Hxy
    KEY_OFF = 20,                 // Kxx
    SET_ENVELOPE_POSITION = 21,   // Lxx
    PANNING_SLIDE = 25,           // Pxy
    MULTI_RETRIGGER = 27,         // Rxy
    TREMOR = 29,                  // Txy
    EXTRA_FINE_PORTA = 33,        // X1y up, X2y down
};

static_assert(xm_effect_number('0') == ARPEGGIO && xm_effect_number('9') == SAMPLE_OFFSET &&
                  xm_effect_number('F') == SET_SPEED && xm_effect_number('H') == GLOBAL_VOLUME_SLIDE &&
                  xm_effect_number('K') == KEY_OFF && xm_effect_number('L') == SET_ENVELOPE_POSITION &&
                  xm_effect_number('P') == PANNING_SLIDE && xm_effect_number('R') == MULTI_RETRIGGER &&
                  xm_effect_number('T') == TREMOR && xm_effect_number('X') == EXTRA_FINE_PORTA &&
                  xm_effect_number('I') == -1,
              "every effect the replay plays has its letter in xm_effect_letters");

// The sub-commands of Exy, by x.
enum ExtendedEffect : uint8_t {
    FINE_PORTA_UP = 1,       // E1y
    FINE_PORTA_DOWN = 2,     // E2y
    GLISSANDO_CONTROL = 3,   // E3y
    VIBRATO_WAVEFORM = 4,    // E4y
    SET_FINETUNE = 5,        // E5y
    PATTERN_LOOP = 6,        // E6y
    TREMOLO_WAVEFORM = 7,    // E7y
    SET_COARSE_PANNING = 8,  // E8y
    RETRIGGER = 9,           // E9y
    FINE_VOLUME_UP = 10,     // EAy
    FINE_VOLUME_DOWN = 11,   // EBy
    NOTE_CUT = 12,           // ECy
    NOTE_DELAY = 13,         // EDy
    PATTERN_DELAY = 14,      // EEy
};

// The highest note a period is formed of; a note plus a relative note beyond
// 0..118 is held there.
constexpr int highest_real_note = 118;
// Bound of the slides that have no bound of their own: far below any audible
// frequency, and safe from overflow however long they run.
constexpr int32_t period_bound = 1 << 20;

// The volume column's commands above its set-volume bytes 0x10..0x50, by
// the byte's high nibble.
enum VolumeColumnCommand : uint8_t {
    VOLUME_COLUMN_SLIDE_DOWN = 0x6,
    VOLUME_COLUMN_SLIDE_UP = 0x7,
    VOLUME_COLUMN_FINE_DOWN = 0x8,
    VOLUME_COLUMN_FINE_UP = 0x9,
    VOLUME_COLUMN_VIBRATO_SPEED = 0xA,
    VOLUME_COLUMN_VIBRATO_DEPTH = 0xB,
    VOLUME_COLUMN_SET_PANNING = 0xC,
    VOLUME_COLUMN_PANNING_LEFT = 0xD,
    VOLUME_COLUMN_PANNING_RIGHT = 0xE,
    VOLUME_COLUMN_TONE_PORTA = 0xF,
};

const Pattern& current_pattern() { return xm_song.patterns[xm_song.order_table[xm_song.order]]; }

const PatternCell& cell_of(uint32_t channel) {
    const Pattern& pattern = current_pattern();
    if (pattern.cells == nullptr || xm_song.row >= pattern.rows) return empty_cell;
    return pattern.cells[static_cast<size_t>(xm_song.row) * xm_song.channel_count + channel];
}

const Sample& channel_sample(const Channel& c, const Instrument& ins) {
    uint8_t index = ins.note_map[c.note];
    if (index < 16 && ins.samples[index] != nullptr) return *ins.samples[index];
    return xm_empty_sample;
}

bool linear_table() { return (xm_song.flags & 1) != 0; }

// The linear table's period of a real note at a finetune (1/128 semitone).
int32_t linear_period(int real_note, int finetune) { return 7680 - 64 * real_note - finetune / 2; }

// Notes are tuned in sixteenths of a semitone, as the format's own tracker
// tunes them: the low three bits of the sample's finetune do not count
// (rounded down, so -45 plays as -48). A module saved by a tracker that
// played the whole byte was composed hearing it, and keeps it.
int8_t note_finetune(const Sample& sample) {
    return xm_song.full_finetune ? sample.finetune : static_cast<int8_t>(sample.finetune & ~7);
}

// The period of a note (0..95) on the sample, with the channel's finetune:
// sets the channel's real note and note period.
void form_note_period(Channel& c, int note, const Sample& sample) {
    const int real_note = std::clamp(note + sample.relative_note, 0, highest_real_note);
    c.real_note = static_cast<uint8_t>(real_note);
    c.note_period = xm_note_period(c, real_note);
}

void advance_vibrato(Channel& c) {
    int p = c.vibrato_position + c.vibrato_speed;
    if (p > 31) p -= 64;
    c.vibrato_position = static_cast<int8_t>(p);
}

void volume_slide(Channel& c) {
    int up = c.volume_slide_memory >> 4;
    if (up != 0)
        c.volume += up;
    else
        c.volume -= c.volume_slide_memory & 15;
    c.update_flags |= XM_UPDATE_VOLUME;
}

int retrigger_volume(int change, int v) {
    switch (change) {
    case 1: return v - 1;
    case 2: return v - 2;
    case 3: return v - 4;
    case 4: return v - 8;
    case 5: return v - 16;
    case 6: return v * 2 / 3;
    case 7: return v >> 1;
    case 9: return v + 1;
    case 10: return v + 2;
    case 11: return v + 4;
    case 12: return v + 8;
    case 13: return v + 16;
    case 14: return (v * 3) >> 1;
    case 15: return v * 2;
    default: return v;
    }
}

// The highest note an arpeggio reaches: one above B-7. A step that would go
// higher plays this note, untuned.
constexpr int highest_arpeggio_note = 96;

// The arpeggio counts its steps on the semitone grid from the note nearest
// the pitch the channel has slid to; the base step keeps the slid pitch.
int32_t arpeggio_offset(const Channel& c, int semitones) {
    if (semitones == 0) return 0;
    const int note = xm_nearest_note(c, c.period) + semitones;
    const int32_t target = note > highest_arpeggio_note ? linear_table()
                                                              ? linear_period(highest_arpeggio_note, 0)
                                                              : xm_amiga_period(highest_arpeggio_note, 0)
                                                        : xm_note_period(c, note);
    // On the linear table the offset raises the pitch by its sign (the
    // voice subtracts the period but adds the offset).
    return linear_table() ? c.period - target : target - c.period;
}

// State of the row being read, shared by the channels of one row.
struct RowContext {
    bool has_jump;  // a channel to the left had Bxx
    int32_t remembered_volume, remembered_period, remembered_panning;
    bool silent_note;        // this channel's new note starts beyond its sample's end (9xx)
    bool global_volume_set;  // a channel had Gxx: every channel's change is quick
};

// A note delay EDy with y > 0: the cell's note, instrument, key-off and
// volume column wait for tick y (ED0 plays the cell at once). Only the row's
// first pass counts: a delay of the speed or more never starts, even in a
// row that a pattern delay lengthens.
bool delays_note(const PatternCell& cell) {
    return cell.effect == EXTENDED && (cell.parameter >> 4) == NOTE_DELAY && (cell.parameter & 15) != 0;
}

// A key-off: the envelope runs on past its sustain point and the fade-out
// begins; without a volume envelope the note falls silent at once, until a
// set-volume or an instrument number brings it back (an instrument number in
// the cell of a key-off on the row's first tick keeps it sounding, and it
// fades out; Kxx on a later tick silences it all the same).
void release_key(Channel& c, const Instrument& ins, const PatternCell& cell) {
    c.released = static_cast<uint8_t>(std::min(c.released + 1, 255));
    if (!(ins.volume_type & XM_ENVELOPE_ON) && (cell.instrument == 0 || xm_song.tick != 0)) {
        c.volume_envelope_level = 0;
        c.update_flags |= XM_UPDATE_VOLUME;
    }
}

// Kxx releases the key on tick xx of the row (K00 on tick 0; never when the
// row is shorter).
bool releases_on(const PatternCell& cell, uint32_t tick) {
    return cell.effect == KEY_OFF && cell.parameter == tick;
}

// The sample the channel's voice plays; fallback when it plays none.
const Sample& playing_sample(const Channel& c, const Sample& fallback) {
    return c.voice != nullptr && c.voice->sample != nullptr ? *c.voice->sample : fallback;
}

// Tick 0 of Exy.
void extended_first_tick(Channel& c, int x, int y, RowContext& row) {
    SongState& s = xm_song;
    switch (x) {
    case FINE_PORTA_UP:
        if (y) c.fine_porta_up_memory = static_cast<uint8_t>(y);
        c.period -= 4 * c.fine_porta_up_memory;
        c.period = std::max(c.period, -period_bound);
        break;
    case FINE_PORTA_DOWN:
        if (y) c.fine_porta_down_memory = static_cast<uint8_t>(y);
        c.period = std::min(c.period + 4 * c.fine_porta_down_memory, period_bound);
        break;
    case GLISSANDO_CONTROL: c.glissando = static_cast<uint8_t>(y != 0); break;
    case VIBRATO_WAVEFORM: c.waveform_control = static_cast<uint8_t>((c.waveform_control & 0xF0) | y); break;
    case SET_FINETUNE:
        // Tunes the note of this row only, when its period is formed.
        break;
    case PATTERN_LOOP:
        if (y == 0) {
            c.loop_row = static_cast<int32_t>(s.row);
        } else {
            c.loop_counter = c.loop_counter == 0 ? y : c.loop_counter - 1;
            if (c.loop_counter != 0) s.next_row = c.loop_row;
        }
        break;
    case TREMOLO_WAVEFORM:
        c.waveform_control = static_cast<uint8_t>((c.waveform_control & 0x0F) | (y << 4));
        break;
    case SET_COARSE_PANNING:
        c.panning = 16 * y;
        c.level_set = 1;
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    case RETRIGGER:
        // E90 restarts the note on tick 0 (a cell with a note starts it anyway).
        if (y == 0) c.update_flags |= XM_UPDATE_TRIGGER | XM_UPDATE_VOLUME | XM_UPDATE_FREQUENCY;
        break;
    case FINE_VOLUME_UP:
        // Fine slides up and down each remember their own amount.
        if (y) c.fine_volume_up_memory = static_cast<uint8_t>(y);
        c.volume += c.fine_volume_up_memory;
        break;
    case FINE_VOLUME_DOWN:
        if (y) c.fine_volume_down_memory = static_cast<uint8_t>(y);
        c.volume -= c.fine_volume_down_memory;
        break;
    case NOTE_DELAY:
        if (y == 0) break;
        c.volume = row.remembered_volume;
        c.period = row.remembered_period;
        c.panning = row.remembered_panning;
        c.update_flags = 0;
        break;
    case PATTERN_DELAY: s.extra_ticks = static_cast<uint32_t>(y) * s.speed; break;
    default: break;
    }
}

void effect_first_tick(Channel& c, const PatternCell& cell, const Instrument& ins, const Sample& sample,
                       RowContext& row) {
    const int xx = cell.parameter, x = xx >> 4, y = xx & 15;
    SongState& s = xm_song;
    switch (cell.effect) {
    case PORTA_UP:
        if (xx) c.porta_up_memory = static_cast<uint8_t>(xx);
        break;
    case PORTA_DOWN:
        if (xx) c.porta_down_memory = static_cast<uint8_t>(xx);
        break;
    case TONE_PORTA:
        // With a tone portamento in the volume column as well, both slide at
        // the volume column's speed.
        if (xx && (cell.volume >> 4) != VOLUME_COLUMN_TONE_PORTA) c.porta_speed = static_cast<uint8_t>(xx);
        c.update_flags &= static_cast<uint8_t>(~(XM_UPDATE_TRIGGER | XM_UPDATE_FREQUENCY));
        break;
    case VIBRATO:
        if (x) c.vibrato_speed = static_cast<uint8_t>(x);
        if (y) c.vibrato_depth = static_cast<uint8_t>(y);
        xm_vibrato(c);
        break;
    case TONE_PORTA_VOLUME_SLIDE:
        if (xx) c.volume_slide_memory = static_cast<uint8_t>(xx);
        c.update_flags &= static_cast<uint8_t>(~(XM_UPDATE_TRIGGER | XM_UPDATE_FREQUENCY));
        break;
    case VIBRATO_VOLUME_SLIDE:
        if (xx) c.volume_slide_memory = static_cast<uint8_t>(xx);
        xm_vibrato(c);
        break;
    case TREMOLO:
        if (x) c.tremolo_speed = static_cast<uint8_t>(x);
        if (y) c.tremolo_depth = static_cast<uint8_t>(y);
        break;
    case SET_PANNING:
        c.panning = xx;
        c.level_set = 1;
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    case SAMPLE_OFFSET:
        // On a tone portamento row the offset does nothing, its memory included.
        if ((cell.volume >> 4) == VOLUME_COLUMN_TONE_PORTA) break;
        if (xx) c.offset_memory = 256u * xx;
        if (static_cast<uint64_t>(c.offset_memory) >=
            static_cast<uint64_t>(sample.loop_start) + sample.loop_length) {
            // A new note that would start past the end is silent; without a
            // new note the voice that plays restarts from its beginning.
            if (c.update_flags & XM_UPDATE_TRIGGER) {
                row.silent_note = true;
            } else {
                c.update_flags |= XM_UPDATE_OFFSET_RESET;
            }
        } else if (c.voice != nullptr && (c.update_flags & XM_UPDATE_TRIGGER)) {
            // Only a note of this row starts there; without one only the
            // memory changes.
            c.voice->start_offset = c.offset_memory;
        }
        break;
    case VOLUME_SLIDE:
        if (xx) c.volume_slide_memory = static_cast<uint8_t>(xx);
        break;
    case POSITION_JUMP:
        s.next_row = 0;
        s.next_order = xx < s.song_length ? xx : 0;
        row.has_jump = true;
        break;
    case SET_VOLUME:
        c.volume = xx;
        c.level_set = 1;
        // In the key-off's own cell the note sounds on at this volume and fades.
        if (cell.note >= 97 && !(ins.volume_type & XM_ENVELOPE_ON)) c.volume_envelope_level = 64;
        break;
    case PATTERN_BREAK:
        s.next_row = 10 * x + y;
        if (!row.has_jump) s.next_order = s.order + 1 < s.song_length ? static_cast<int32_t>(s.order + 1) : 0;
        break;
    case EXTENDED: extended_first_tick(c, x, y, row); break;
    case SET_SPEED:
        if (xx < 32)
            s.speed = static_cast<uint32_t>(xx);
        else
            xm_set_tempo(static_cast<uint32_t>(xx));
        break;
    case SET_GLOBAL_VOLUME:
        s.global_volume = std::min(xx, 64);
        row.global_volume_set = true;
        break;
    case GLOBAL_VOLUME_SLIDE:
        if (xx) s.global_slide_memory = static_cast<uint8_t>(xx);
        break;
    case SET_ENVELOPE_POSITION:
        // The panning envelope moves with the volume envelope when the volume
        // envelope has its sustain flag, whether or not the key is released.
        if (ins.volume_type & XM_ENVELOPE_ON) {
            xm_set_envelope_position(c, ins, xx);
            if (ins.volume_type & XM_ENVELOPE_SUSTAIN)
                xm_set_envelope_position(c, ins, xx, XM_PANNING_ENVELOPE);
        }
        break;
    case PANNING_SLIDE:
        if (xx) c.panning_slide_memory = static_cast<uint8_t>(xx);
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    case MULTI_RETRIGGER:
        if (xx) {
            c.retrigger_interval = static_cast<uint8_t>(y);
            c.retrigger_volume_change = static_cast<uint8_t>(x);
        }
        break;
    case TREMOR:
        if (xx) {
            c.tremor_on = static_cast<uint8_t>(x);
            c.tremor_off = static_cast<uint8_t>(y);
        }
        // The counter moves on later ticks only; tick 0 stays as silent as
        // the tick before it, unless the row sets the volume anew.
        if ((c.tremor_counter & XM_TREMOR_SILENT) && cell.instrument == 0 &&
            !(cell.volume >= 0x10 && cell.volume <= 0x50))
            c.volume_offset = -c.volume;
        c.update_flags |= XM_UPDATE_VOLUME;
        break;
    case EXTRA_FINE_PORTA:
        if (x == 1) {
            if (y) c.extra_fine_up_memory = static_cast<uint8_t>(y);
            c.period = std::max(c.period - c.extra_fine_up_memory, -period_bound);
        } else if (x == 2) {
            if (y) c.extra_fine_down_memory = static_cast<uint8_t>(y);
            c.period = std::min(c.period + c.extra_fine_down_memory, period_bound);
        }
        break;
    default: break;
    }
}

// Tick y of EDy: the cell starts now. A note, or none, restarts the sample:
// without an instrument number the channel keeps its volume and panning, and
// the envelopes, fade-out and release restart all the same; an instrument
// number without a note plays the note on the new instrument's sample, with
// its relative note. A key-off restarts the envelopes and the fade-out too,
// sets no release and leaves the sample playing; without a volume envelope
// the volume goes to 0. Of the volume column only a set volume or set panning
// acts here (a key-off's set panning does not).
void start_delayed_cell(Channel& c, const PatternCell& cell, const Instrument& ins, const Sample& sample) {
    const bool set_volume = cell.volume >= 0x10 && cell.volume <= 0x50;
    const int32_t volume = c.volume, panning = c.panning;
    if (cell.note >= 97) {
        if (cell.instrument != 0) {
            xm_reset_instrument(c, playing_sample(c, sample));
        } else {
            xm_reset_instrument(c, sample);
            c.volume = (ins.volume_type & XM_ENVELOPE_ON) ? volume : 0;
            c.panning = panning;
        }
        if (set_volume) xm_volume_column(c, cell.volume);
        return;
    }
    xm_reset_instrument(c, sample);
    if (cell.instrument == 0) {
        c.volume = volume;
        c.panning = panning;
    } else if (cell.note == 0) {
        c.finetune = note_finetune(sample);
        form_note_period(c, c.note, sample);
    }
    c.period = c.note_period;
    c.update_flags |= XM_UPDATE_TRIGGER | XM_UPDATE_FREQUENCY;
    if (set_volume || (cell.volume >> 4) == VOLUME_COLUMN_SET_PANNING) xm_volume_column(c, cell.volume);
}

// The later ticks of Exy (a delayed cell starts in xm_process_tick).
void extended_later_tick(Channel& c, const PatternCell& cell) {
    const int x = cell.parameter >> 4, y = cell.parameter & 15;
    const uint32_t tick = xm_song.tick;
    switch (x) {
    case RETRIGGER:
        if (y != 0 && tick % y == 0)
            c.update_flags |= XM_UPDATE_TRIGGER | XM_UPDATE_VOLUME | XM_UPDATE_FREQUENCY;
        break;
    case NOTE_CUT:
        if (tick == static_cast<uint32_t>(y)) {
            c.volume = 0;
            c.update_flags |= XM_UPDATE_VOLUME;
        }
        break;
    default: break;
    }
}

void effect_later_tick(Channel& c, const PatternCell& cell) {
    const int xx = cell.parameter, x = xx >> 4, y = xx & 15;
    SongState& s = xm_song;
    const uint32_t tick = s.tick;
    switch (cell.effect) {
    case ARPEGGIO:
        if (xx) {
            // The step follows the ticks left in the row, counted down from
            // the speed (again from the speed in each repeat of a pattern
            // delay): left mod 3 up to 15 left, so at speed 6 base, +y, +x,
            // base, +y, +x; with 16 left the base note and with more +y, as
            // the format's own tracker plays speeds above 16.
            const uint32_t speed = std::max<uint32_t>(s.speed, 1);
            const uint32_t left = speed - tick % speed;
            const int phase = left < 16 ? static_cast<int>(left % 3) : left == 16 ? 0 : 2;
            int semitones = phase == 0 ? 0 : phase == 1 ? x : y;
            c.period_offset = arpeggio_offset(c, semitones);
            c.update_flags |= XM_UPDATE_FREQUENCY;
        }
        break;
    case PORTA_UP:
        c.period = std::max(c.period - 4 * c.porta_up_memory, 1);
        c.period_offset = 0;
        c.update_flags |= XM_UPDATE_FREQUENCY;
        break;
    case PORTA_DOWN:
        c.period = std::min(c.period + 4 * c.porta_down_memory, period_bound);
        c.period_offset = 0;
        c.update_flags |= XM_UPDATE_FREQUENCY;
        break;
    case TONE_PORTA: xm_tone_porta(c); break;
    case VIBRATO:
        xm_vibrato(c);
        advance_vibrato(c);
        break;
    case TONE_PORTA_VOLUME_SLIDE:
        xm_tone_porta(c);
        volume_slide(c);
        break;
    case VIBRATO_VOLUME_SLIDE:
        xm_vibrato(c);
        advance_vibrato(c);
        volume_slide(c);
        break;
    case TREMOLO: xm_tremolo(c); break;
    case VOLUME_SLIDE: volume_slide(c); break;
    case EXTENDED: extended_later_tick(c, cell); break;
    case GLOBAL_VOLUME_SLIDE: {
        const int up = s.global_slide_memory >> 4;
        if (up != 0)
            s.global_volume = std::min(s.global_volume + up, 64);
        else
            s.global_volume = std::max(s.global_volume - (s.global_slide_memory & 15), 0);
        break;
    }
    case PANNING_SLIDE: {
        int up = c.panning_slide_memory >> 4;
        if (up != 0)
            c.panning = std::min(c.panning + up, 255);
        else
            c.panning = std::max(c.panning - (c.panning_slide_memory & 15), 0);
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    }
    case MULTI_RETRIGGER:
        if (c.retrigger_interval != 0 && tick % c.retrigger_interval == 0) {
            c.update_flags |= XM_UPDATE_TRIGGER;
            if (c.retrigger_volume_change != 0) {
                c.volume = retrigger_volume(c.retrigger_volume_change, c.volume);
                c.update_flags |= XM_UPDATE_VOLUME;
            }
        }
        break;
    case TREMOR: xm_tremor(c); break;
    default: break;
    }
}

// The volume column's slides of volume and panning: the fine ones act on a
// row's first tick only, the others on every tick.
void volume_column_slide(Channel& c, uint8_t v) {
    const int y = v & 15;
    switch (v >> 4) {
    case VOLUME_COLUMN_SLIDE_DOWN:
    case VOLUME_COLUMN_FINE_DOWN:
        c.volume -= y;
        c.update_flags |= XM_UPDATE_VOLUME;
        break;
    case VOLUME_COLUMN_SLIDE_UP:
    case VOLUME_COLUMN_FINE_UP:
        c.volume += y;
        c.update_flags |= XM_UPDATE_VOLUME;
        break;
    case VOLUME_COLUMN_PANNING_LEFT:
        c.panning -= y;
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    case VOLUME_COLUMN_PANNING_RIGHT:
        c.panning += y;
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    default: break;
    }
}

void volume_column_later_tick(Channel& c, uint8_t v) {
    const int y = v & 15;
    switch (v >> 4) {
    case VOLUME_COLUMN_SLIDE_DOWN:
    case VOLUME_COLUMN_SLIDE_UP:
    case VOLUME_COLUMN_PANNING_LEFT:
    case VOLUME_COLUMN_PANNING_RIGHT: volume_column_slide(c, v); break;
    case VOLUME_COLUMN_VIBRATO_DEPTH:
        c.vibrato_depth = static_cast<uint8_t>(y);
        xm_vibrato(c);
        advance_vibrato(c);
        break;
    case VOLUME_COLUMN_TONE_PORTA: xm_tone_porta(c); break;
    default: break;
    }
}

// Reads channel index's cell on tick 0 and runs its first-tick actions;
// returns the sample its voice is to play (the voices are updated once the
// whole row is read).
const Sample& process_row_channel(uint32_t index, RowContext& row) {
    Channel& c = xm_channels[index];
    const PatternCell& cell = cell_of(index);
    const bool porta = cell.effect == TONE_PORTA || cell.effect == TONE_PORTA_VOLUME_SLIDE ||
                       (cell.volume >> 4) == VOLUME_COLUMN_TONE_PORTA;
    // K00 beside a note keeps the note that plays, with its pitch, position
    // and envelopes, and releases it: the cell's note does not start.
    const bool key_off_now = cell.effect == KEY_OFF && cell.parameter == 0;
    const bool has_note = cell.note >= 1 && cell.note <= 96 && !key_off_now;
    if (!porta) {
        if (cell.instrument >= 1 && cell.instrument <= 128)
            c.instrument = static_cast<uint8_t>(cell.instrument - 1);
        if (has_note) c.note = static_cast<uint8_t>(cell.note - 1);
    }
    const Instrument& ins = *xm_channel_instrument(c);
    const Sample& sample = channel_sample(c, ins);
    const bool delayed = delays_note(cell);

    row.remembered_volume = c.volume;
    row.silent_note = false;
    row.remembered_period = c.period;
    row.remembered_panning = c.panning;

    if (cell.effect != TREMOLO && c.last_effect == TREMOLO) c.volume += c.volume_offset;
    c.last_effect = cell.effect;
    c.volume_offset = 0;
    c.period_offset = 0;
    c.level_set = 0;
    c.update_flags = XM_UPDATE_FREQUENCY | XM_UPDATE_VOLUME;

    if (has_note) {
        // A note takes its sample's finetune, and E5y tunes it alone in
        // sixteenths of a semitone around 8; a portamento keeps the tuning of
        // the note it slides from, as its target is formed with it.
        if (!porta) c.finetune = note_finetune(sample);
        if (cell.effect == EXTENDED && (cell.parameter >> 4) == SET_FINETUNE)
            c.finetune = static_cast<int8_t>(((cell.parameter & 15) - 8) * 16);
        form_note_period(c, cell.note - 1, sample);
        if (porta)
            c.porta_target = c.note_period;
        else
            c.period = c.note_period;
        c.update_flags |= XM_UPDATE_TRIGGER;
    }
    // An instrument number without a note keeps the volume and panning of the
    // sample that plays; the new instrument's sample counts from the next note.
    if (cell.instrument != 0 && !delayed)
        xm_reset_instrument(c, has_note ? sample : playing_sample(c, sample));
    // The key-off comes before the volume column, so that a volume set in the
    // same cell is heard.
    if ((cell.note >= 97 && !delayed) || releases_on(cell, 0)) release_key(c, ins, cell);
    if (!delayed) xm_volume_column(c, cell.volume);
    if (ins.volume_type & XM_ENVELOPE_ON) xm_envelope_step(c, ins, XM_VOLUME_ENVELOPE);
    if (ins.panning_type & XM_ENVELOPE_ON) xm_envelope_step(c, ins, XM_PANNING_ENVELOPE);
    if (c.released)
        c.fadeout_volume = std::max<int32_t>(c.fadeout_volume - static_cast<int32_t>(ins.fadeout), 0);
    effect_first_tick(c, cell, ins, sample, row);
    if (porta) xm_glissando(c);
    // A tremor that ended in its off phase leaves the note silent until an
    // instrument number or a set volume of the volume column (Cxx does not
    // bring it back).
    if ((c.tremor_counter & XM_TREMOR_SILENT) && cell.effect != TREMOR) {
        if (cell.instrument != 0 || (cell.volume >= 0x10 && cell.volume <= 0x50))
            c.tremor_counter &= static_cast<uint8_t>(~XM_TREMOR_SILENT);
        else
            c.volume_offset = -c.volume;
    }
    return row.silent_note ? xm_empty_sample : sample;
}

// After every channel's actions of a tick: a global volume that changed
// reaches every channel from this tick on, those to the left of the change
// included; then each voice takes its channel's state.
void update_voices(const Sample* const* samples, int32_t global_volume_before,
                   bool global_volume_set = false) {
    const bool global_changed = xm_song.global_volume != global_volume_before;
    for (uint32_t i = 0; i < xm_song.channel_count; ++i) {
        Channel& c = xm_channels[i];
        if (global_changed) c.update_flags |= XM_UPDATE_VOLUME;
        if (global_changed && global_volume_set) c.level_set = 1;
        xm_update_voice(c, *samples[i], *xm_channel_instrument(c));
    }
}

}  // namespace

void xm_volume_column(Channel& c, uint8_t v) {
    const int y = v & 15;
    if (v >= 0x10 && v <= 0x50) {
        c.volume = v - 0x10;
        c.level_set = 1;
        // A note released without a volume envelope sounds again at the set volume.
        if (c.released && !(xm_channel_instrument(c)->volume_type & XM_ENVELOPE_ON))
            c.volume_envelope_level = 64;
        return;
    }
    switch (v >> 4) {
    case VOLUME_COLUMN_SLIDE_DOWN:
    case VOLUME_COLUMN_FINE_DOWN:
    case VOLUME_COLUMN_SLIDE_UP:
    case VOLUME_COLUMN_FINE_UP:
    case VOLUME_COLUMN_PANNING_LEFT:
    case VOLUME_COLUMN_PANNING_RIGHT: volume_column_slide(c, v); break;
    case VOLUME_COLUMN_VIBRATO_SPEED: c.vibrato_speed = static_cast<uint8_t>(y); break;
    case VOLUME_COLUMN_VIBRATO_DEPTH: c.vibrato_depth = static_cast<uint8_t>(y); break;
    case VOLUME_COLUMN_SET_PANNING:
        c.panning = 16 * y;
        c.level_set = 1;
        c.update_flags |= XM_UPDATE_PANNING;
        break;
    case VOLUME_COLUMN_TONE_PORTA:
        if (y != 0) c.porta_speed = static_cast<uint8_t>(16 * y);
        c.update_flags &= static_cast<uint8_t>(~XM_UPDATE_TRIGGER);
        break;
    default: break;
    }
}

void xm_process_row() {
    RowContext row{};
    const Sample* samples[XM_MAX_CHANNELS];
    const int32_t global_volume = xm_song.global_volume;
    for (uint32_t i = 0; i < xm_song.channel_count; ++i) samples[i] = &process_row_channel(i, row);
    update_voices(samples, global_volume, row.global_volume_set);
}

void xm_process_tick() {
    const Sample* samples[XM_MAX_CHANNELS];
    const int32_t global_volume = xm_song.global_volume;
    for (uint32_t i = 0; i < xm_song.channel_count; ++i) {
        Channel& c = xm_channels[i];
        const PatternCell& cell = cell_of(i);
        const Instrument& ins = *xm_channel_instrument(c);
        const Sample& sample = channel_sample(c, ins);
        c.volume_offset = 0;
        c.period_offset = 0;
        c.level_set = 0;
        c.update_flags = 0;
        // What starts on this tick comes before its envelope step, so that a
        // delayed note's envelopes run from this tick on.
        const uint32_t tick = xm_song.tick, delay = cell.parameter & 15u;
        const bool delayed = delays_note(cell);
        if (delayed && tick == delay && delay < xm_song.speed) start_delayed_cell(c, cell, ins, sample);
        if (releases_on(cell, tick)) release_key(c, ins, cell);
        if (ins.volume_type & XM_ENVELOPE_ON) xm_envelope_step(c, ins, XM_VOLUME_ENVELOPE);
        if (ins.panning_type & XM_ENVELOPE_ON) xm_envelope_step(c, ins, XM_PANNING_ENVELOPE);
        if (c.released) {
            c.fadeout_volume = std::max<int32_t>(c.fadeout_volume - static_cast<int32_t>(ins.fadeout), 0);
            c.update_flags |= XM_UPDATE_VOLUME;
        }
        // A delayed cell's volume column waits until its note has started.
        if (!delayed || tick > delay) volume_column_later_tick(c, cell.volume);
        effect_later_tick(c, cell);
        if ((c.tremor_counter & XM_TREMOR_SILENT) && cell.effect != TREMOR) {
            c.volume_offset = -c.volume;
            c.update_flags |= XM_UPDATE_VOLUME;
        }
        samples[i] = &sample;
    }
    update_voices(samples, global_volume);
}

void xm_tick() {
    SongState& s = xm_song;
    if (s.patterns == nullptr) return;  // no song loaded: nothing advances
    if (s.tick == 0) {
        if (s.next_order >= 0) s.order = static_cast<uint32_t>(s.next_order);
        if (s.next_row >= 0) s.row = static_cast<uint32_t>(s.next_row);
        s.next_order = -1;
        s.next_row = -1;
        s.entered_by_wrap = s.wrap_pending;
        s.wrap_pending = 0;
        // A break or jump into a shorter pattern names a row it lacks; the
        // order is then played from its first row.
        if (s.row >= current_pattern().rows) s.row = 0;
        s.in_pattern_loop = 0;
        for (uint32_t c = 0; c < s.channel_count; ++c)
            if (xm_channels[c].loop_counter != 0) s.in_pattern_loop = 1;
        xm_process_row();
        const uint32_t rows = current_pattern().rows;
        const uint32_t following = s.next_row >= 0 ? static_cast<uint32_t>(s.next_row) : s.row + 1;
        if (following < rows) {
            s.next_row = static_cast<int32_t>(following);
        } else {
            uint32_t next = s.order + 1;
            if (next >= s.song_length) {
                next = s.restart_position < s.song_length ? s.restart_position : 0;
                s.wrap_pending = 1;
            }
            s.next_order = static_cast<int32_t>(next);
            s.next_row = 0;
        }
    } else {
        xm_process_tick();
    }
    s.played_tick = s.tick;
    s.tick += 1;
    if (s.tick >= s.speed + s.extra_ticks) {
        s.tick = 0;
        s.extra_ticks = 0;
    }
}
