// fontbuild -- turns the glyph art into the "font" resource
//
//   fontbuild <glyphs.txt> <font.bin>
//
// Exits with 1 and one line on stderr naming the file, line and column when
// the glyph art is not well formed; nothing is written then.
#include <cstdio>
#include <fstream>

#include "tools/fontbuild/glyph_art.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontbuild <glyphs.txt> <font.bin>\n");
        return 2;
    }
    static GlyphArt art;
    std::string error;
    if (!glyph_art_load(argv[1], art, error)) {
        std::fprintf(stderr, "fontbuild: %s\n", error.c_str());
        return 1;
    }
    const std::vector<unsigned char> resource = font_resource_build(art);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(resource.data()), static_cast<std::streamsize>(resource.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "fontbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
