// song.h -- songgen's song model: what the song source describes and the
// XM writer turns into bytes
//
// The song source (a readable text file, format in song_source.cpp) is parsed
// into a Song: instruments as synthesis recipes, patterns already expanded to
// tracker cells, and the order list. The synthesiser (synth.cpp) turns each
// recipe into sample values; the writer (xm_writer.cpp) lays everything out
// as an Extended Module. Nothing here depends on time or chance: the same
// source gives the same bytes on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- instruments ----

enum SongLoopKind { SONG_LOOP_NONE = 0, SONG_LOOP_FORWARD = 1, SONG_LOOP_PINGPONG = 2 };

enum SongSynthKind {
    SONG_SYNTH_ADDITIVE,  // band-limited partials, an exact whole number of cycles, looped
    SONG_SYNTH_DRUM,      // a swept sine tone plus filtered noise, one shot
};

struct SongEnvelopePoint {
    int tick = 0;   // 0..65535, strictly rising from point to point
    int value = 0;  // 0..64 (panning: 32 is the centre)
};

struct SongEnvelope {
    std::vector<SongEnvelopePoint> points;  // none: the envelope is off; else 2..12
    int sustain = -1;                       // point index, -1 none
    int loop_start = -1, loop_end = -1;     // point indices, -1 none
};

struct SongSynth {
    SongSynthKind kind = SONG_SYNTH_ADDITIVE;
    int bits = 8;  // 8 or 16
    SongLoopKind loop = SONG_LOOP_FORWARD;
    double peak = 0.9;       // the loudest value, as a fraction of full scale
    std::uint32_t seed = 1;  // for the noise and the ensemble's phases

    // additive: cycle values per period at the base pitch, cycles whole periods
    // in the sample, one voice per spread entry detuned by that many cycles
    std::string shape = "saw";      // saw, square, triangle, sine, pulse
    double width = 0.5;             // pulse width, 0 < width < 1
    std::vector<double> harmonics;  // explicit partial amplitudes (replace the shape)
    double cutoff = 0;              // low-pass corner in harmonics of the fundamental, 0 = open
    double resonance = 0.707;       // the low-pass filter's Q
    int cycle = 64;
    int cycles = 1;
    std::vector<int> spread{0};

    // drum: a sine tone sweeping from tone_start to tone_end Hz, and noise
    double rate = 22050;   // sample values per second at C-4
    double length = 0.25;  // seconds
    double tone_start = 0, tone_end = 0, tone_sweep = 0.05, tone_decay = 0.1, tone_level = 0;
    double noise_level = 0, noise_decay = 0.1, noise_lowpass = 0, noise_highpass = 0;
    double drive = 0;  // tanh saturation, 0 = clean
};

struct SongInstrument {
    std::string name;   // the name patterns use
    std::string title;  // the 22-byte instrument name in the module
    int line = 0;       // where the source defines it
    SongSynth synth;
    int volume = 64;    // the sample's default volume, 0..64
    int panning = 128;  // the sample's default panning, 0..255
    SongEnvelope volume_envelope, panning_envelope;
    int fadeout = 0;  // the file's value, 0..4095
    int vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

// ---- patterns ----

struct SongCell {
    std::uint8_t note = 0;        // 0 none, 1..96 C-0..B-7, 97 key off
    std::uint8_t instrument = 0;  // 0 none, else 1-based
    std::uint8_t volume = 0;      // the volume column byte
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct SongPattern {
    std::string name;
    int rows = 64;
    std::vector<SongCell> cells;  // rows x channels, row after row
};

struct Song {
    std::string title;  // at most 20 characters
    int channels = 8;   // 1..32 (XM writes an even count)
    int speed = 6, bpm = 125;
    int restart = 0;  // order index to continue at after the last
    std::vector<SongInstrument> instruments;
    std::vector<SongPattern> patterns;
    std::vector<int> order;  // pattern indices
};

struct SongError {
    int line = 0, column = 0;  // 1-based; 0 when no place applies
    std::string message;
};

// Parses a song source; on failure fills error and returns false.
bool song_parse(const std::string& text, Song& song, SongError& error);

// The sample values of an instrument at full scale (8-bit recipes are
// quantised to 8 bits, the values are -128..127 then), and the relative note
// and finetune that make a C-4 cell play the sample at its base rate.
struct SongSample {
    std::vector<int> values;
    int loop_start = 0, loop_length = 0;  // in values; 0 length = no loop
    int relative_note = 0, finetune = 0;
};
SongSample song_synthesise(const SongInstrument& instrument);

// The whole module, byte for byte.
std::vector<std::uint8_t> song_write_xm(const Song& song);
