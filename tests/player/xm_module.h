// xm_module.h -- builds small Extended Modules in memory for the player's tests
//
// One instrument with one sample, any number of channels and patterns; cells
// are stored unpacked (five bytes each), which every reader must accept.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TestCell {
    uint8_t note = 0;  // 1..96, 97 key off, 0 none
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct TestPattern {
    int rows = 64;
    std::vector<TestCell> cells;  // rows x channels, row by row; missing cells are empty
};

struct TestModule {
    std::string title = "player test";
    int channels = 4;
    int tempo = 6;
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> orders = {0};
    std::vector<TestPattern> patterns;
    std::vector<int16_t> sample;  // 16-bit sample values; empty: no instrument
    int loop_start = 0;
    int loop_length = 0;  // 0: no loop, else a forward loop
    int sample_volume = 64;
    int relative_note = 0;
};

namespace xm_module_detail {
inline void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put_text(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
}  // namespace xm_module_detail

inline std::vector<uint8_t> build_xm(const TestModule& m) {
    using namespace xm_module_detail;
    std::vector<uint8_t> out;
    put_text(out, "Extended Module: ", 17);
    put_text(out, m.title, 20);
    out.push_back(0x1A);
    put_text(out, "player tests", 20);
    put16(out, 0x0104);
    put32(out, 276);
    put16(out, static_cast<unsigned>(m.orders.size()));
    put16(out, static_cast<unsigned>(m.restart));
    put16(out, static_cast<unsigned>(m.channels));
    put16(out, static_cast<unsigned>(m.patterns.size()));
    put16(out, m.sample.empty() ? 0 : 1);
    put16(out, 1);  // linear frequencies
    put16(out, static_cast<unsigned>(m.tempo));
    put16(out, static_cast<unsigned>(m.bpm));
    for (int i = 0; i < 256; ++i) out.push_back(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);

    for (const TestPattern& p : m.patterns) {
        put32(out, 9);
        out.push_back(0);
        put16(out, static_cast<unsigned>(p.rows));
        put16(out, static_cast<unsigned>(p.rows * m.channels * 5));
        for (int i = 0; i < p.rows * m.channels; ++i) {
            TestCell c = i < static_cast<int>(p.cells.size()) ? p.cells[i] : TestCell{};
            out.insert(out.end(), {c.note, c.instrument, c.volume, c.effect, c.param});
        }
    }

    if (!m.sample.empty()) {
        put32(out, 263);
        put_text(out, "tone", 22);
        out.push_back(0);
        put16(out, 1);
        put32(out, 40);
        for (int i = 0; i < 96; ++i) out.push_back(0);                  // every note plays sample 0
        for (int i = 0; i < 96 + 2 + 6 + 2 + 4; ++i) out.push_back(0);  // no envelopes, no vibrato
        put16(out, 0);                                                  // fade-out
        for (int i = 0; i < 22; ++i) out.push_back(0);
        uint32_t bytes = static_cast<uint32_t>(m.sample.size() * 2);
        put32(out, bytes);
        put32(out, static_cast<uint32_t>(m.loop_start * 2));
        put32(out, static_cast<uint32_t>(m.loop_length * 2));
        out.push_back(static_cast<uint8_t>(m.sample_volume));
        out.push_back(0);                                                     // finetune
        out.push_back(static_cast<uint8_t>((m.loop_length ? 1 : 0) | 0x10));  // 16-bit
        out.push_back(128);                                                   // panning
        out.push_back(static_cast<uint8_t>(m.relative_note));
        out.push_back(0);
        put_text(out, "tone", 22);
        int16_t previous = 0;
        for (int16_t v : m.sample) {
            put16(out, static_cast<uint16_t>(v - previous));
            previous = v;
        }
    }
    return out;
}

// A square wave of period frames, loud enough to hear in every block.
inline std::vector<int16_t> square_wave(int length, int period, int16_t level) {
    std::vector<int16_t> wave(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        wave[static_cast<size_t>(i)] = (i % period) < period / 2 ? level : static_cast<int16_t>(-level);
    return wave;
}

// A song that plays notes on every channel and changes something every row,
// so that a block rendered out of order or twice shows in the output.
inline TestModule busy_song(int channels = 4, int patterns = 2) {
    TestModule m;
    m.channels = channels;
    m.sample = square_wave(256, 32, 12000);
    m.loop_start = 0;
    m.loop_length = 256;
    m.orders.clear();
    for (int p = 0; p < patterns; ++p) {
        TestPattern pattern;
        pattern.rows = 32;
        pattern.cells.resize(static_cast<size_t>(pattern.rows * channels));
        for (int row = 0; row < pattern.rows; ++row)
            for (int ch = 0; ch < channels; ++ch) {
                TestCell& c = pattern.cells[static_cast<size_t>(row * channels + ch)];
                if ((row + ch) % 2 == 0) {
                    c.note = static_cast<uint8_t>(37 + (row * 5 + ch * 7 + p * 3) % 36);
                    c.instrument = 1;
                    c.volume = static_cast<uint8_t>(0x10 + (row * 3 + ch * 11) % 0x41);
                }
            }
        m.patterns.push_back(pattern);
        m.orders.push_back(static_cast<uint8_t>(p));
    }
    return m;
}
