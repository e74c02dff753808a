// fontbuild -- turns the glyph art into the "font" resource
//
//   fontbuild <glyphs.txt> <font.bin>
//
// Exits with 1 and one line on stderr for every fault of the glyph art,
// "<file>:<line>:<column>: error: ...", when it is not well formed; nothing
// is written then, and an earlier font stays as it was.
#include <cstdio>

#include "tools/common/tool_file.h"
#include "tools/fontbuild/glyph_art.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontbuild <glyphs.txt> <font.bin>\n");
        return 2;
    }
    static GlyphArt art;
    std::vector<std::string> errors;
    if (!glyph_art_load(argv[1], art, errors)) {
        for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<unsigned char> resource = font_resource_build(art);
    std::string error;
    if (!tool_file_write(argv[2], {reinterpret_cast<const char*>(resource.data()), resource.size()}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
