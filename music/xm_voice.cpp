// xm_voice.cpp -- envelopes, pitch and the voice update
//
// At the end of every tick each channel's state becomes what its voice plays:
// the sample (started on the twin voice so the old note can fade), the final
// volume and panning as ramp targets, and the resampling step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "music/music_local.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Highest frequency a voice is given: far above anything a module means, low
// enough that a step stays a small number of sample values per frame.
constexpr uint32_t highest_frequency = 44100u * 512u;
// Lowest: a slide down follows the period to about 69 Hz (period 9920 on
// the linear table) and on down to here; below it the voice stands still
// where it is, as libopenmpt holds it.
constexpr uint32_t lowest_frequency = 20;

// |sin| of a vibrato or tremolo position (-32..31) scaled to 0..256.
int sine_magnitude_of(int position) {
    return static_cast<int>(std::lround(std::fabs(std::sin(position * pi / 32.0)) * 256.0));
}

// The sines a tick asks for, worked out once with the same arithmetic: every
// channel asks for its auto-vibrato every tick.
struct SineTables {
    int16_t magnitude[64];      // positions -32..31
    int16_t auto_vibrato[256];  // positions 0..255
    SineTables() {
        for (int p = -32; p < 32; ++p) magnitude[p + 32] = static_cast<int16_t>(sine_magnitude_of(p));
        for (int q = 0; q < 256; ++q)
            auto_vibrato[q] = static_cast<int16_t>(std::lround(std::sin(q * pi / 128.0) * 64.0));
    }
};
const SineTables sine_tables;

int sine_magnitude(int position) {
    if (position >= -32 && position < 32) return sine_tables.magnitude[position + 32];
    return sine_magnitude_of(position);
}

// The magnitude of waveform w at position p: sine, a ramp that rises over each
// half cycle, or square.
int waveform_magnitude(int waveform, int position) {
    switch (waveform & 3) {
    case 1: return ((position & 31) * 255) / 31;
    case 2: return 255;
    default: return sine_magnitude(position);
    }
}

struct EnvelopeView {
    const EnvelopePoint* points;
    int count, sustain, loop_start, loop_end, type;
    int32_t* tick;
    int32_t* next;
    int32_t* slope;
    int32_t* value;
    int32_t* level;
    uint8_t* finished;
};

EnvelopeView envelope_view(Channel& c, const Instrument& ins, XmEnvelopeKind which) {
    if (which == XM_VOLUME_ENVELOPE)
        return {ins.volume_envelope,      ins.volume_points,        ins.volume_sustain,
                ins.volume_loop_start,    ins.volume_loop_end,      ins.volume_type,
                &c.volume_envelope_tick,  &c.volume_envelope_next,  &c.volume_envelope_slope,
                &c.volume_envelope_value, &c.volume_envelope_level, &c.volume_envelope_finished};
    return {ins.panning_envelope,      ins.panning_points,        ins.panning_sustain,
            ins.panning_loop_start,    ins.panning_loop_end,      ins.panning_type,
            &c.panning_envelope_tick,  &c.panning_envelope_next,  &c.panning_envelope_slope,
            &c.panning_envelope_value, &c.panning_envelope_level, &c.panning_envelope_finished};
}

int32_t envelope_slope(const EnvelopePoint* points, int i) {
    int distance = points[i + 1].tick - points[i].tick;
    if (distance == 0) return 0;
    return (points[i + 1].value - points[i].value) * 65536 / distance;
}

int auto_vibrato_value(int type, int q) {
    switch (type) {
    case 0:
        if (q >= 0 && q < 256) return sine_tables.auto_vibrato[q];
        return static_cast<int>(std::lround(std::sin(q * pi / 128.0) * 64.0));
    case 1: return q < 128 ? 64 : -64;
    case 2: return (128 - (((q - 128) % 256 + 256) % 256)) >> 1;
    default: return (128 - (((-128 - q) % 256 + 256) % 256)) >> 1;
    }
}

void set_step(Voice& v, uint32_t frequency) {
    const uint32_t rate = xm_output_rate;
    v.step_integer = frequency / rate;
    v.step_fraction = static_cast<uint32_t>((static_cast<uint64_t>(frequency % rate) << 32) / rate);
}

// A frequency held to the voice's limits: at most the highest, and 0 (the
// voice stands still) below the lowest.
uint32_t held_frequency(int64_t frequency) {
    return frequency < lowest_frequency
               ? 0
               : static_cast<uint32_t>(std::min<int64_t>(frequency, highest_frequency));
}

// The frequency of a linear-table pitch, u = 4608 - period + offset (768 a
// octave): 13.375 x 2^(u / 768) x 625.27106, held to the voice's limits.
uint32_t linear_frequency_of(int64_t u) {
    const double x = std::min(static_cast<double>(u) / 768.0, 32.0);
    return held_frequency(std::llround(13.375 * std::exp2(x) * 625.27106));
}

// The same from a table, filled as pitches are asked for (0: not yet, or a
// voice standing still, worked out each time): every u above the table
// gives the highest frequency.
struct LinearFrequencies {
    static constexpr int lowest = -5120, count = 14336;  // 100 Hz near -4904, the highest near 8755
    uint32_t frequency[count];
    uint32_t operator()(int64_t u) {
        if (u < lowest || u >= lowest + count) return linear_frequency_of(u);
        uint32_t& f = frequency[u - lowest];
        if (f == 0) f = linear_frequency_of(u);
        return f;
    }
};
LinearFrequencies linear_frequencies;

// The step a voice was given last and what it was worked out from, an entry
// for each of the engine's voices: most ticks ask for the same step again
// (the auto-vibrato asks on every tick).
struct StepInputs {
    int32_t period, period_offset;
    uint32_t linear, rate;
    uint32_t step_integer, step_fraction;
};
StepInputs last_step[XM_VOICES];

}  // namespace

// ---- instrument reset and envelopes ----

void xm_reset_instrument(Channel& c, const Sample& sample) {
    c.volume = sample.volume;
    c.panning = sample.panning;
    c.level_set = 1;
    c.volume_envelope_level = 64;
    c.panning_envelope_level = 32;
    c.fadeout_volume = 65536;
    c.volume_envelope_tick = c.volume_envelope_next = c.volume_envelope_slope = 0;
    c.panning_envelope_tick = c.panning_envelope_next = c.panning_envelope_slope = 0;
    c.vibrato_sweep_counter = c.auto_vibrato_position = 0;
    c.released = 0;
    c.volume_envelope_finished = c.panning_envelope_finished = 0;
    c.panning_envelope_held = 0;
    // The tremor starts again from its on phase.
    c.tremor_counter = 0;
    // Waveforms 4..7 keep their position across notes.
    if (((c.waveform_control >> 4) & 0x0C) == 0) c.tremolo_position = 0;
    if ((c.waveform_control & 0x0C) == 0) c.vibrato_position = 0;
    c.update_flags |= XM_UPDATE_VOLUME | XM_UPDATE_PANNING;
}

void xm_envelope_step(Channel& c, const Instrument& ins, XmEnvelopeKind which) {
    EnvelopeView e = envelope_view(c, ins, which);
    c.update_flags |= which == XM_VOLUME_ENVELOPE ? XM_UPDATE_VOLUME : XM_UPDATE_PANNING;
    if (*e.finished) return;
    int i = *e.next;
    // A tick at or past the point counts as reaching it, so an envelope whose
    // points do not rise still walks on instead of sliding away.
    if (*e.tick < e.points[i].tick) {
        *e.value += *e.slope;
        *e.level = *e.value >> 16;
        *e.tick += 1;
        return;
    }
    if ((e.type & XM_ENVELOPE_LOOP) && i == e.loop_end) {
        i = e.loop_start;
        *e.next = i;
        *e.tick = e.points[i].tick;
    }
    *e.level = e.points[i].value;
    if (i >= e.count - 1) {
        *e.finished = 1;
        return;
    }
    if ((e.type & XM_ENVELOPE_SUSTAIN) && i == e.sustain) {
        // A panning envelope that has waited at its sustain point stays
        // there when the key is released, as libopenmpt plays it.
        if (which == XM_PANNING_ENVELOPE && c.released && c.panning_envelope_held) {
            *e.finished = 1;
            return;
        }
        if (!c.released) {
            if (which == XM_PANNING_ENVELOPE) c.panning_envelope_held = 1;
            return;
        }
    }
    *e.next = i + 1;
    *e.value = e.points[i].value * 65536;
    *e.slope = envelope_slope(e.points, i);
    *e.level = *e.value >> 16;
    *e.tick += 1;
}

void xm_set_envelope_position(Channel& c, const Instrument& ins, int t, XmEnvelopeKind which) {
    EnvelopeView e = envelope_view(c, ins, which);
    if (!(e.type & XM_ENVELOPE_ON)) return;
    // A position before the first point is the first point, so the value
    // always lies between two points; the last index compared is the last
    // point's.
    t = std::max<int>(t, e.points[0].tick);
    int i = 0;
    while (i + 1 < e.count && t > e.points[i + 1].tick) ++i;
    *e.next = i;
    // On the first point the next step reaches it, as it reaches any other
    // point a position lands on, so that a sustain there holds.
    if (t == e.points[0].tick) {
        *e.finished = 0;
        *e.tick = t;
        *e.value = e.points[0].value * 65536;
        *e.level = e.points[0].value;
        return;
    }
    if (i >= e.count - 1) {
        *e.level = e.points[e.count - 1].value;
        *e.finished = 1;
        return;
    }
    *e.finished = 0;
    *e.tick = t;
    *e.slope = envelope_slope(e.points, i);
    *e.value = e.points[i].value * 65536 + (t - e.points[i].tick) * *e.slope;
    *e.level = *e.value >> 16;
    *e.next = i + 1;
}

// ---- per-tick effects ----

void xm_vibrato(Channel& c) {
    int p = c.vibrato_position;
    int waveform = c.waveform_control & 3;
    // For vibrato both 2 and 3 are square.
    int m = waveform == 3 ? 255 : waveform_magnitude(waveform, p);
    int a = ((c.vibrato_depth * m) >> 5) & ~3;
    c.period_offset = p >= 0 ? -a : a;
    c.update_flags |= XM_UPDATE_FREQUENCY;
}

void xm_tremolo(Channel& c) {
    int p = c.tremolo_position;
    int m = waveform_magnitude(c.waveform_control >> 4, p);
    // Depth 15 at full magnitude moves the volume by 60, the reach of the
    // vibrato's depth scale applied to volume.
    int magnitude = (c.tremolo_depth * m) >> 6;
    if (p >= 0)
        c.volume_offset = std::min(magnitude, 64 - c.volume);
    else
        c.volume_offset = std::max(-magnitude, -c.volume);
    int next = p + c.tremolo_speed;
    if (next > 31) next -= 64;
    c.tremolo_position = static_cast<int8_t>(next);
    c.update_flags |= XM_UPDATE_VOLUME;
}

void xm_tremor(Channel& c) {
    int left = c.tremor_counter & 0x3F;
    bool on = (c.tremor_counter & XM_TREMOR_ON_PHASE) != 0;
    if (left == 0) {
        // The on phase lasts x + 1 ticks, the off phase y + 1, each as the
        // parameter is when the phase begins.
        on = !on;
        left = (on ? c.tremor_on : c.tremor_off) + 1;
    }
    left -= 1;
    if (!on) c.volume_offset = -c.volume;
    c.tremor_counter = static_cast<uint8_t>(left | (on ? XM_TREMOR_ON_PHASE : XM_TREMOR_SILENT));
    c.update_flags |= XM_UPDATE_VOLUME;
}

void xm_tone_porta(Channel& c) {
    if (c.porta_target == 0) return;
    int32_t speed = 4 * c.porta_speed;
    if (c.period < c.porta_target)
        c.period = std::min(c.period + speed, c.porta_target);
    else
        c.period = std::max(c.period - speed, c.porta_target);
    c.period_offset = 0;
    xm_glissando(c);
    c.update_flags |= XM_UPDATE_FREQUENCY;
}

void xm_glissando(Channel& c) {
    if (!c.glissando) return;
    // The linear table adds the offset to the pitch, the Amiga table to the period.
    const int32_t heard = xm_note_period(c, xm_nearest_note(c, c.period));
    c.period_offset = (xm_song.flags & 1) ? c.period - heard : heard - c.period;
}

// ---- pitch ----

namespace {

// P(k) = 13.375 * 2^((132 - k) / 12), rounded, for every note a period can
// be formed of (real notes are held to 0..118, arpeggios reach 15 above).
struct AmigaTable {
    int32_t period[136];
    AmigaTable() {
        for (int k = 0; k < 136; ++k)
            period[k] = static_cast<int32_t>(std::lround(13.375 * std::pow(2.0, (132 - (k - 1)) / 12.0)));
    }
    int32_t operator()(int k) const { return period[std::clamp(k, -1, 134) + 1]; }
};
const AmigaTable amiga_table;

}  // namespace

int32_t xm_amiga_period(int n, int ft) {
    int32_t p = amiga_table(n);
    if (ft >= 0) return p + ((ft * (amiga_table(n + 1) - p)) >> 7);
    return p + ((ft * (p - amiga_table(n - 1))) >> 7);
}

int32_t xm_note_period(const Channel& c, int n) {
    if (xm_song.flags & 1) return 7680 - 64 * n - c.finetune / 2;
    return xm_amiga_period(n, c.finetune);
}

int xm_nearest_note(const Channel& c, int32_t period) {
    // Periods fall as notes rise, on both tables.
    constexpr int highest = 118;
    int low = 0, high = highest;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (xm_note_period(c, middle) > period)
            low = middle + 1;
        else
            high = middle;
    }
    // low: the lowest note at or above the pitch; the one below may lie nearer.
    if (low > 0 && std::abs(xm_note_period(c, low - 1) - period) <= std::abs(xm_note_period(c, low) - period))
        return low - 1;
    return low;
}

uint32_t xm_right_share(uint32_t panning) { return panning; }

// ---- voice update ----

void xm_update_voice(Channel& c, const Sample& sample, const Instrument& ins) {
    // Auto-vibrato, every tick: the position moves on before it is read, and
    // the curve rises in pitch first on both tables (the Amiga table's
    // periods grow downwards).
    {
        int q = c.auto_vibrato_position + ins.vibrato_rate;
        if (q >= 256) q -= 256;
        c.auto_vibrato_position = q;
        int v = auto_vibrato_value(ins.vibrato_type, q);
        int32_t u = ins.vibrato_depth * v;
        if (ins.vibrato_sweep != 0) u = u * c.vibrato_sweep_counter / ins.vibrato_sweep;
        c.period_offset += (xm_song.flags & 1) ? u >> 6 : -(u >> 6);
        c.vibrato_sweep_counter = std::min<int32_t>(c.vibrato_sweep_counter + 1, ins.vibrato_sweep);
        c.update_flags |= XM_UPDATE_FREQUENCY;
    }

    const uint8_t flags = c.update_flags;
    if (c.voice == nullptr) return;

    if (flags & XM_UPDATE_TRIGGER) {
        Voice* a = c.voice;
        if (a->sample != nullptr) {
            // The old note fades out on the twin while the new one starts.
            Voice* b = &xm_voices[a->index >= 32 ? a->index - 32 : a->index + 32];
            b->volume = a->volume;
            b->panning = a->panning;
            b->start_offset = a->start_offset;
            b->right_target = a->right_target;
            b->left_target = a->left_target;
            b->position = a->position;
            b->step_fraction = a->step_fraction;
            b->step_integer = a->step_integer;
            b->ramp_right_target = a->ramp_right_target;
            b->ramp_left_target = a->ramp_left_target;
            b->right_increment = a->right_increment;
            b->left_increment = a->left_increment;
            a->volume = 0;
            a->right_target = a->left_target = 0;
            c.voice = b;
        }
        Voice& v = *c.voice;
        v.sample = &sample;
        v.position_fraction = 0;
        v.direction = 0;
        v.right_current = v.left_current = 0;
        v.ramp_frames_left = 0;
        v.position = v.start_offset;
        v.start_offset = 0;
    }
    Voice& v = *c.voice;

    c.volume = std::clamp(c.volume, 0, 64);
    // What this tick changes ramps over the tick unless it was set.
    v.next_ramp_frames = c.level_set || (flags & XM_UPDATE_TRIGGER) ? 0 : xm_song.samples_per_tick;

    if (flags & XM_UPDATE_VOLUME) {
        int volume = std::clamp(c.volume + c.volume_offset, 0, 64);
        int level = std::clamp(c.volume_envelope_level, 0, 64);
        int fadeout = std::clamp(c.fadeout_volume, 0, 65536);
        int global = std::clamp(xm_song.global_volume, 0, 64);
        // volume x level x fadeout x global x 255 / 2^35, rounded half up: the
        // product stays below 2^42, so integers give it exactly.
        const uint64_t product = uint64_t{static_cast<uint32_t>(volume)} * static_cast<uint32_t>(level) *
                                 static_cast<uint32_t>(fadeout) * static_cast<uint32_t>(global) * 255u;
        uint32_t final_volume = static_cast<uint32_t>((product + (uint64_t{1} << 34)) >> 35);
        v.volume = std::min<uint32_t>(final_volume, 128);
        const uint32_t right_share = xm_right_share(v.panning);
        v.right_target = v.volume * right_share / 256;
        v.left_target = v.volume * (256 - right_share) / 256;
    }

    if (flags & XM_UPDATE_PANNING) {
        int p = c.panning;
        int factor = (128 - std::abs(p - 128)) >> 5;
        int level = std::clamp(c.panning_envelope_level, 0, 64);
        int final_panning = std::clamp(p + (level - 32) * factor, 0, 255);
        v.panning = static_cast<uint32_t>(final_panning);
        const uint32_t right_share = xm_right_share(v.panning);
        v.right_target = v.volume * right_share / 256;
        v.left_target = v.volume * (256 - right_share) / 256;
    }

    if (flags & XM_UPDATE_OFFSET_RESET) {
        v.start_offset = 0;
        v.position = 0;
        v.position_fraction = 0;
    }

    if (flags & XM_UPDATE_FREQUENCY) {
        int64_t t = static_cast<int64_t>(c.period) + c.period_offset;
        if (t == 0) return;
        // Nothing to work out when the voice still has the step that the same
        // inputs gave (whichever voice's entry it finds, the step is then right).
        const uint32_t linear = xm_song.flags & 1;
        StepInputs& last = last_step[(reinterpret_cast<uintptr_t>(&v) / sizeof(Voice)) % XM_VOICES];
        if (last.period == c.period && last.period_offset == c.period_offset && last.linear == linear &&
            last.rate == xm_output_rate && last.step_integer == v.step_integer &&
            last.step_fraction == v.step_fraction)
            return;
        uint32_t frequency;
        if (linear)
            frequency = linear_frequencies(int64_t{4608} - c.period + c.period_offset);
        else
            frequency = held_frequency(14317056 / t);
        set_step(v, frequency);
        last = {c.period, c.period_offset, linear, xm_output_rate, v.step_integer, v.step_fraction};
    }
}
