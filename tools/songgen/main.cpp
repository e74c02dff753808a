// main.cpp -- songgen: builds the music module from its song source
//
//   songgen SOURCE.song OUTPUT.xm
//
// Reads the song source (its format is described at the top of
// song_source.cpp and of the source itself), synthesises every instrument and
// writes the Extended Module through a temporary file and a rename. Every
// fault is one line in the content tools' form, "SOURCE:LINE:COLUMN: error:
// ..." for the source and "OUTPUT: error: cannot write the file: <reason>"
// when the module cannot be written; the exit code is then 1, an earlier
// OUTPUT stays as it was and no temporary file is left behind.
#include "tools/songgen/song.h"

#include <iostream>
#include <string>
#include <string_view>

#include "tools/common/tool_error.h"
#include "tools/common/tool_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: songgen SOURCE.song OUTPUT.xm\n";
        return 2;
    }
    std::string text, reason;
    if (!tool_file_read(argv[1], text, reason)) {
        std::cerr << tool_error_text(argv[1], 0, 0, reason) << "\n";
        return 1;
    }
    Song song;
    SongError error;
    if (!song_parse(text, song, error)) {
        std::cerr << tool_error_text(argv[1], error.line, error.column, error.message) << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> module = song_write_xm(song);
    std::string write_error;
    if (!tool_file_write(argv[2],
                         std::string_view(reinterpret_cast<const char*>(module.data()), module.size()),
                         write_error)) {
        std::cerr << write_error << "\n";
        return 1;
    }
    return 0;
}
