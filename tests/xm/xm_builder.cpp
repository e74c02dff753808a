// xm_builder.cpp -- writes small XM modules for the tests
#include "tests/xm/xm_builder.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the low eight bits, so negative values go out in two's complement: -8 becomes 0xF8.
void put8(std::vector<uint8_t>& out, int v) { out.push_back(static_cast<uint8_t>(v)); }
// Low byte first, as are the wider fields built on it.
void put16(std::vector<uint8_t>& out, int v) {
    put8(out, v & 0xFF);
    put8(out, (v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Overwrites four bytes that are already there, for sizes known only after the data is written.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes a header of at least nine bytes, then the cells. The loop runs over the real rows, so
// declared_rows changes the header alone.
void put_pattern(std::vector<uint8_t>& out, const XmPatternSpec& p, int channels) {
    put32(out, p.header_length);
    put8(out, 0);
    put16(out, p.declared_rows >= 0 ? p.declared_rows : p.rows);
    // The packed size is unknown until the cells are out; its place is kept here and filled at the
    // end. With no_data it stays 0.
    size_t size_at = out.size();
    put16(out, 0);
    for (uint32_t i = 9; i < p.header_length; ++i) put8(out, 0);
    if (p.no_data) return;
    size_t start = out.size();
    for (int i = 0; i < p.rows * channels; ++i) {
        PatternCell c = i < static_cast<int>(p.cells.size()) ? p.cells[i] : PatternCell{};
        // This order fixes the mask bits: bit 0 is the note, bit 4 the parameter.
        uint8_t f[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
        if (!p.packed) {
            out.insert(out.end(), f, f + 5);
            continue;
        }
        // The top bit marks a packed cell, and the low bits tell which bytes follow. Note 61 with
        // instrument 1 becomes 0x83, 61, 1; an empty cell is the single byte 0x80.
        uint8_t mask = 0x80;
        for (int b = 0; b < 5; ++b)
            if (f[b]) mask |= static_cast<uint8_t>(1 << b);
        put8(out, mask);
        for (int b = 0; b < 5; ++b)
            if (f[b]) put8(out, f[b]);
    }
    size_t size = out.size() - start;
    out[size_at] = static_cast<uint8_t>(size & 0xFF);
    out[size_at + 1] = static_cast<uint8_t>(size >> 8);
}

// Twelve points of four bytes are written whatever the count, because the fields behind them sit
// at fixed places. Further points are dropped.
void put_envelope_points(std::vector<uint8_t>& out, const XmEnvelopeSpec& e) {
    for (int i = 0; i < 12; ++i) {
        EnvelopePoint p = i < static_cast<int>(e.points.size()) ? e.points[i] : EnvelopePoint{};
        put16(out, p.tick);
        put16(out, p.value);
    }
}

void put_instrument(std::vector<uint8_t>& out, const XmInstrumentSpec& ins, char name_padding) {
    size_t start = out.size();
    put32(out, 0);  // size, set below
    for (int i = 0; i < 22; ++i) put8(out, 0);
    put8(out, 0);  // type
    int count = ins.declared_samples >= 0 ? ins.declared_samples : static_cast<int>(ins.samples.size());
    put16(out, count);
    // Size of one sample header: three 32-bit fields, six single bytes and a 22-byte name.
    put32(out, 40);
    out.insert(out.end(), ins.note_map, ins.note_map + 96);
    put_envelope_points(out, ins.volume_envelope);
    put_envelope_points(out, ins.panning_envelope);
    const XmEnvelopeSpec& v = ins.volume_envelope;
    const XmEnvelopeSpec& p = ins.panning_envelope;
    put8(out, v.declared_points >= 0 ? v.declared_points : static_cast<int>(v.points.size()));
    put8(out, p.declared_points >= 0 ? p.declared_points : static_cast<int>(p.points.size()));
    put8(out, v.sustain);
    put8(out, v.loop_start);
    put8(out, v.loop_end);
    put8(out, p.sustain);
    put8(out, p.loop_start);
    put8(out, p.loop_end);
    put8(out, v.type);
    put8(out, p.type);
    put8(out, ins.vibrato_type);
    put8(out, ins.vibrato_sweep);
    put8(out, ins.vibrato_depth);
    put8(out, ins.vibrato_rate);
    put16(out, ins.fadeout);
    for (int i = 0; i < 22; ++i) put8(out, 0);  // reserved, to the usual 263 bytes
    // Set before the samples are appended, so the size covers the instrument header alone.
    set32(out, start, static_cast<uint32_t>(out.size() - start));

    // All sample headers come first and all sample data after them, hence two loops over the same
    // list.
    for (const XmSampleSpec& s : ins.samples) {
        // Lengths and loops are given in values but stored in bytes: a loop of 100 values in a
        // 16-bit sample is written as 200.
        uint32_t scale = s.sixteen_bit ? 2 : 1;
        uint32_t length = static_cast<uint32_t>(s.values.size()) * scale;
        // For a packed sample the header tells the number of decoded values, not of packed bytes.
        if (s.packed) length = static_cast<uint32_t>(s.values.size());
        if (s.declared_length >= 0) length = static_cast<uint32_t>(s.declared_length);
        put32(out, length);
        put32(out, s.loop_start * scale);
        put32(out, s.loop_length * scale);
        put8(out, s.volume);
        put8(out, s.finetune);
        // Bit 0x10 marks 16-bit data beside the loop type in the low bits.
        put8(out, s.loop_type | (s.sixteen_bit ? 0x10 : 0));
        put8(out, s.panning);
        put8(out, s.relative_note);
        put8(out, s.packed ? 0xAD : 0);
        for (int i = 0; i < 22; ++i) put8(out, name_padding);
    }
    for (const XmSampleSpec& s : ins.samples) {
        if (s.packed) {
            for (int8_t t : s.table) put8(out, t);
            out.insert(out.end(), s.packed_bytes.begin(), s.packed_bytes.end());
            continue;
        }
        // Starts from 0 for each sample. Values 10, 13, 5 are stored as 10, 3, -8. Differences
        // that do not fit wrap, and a reader adding them up wraps back: 127 to -128 is stored as
        // 1.
        int previous = 0;
        for (int16_t value : s.values) {
            if (s.sixteen_bit)
                put16(out, value - previous);
            else
                put8(out, value - previous);
            previous = value;
        }
    }
}

}  // namespace

std::vector<uint8_t> build_xm(const XmModuleSpec& spec) {
    std::vector<uint8_t> out;
    // Seventeen characters, without the closing zero.
    for (const char* id = "Extended Module: "; *id != 0; ++id) put8(out, *id);
    for (int i = 0; i < 20; ++i)
        put8(out, i < static_cast<int>(spec.name.size()) ? spec.name[i] : spec.name_padding);
    put8(out, 0x1A);
    for (int i = 0; i < 20; ++i) put8(out, i < static_cast<int>(spec.tracker.size()) ? spec.tracker[i] : ' ');
    put16(out, 0x0104);
    // The header size counts from this field: its own four bytes, eight 16-bit fields and 256
    // orders make 276.
    put32(out, 276);
    put16(out, spec.song_length >= 0 ? spec.song_length : static_cast<int>(spec.orders.size()));
    put16(out, spec.restart);
    put16(out, spec.declared_channels >= 0 ? spec.declared_channels : spec.channels);
    put16(out, static_cast<int>(spec.patterns.size()));
    put16(out, spec.declared_instruments >= 0 ? spec.declared_instruments
                                              : static_cast<int>(spec.instruments.size()));
    put16(out, spec.flags);
    put16(out, spec.speed);
    put16(out, spec.bpm);
    // The order table has a fixed 256 bytes; unused entries are 0, and song_length tells how many
    // count.
    for (int i = 0; i < 256; ++i) put8(out, i < static_cast<int>(spec.orders.size()) ? spec.orders[i] : 0);
    // A declared channel count also sets the width of the stored rows, so the cells of a pattern
    // are then taken in rows of that many.
    const int stored_channels = spec.declared_channels >= 0 ? spec.declared_channels : spec.channels;
    for (const XmPatternSpec& p : spec.patterns) put_pattern(out, p, stored_channels);
    for (const XmInstrumentSpec& ins : spec.instruments) put_instrument(out, ins, spec.name_padding);
    return out;
}

PatternCell xm_cell(int note, int instrument, int volume, int effect, int parameter) {
    return PatternCell{static_cast<uint8_t>(note), static_cast<uint8_t>(instrument),
                       static_cast<uint8_t>(volume), static_cast<uint8_t>(effect),
                       static_cast<uint8_t>(parameter)};
}

XmInstrumentSpec xm_simple_instrument(std::vector<int16_t> values, uint8_t loop_type, uint32_t loop_start,
                                      uint32_t loop_length) {
    XmInstrumentSpec ins;
    XmSampleSpec s;
    s.values = std::move(values);
    s.loop_type = loop_type;
    s.loop_start = loop_start;
    s.loop_length = loop_length;
    ins.samples.push_back(s);
    return ins;
}
