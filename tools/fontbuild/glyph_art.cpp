// glyph_art.cpp -- the glyph art reader and the font resource builder
#include "tools/fontbuild/glyph_art.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Splits the text into lines, dropping a trailing "\r" so that files edited
// on other systems read the same.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool is_skipped(const std::string& line) { return line.empty() || line[0] == ';'; }

std::string at_line(std::size_t index) { return "line " + std::to_string(index + 1); }

// The code that a header line names, or -1 when the line does not start with
// a number.
int header_code(const std::string& line) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return -1;
    int code = 0;
    std::size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && code < 100000)
        code = code * 10 + (line[i++] - '0');
    if (i < line.size() && line[i] != ' ') return -1;
    return code;
}

}  // namespace

bool glyph_art_parse(const std::string& text, GlyphArt& art, std::string& error) {
    const std::vector<std::string> lines = split_lines(text);
    std::size_t i = 0;
    for (int code = glyph_first_code; code <= glyph_last_code; ++code) {
        while (i < lines.size() && is_skipped(lines[i])) ++i;
        if (i == lines.size()) {
            error = "end of file after " + std::to_string(code - glyph_first_code) +
                    " glyphs: the font needs " + std::to_string(glyph_count) + " (codes 32 to 255), next is " +
                    std::to_string(code);
            return false;
        }
        const int named = header_code(lines[i]);
        if (named < 0) {
            error = at_line(i) + ": expected the header of glyph " + std::to_string(code) + " (\"" +
                    std::to_string(code) + " <character> <name>\"), found \"" + lines[i] + "\"";
            return false;
        }
        if (named != code) {
            error = at_line(i) + ": glyph " + std::to_string(named) + " where glyph " + std::to_string(code) +
                    " was expected (the glyphs run from 32 to 255 in order)";
            return false;
        }
        const std::size_t header = i++;
        unsigned char(&cell)[glyph_height][glyph_width] = art.ink[code - glyph_first_code];
        for (int row = 0; row < glyph_height; ++row, ++i) {
            if (i == lines.size() || lines[i].empty() || header_code(lines[i]) >= 0) {
                error = at_line(i < lines.size() ? i : lines.size()) + ": glyph " + std::to_string(code) +
                        " (header on " + at_line(header) + ") has " + std::to_string(row) + " rows, a glyph has " +
                        std::to_string(glyph_height);
                return false;
            }
            const std::string& pixels = lines[i];
            for (std::size_t column = 0; column < pixels.size() && column < glyph_width; ++column) {
                const char c = pixels[column];
                if (c != '#' && c != '.') {
                    error = at_line(i) + ", column " + std::to_string(column + 1) + ": '" + std::string(1, c) +
                            "' in glyph " + std::to_string(code) + " is neither '#' (ink) nor '.' (paper)";
                    return false;
                }
                cell[row][column] = c == '#' ? 1 : 0;
            }
            if (pixels.size() != glyph_width) {
                error = at_line(i) + ", column " + std::to_string(std::min(pixels.size(), std::size_t(glyph_width)) + 1) +
                        ": row " + std::to_string(row) + " of glyph " + std::to_string(code) + " has " +
                        std::to_string(pixels.size()) + " pixels, a glyph row has " + std::to_string(glyph_width);
                return false;
            }
        }
    }
    while (i < lines.size() && is_skipped(lines[i])) ++i;
    if (i < lines.size()) {
        error = at_line(i) + ": \"" + lines[i] + "\" after glyph 255, the last code of the font";
        return false;
    }
    for (int code : {32, 255})
        for (const auto& row : art.ink[code - glyph_first_code])
            for (unsigned char pixel : row)
                if (pixel) {
                    error = "glyph " + std::to_string(code) + " has ink: codes 32 and 255 are blank";
                    return false;
                }
    return true;
}

bool glyph_art_load(const std::string& path, GlyphArt& art, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (glyph_art_parse(text.str(), art, error)) return true;
    error = path + ": " + error;
    return false;
}

std::vector<unsigned char> font_resource_build(const GlyphArt& art) {
    std::vector<unsigned char> out(font_resource_size, 0);
    // Only black counts as paper; the grey ramp keeps every other entry
    // visibly non-black.
    for (int i = 0; i < 256; ++i)
        for (int channel = 0; channel < 3; ++channel) out[3 * i + channel] = static_cast<unsigned char>(i);
    unsigned char* atlas = out.data() + 768;
    for (int g = 0; g < glyph_count; ++g)
        for (int row = 0; row < glyph_height; ++row)
            for (int column = 0; column < glyph_width; ++column)
                if (art.ink[g][row][column]) atlas[row * font_atlas_width + g * glyph_width + column] = 255;
    return out;
}
