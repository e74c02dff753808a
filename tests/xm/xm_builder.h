// xm_builder.h -- writes small XM modules for the tests, field by field
//
// Sample values are given decoded (8-bit samples as bytes, 16-bit as values);
// the builder stores them delta-encoded as the format wants. Fields that a
// test sets to lie (counts, lengths) are written as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/xm.h"

struct XmSampleSpec {
    std::vector<int16_t> values;  // 8-bit: -128..127 each
    bool sixteen_bit = false;
    uint8_t loop_type = 0;
    uint32_t loop_start = 0, loop_length = 0;  // in values
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
    // 4-bit delta-table packing: the table and the packed bytes, written as given.
    bool packed = false;
    int8_t table[16] = {};
    std::vector<uint8_t> packed_bytes;
    int64_t declared_length = -1;  // bytes in the header when >= 0 (a lie)
};

struct XmEnvelopeSpec {
    std::vector<EnvelopePoint> points;
    int declared_points = -1;  // when >= 0, written instead of points.size()
    uint8_t sustain = 0, loop_start = 0, loop_end = 0, type = 0;
};

struct XmInstrumentSpec {
    std::vector<XmSampleSpec> samples;
    int declared_samples = -1;  // when >= 0, written instead of samples.size()
    uint8_t note_map[96] = {};
    XmEnvelopeSpec volume_envelope, panning_envelope;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    uint16_t fadeout = 0;
};

struct XmPatternSpec {
    int rows = 64;
    int declared_rows = -1;          // when >= 0, the row count written instead of rows (a lie)
    std::vector<PatternCell> cells;  // rows x channels; missing cells are empty
    bool packed = true;              // pack cells (false: 5 bytes each)
    bool no_data = false;            // packed size 0
    uint32_t header_length = 9;      // the pattern header's stored length; bytes past 9 are zeros
};

struct XmModuleSpec {
    std::string name = "test";
    // The tracker-name field (20 bytes, padded with spaces). Players that copy
    // one tracker's quirks look for that tracker's name here.
    std::string tracker;
    // What fills the song and sample names after their text: FastTracker 2
    // pads them with spaces, and players tell it from other trackers so.
    char name_padding = 0;
    int channels = 1;
    int declared_channels = -1;  // when >= 0, written instead of channels
    std::vector<uint8_t> orders = {0};
    int song_length = -1;  // when >= 0, written instead of orders.size()
    uint16_t restart = 0;
    uint16_t flags = 1;  // linear table
    uint16_t speed = 6, bpm = 125;
    std::vector<XmPatternSpec> patterns;
    std::vector<XmInstrumentSpec> instruments;
    int declared_instruments = -1;
};

std::vector<uint8_t> build_xm(const XmModuleSpec& spec);

// A cell, in tracker order: note, instrument, volume byte, effect, parameter.
PatternCell xm_cell(int note, int instrument = 0, int volume = 0, int effect = 0, int parameter = 0);
// One instrument with one 8-bit sample of the given values, mapped to every note.
XmInstrumentSpec xm_simple_instrument(std::vector<int16_t> values, uint8_t loop_type = 0,
                                      uint32_t loop_start = 0, uint32_t loop_length = 0);
