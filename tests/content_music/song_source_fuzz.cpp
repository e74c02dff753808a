// song_source_fuzz.cpp -- libFuzzer target: the song source parser takes any
// bytes without crashing, and a source it accepts yields patterns whose cells
// all lie inside the song (notes, instruments, order entries).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/songgen/song.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Song song;
    SongError error;
    if (!song_parse(std::string(reinterpret_cast<const char*>(data), size), song, error)) return 0;
    for (const SongPattern& p : song.patterns) {
        if (p.cells.size() != static_cast<std::size_t>(p.rows) * song.channels) std::abort();
        for (const SongCell& c : p.cells)
            if (c.note > 97 || c.instrument > song.instruments.size()) std::abort();
    }
    for (int o : song.order)
        if (o < 0 || o >= static_cast<int>(song.patterns.size())) std::abort();
    if (song.restart >= static_cast<int>(song.order.size())) std::abort();
    return 0;
}
