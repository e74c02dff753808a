// xm_test_util.h -- loading built modules and stepping the engine in tests
#pragma once

#include <vector>

#include "music/music_local.h"
#include "tests/xm/xm_builder.h"

// Loads the module as the player does (memory kind). 1 when it loaded.
inline int xm_test_load(const std::vector<uint8_t>& bytes) {
    music_song_close();
    return music_song_open(bytes.data(), bytes.size(), 1);
}

inline int xm_test_load(const XmModuleSpec& spec) { return xm_test_load(build_xm(spec)); }

// A module of one pattern whose cells are given row by row, with the simple
// instrument of a 100-value sample at 64.
inline XmModuleSpec xm_one_pattern(int channels, int rows, std::vector<PatternCell> cells) {
    XmModuleSpec spec;
    spec.channels = channels;
    XmPatternSpec p;
    p.rows = rows;
    p.cells = std::move(cells);
    spec.patterns.push_back(p);
    spec.instruments.push_back(xm_simple_instrument(std::vector<int16_t>(100, 64), 1, 0, 100));
    return spec;
}
