// main.cpp -- songgen: builds the music module from its song source
//
//   songgen SOURCE.song OUTPUT.xm
//
// Reads the song source (its format is described at the top of
// song_source.cpp and of the source itself), synthesises every instrument and
// writes the Extended Module. An error in the source is reported as
// "SOURCE:LINE:COLUMN: error: ..." and leaves no output behind; the exit code
// is then 1.
#include "tools/songgen/song.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: songgen SOURCE.song OUTPUT.xm\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": error: cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    Song song;
    SongError error;
    if (!song_parse(text.str(), song, error)) {
        std::cerr << argv[1] << ":" << error.line << ":" << error.column << ": error: " << error.message << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> module = song_write_xm(song);
    // write beside the target and rename, so a failed run leaves no half file
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
        if (!out) {
            std::cerr << argv[2] << ": error: cannot be written\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": error: cannot be written\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
