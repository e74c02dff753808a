// artgen -- makes the issue's pictures and cursor resources
//
//   artgen background <glyphs.txt> <issue.txt> <issue.shape> <out.bmp> [<preview.png>]
//   artgen splash <glyphs.txt> <issue.txt> <out.bmp> [<preview.png>]
//   artgen cursor <cursor.txt> <out.bin>
//   artgen font-sheet <glyphs.txt> <preview.png>
//   artgen logo-art <logo-designs.txt> <logos.txt>
//   artgen text-sheet <glyphs.txt> <text.txt> <preview.png>
//
// Exits with 1 and one error line on stderr per fault, "<file>:<line>:
// <column>: error: ...", when a source is not well formed, or one naming the
// output and the system's reason when it cannot be written. Outputs are
// written through a temporary file, so a failed run leaves earlier ones whole.
#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>

#include "tools/artgen/artgen.h"
#include "tools/artgen/logo_art.h"
#include "tools/common/tool_error.h"
#include "tools/common/tool_file.h"

namespace {

// Prints every message on its own line and returns the exit code 1, so a caller can report and
// leave in one statement.
int fail(const std::vector<std::string>& errors) {
    for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

// The view does not own the bytes, so the vector must live until the write is done. A temporary
// passed inside the write_files call does, as it lasts to the end of that statement.
std::string_view bytes_of(const std::vector<unsigned char>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Returns the exit code. Outputs that belong together go into one call, so that they share one
// result.
int write_files(const std::vector<std::pair<std::string, std::string_view>>& files) {
    std::string error;
    return tool_file_write_all(files, error) ? 0 : fail({error});
}

// Bitmap and preview are encoded from the same packed pixels, so they show the same picture. A
// null preview_path means that only the bitmap is wanted.
int write_picture(const Picture& picture, const std::string& bitmap_path, const char* preview_path) {
    const std::vector<unsigned> packed = picture_pack(picture);
    const std::vector<unsigned char> bitmap = bitmap_encode(packed);
    if (!preview_path) return write_files({{bitmap_path, bytes_of(bitmap)}});
    const std::vector<unsigned char> preview = png_encode(packed, picture_width, picture_height);
    return write_files({{bitmap_path, bytes_of(bitmap)}, {preview_path, bytes_of(preview)}});
}

// The whole font on a grid, 16 glyphs a row, three times its size.
int write_font_sheet(const GlyphArt& font, const std::string& path) {
    // A cell is 11 by 14 font pixels, 33 by 42 on the sheet. The division needs glyph_count to be
    // a multiple of 16, or the last glyphs would have no row in the buffer.
    const int scale = 3, cell_w = 11 * scale, cell_h = 14 * scale, columns = 16, rows = glyph_count / columns;
    const int width = columns * cell_w, height = rows * cell_h;
    std::vector<unsigned> packed(static_cast<std::size_t>(width) * height, 0x202840);
    for (int g = 0; g < glyph_count; ++g)
        for (int y = 0; y < glyph_height * scale; ++y)
            for (int x = 0; x < glyph_width * scale; ++x) {
                // The extra scale leaves one font pixel of background at the left and top of a
                // cell. Glyph 17 is in column 1 of row 1, so it starts at (33 + 3, 42 + 3) = (36,
                // 45).
                const int px = (g % columns) * cell_w + scale + x, py = (g / columns) * cell_h + scale + y;
                packed[py * width + px] = font.ink[g][y / scale][x / scale] ? 0xFFFFFF : 0x000000;
            }
    return write_files({{path, bytes_of(png_encode(packed, width, height))}});
}

// A UTF-8 text set in the font at its own size, light on black, to look at
// lettering and glyph pairs as the pages show them. Each glyph header names
// its character, which is how the text's characters find their codes.
int write_text_sheet(const GlyphArt& font, const std::string& glyphs_path, const std::string& text_path,
                     const std::string& path) {
    // The glyph file is read a second time here, as text, for the characters named in its headers.
    std::string glyphs, text, reason;
    if (!tool_file_read(glyphs_path, glyphs, reason))
        return fail({tool_error_text(glyphs_path, 0, 0, reason)});
    if (!tool_file_read(text_path, text, reason)) return fail({tool_error_text(text_path, 0, 0, reason)});
    std::map<std::string, int> codes;
    std::istringstream headers(glyphs);
    for (std::string line; std::getline(headers, line);) {
        std::istringstream words(line);
        int code = 0;
        std::string character;
        // A header starts with a digit in the first column: a line "65 A" maps "A" to 65. The >>
        // operator skips spaces, so the space character cannot be read this way and is handled on
        // its own below.
        if (!line.empty() && line[0] >= '0' && line[0] <= '9' && (words >> code >> character))
            codes[character] = code;
    }
    // Starts with one row, so an empty text still makes a sheet; a newline at the end of the text
    // adds an empty row.
    std::vector<std::vector<int>> rows(1);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length in bytes. At the end of the text substr takes what is
        // left, and i then passes the end, which stops the loop.
        const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        const std::string character = text.substr(i, length);
        const auto found = codes.find(character);
        // Characters without a header show as '?', so a gap in the font is visible and does not
        // stop the sheet.
        rows.back().push_back(character == " " ? 32 : found != codes.end() ? found->second : '?');
        i += length;
    }
    std::size_t columns = 1;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    const int margin = 9, width = static_cast<int>(columns) * glyph_width + 2 * margin;
    const int height = static_cast<int>(rows.size()) * glyph_height + 2 * margin;
    std::vector<unsigned> packed(static_cast<std::size_t>(width) * height, 0x000000);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto& cell = glyph_art_cell(font, rows[r][c]);
            // The sheet is already black, so only ink pixels are written.
            for (int y = 0; y < glyph_height; ++y)
                for (int x = 0; x < glyph_width; ++x)
                    if (cell[y][x])
                        packed[(margin + r * glyph_height + y) * width + margin + c * glyph_width + x] =
                            0xE8F0FF;
        }
    return write_files({{path, bytes_of(png_encode(packed, width, height))}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool background = command == "background";
    if ((background && (argc == 6 || argc == 7)) || (command == "splash" && (argc == 5 || argc == 6))) {
        static GlyphArt font;
        std::vector<std::string> errors;
        if (!glyph_art_load(argv[2], font, errors)) return fail(errors);
        std::string issue_text, reason;
        if (!tool_file_read(argv[3], issue_text, reason))
            return fail({tool_error_text(argv[3], 0, 0, reason)});
        IssueIdentity issue;
        ToolFault fault;
        if (!issue_identity_parse(issue_text, issue, fault))
            return fail({tool_error_text(argv[3], fault.line, fault.column, fault.message)});
        // the menu's rows and titles come from the issue's shape, which the page build writes
        IssueShape shape;
        if (background) {
            std::string shape_text, error;
            if (!tool_file_read(argv[4], shape_text, reason))
                return fail({tool_error_text(argv[4], 0, 0, reason)});
            if (!issue_shape_read(shape_text, shape, error))
                return fail({std::string(argv[4]) + ": " + error});
        }
        const Picture picture =
            background ? artgen_background(font, issue, shape) : artgen_splash(font, issue);
        const int out = background ? 5 : 4;
        return write_picture(picture, argv[out], argc == out + 2 ? argv[out + 1] : nullptr);
    }
    if (command == "cursor" && argc == 4) {
        std::string text, reason;
        if (!tool_file_read(argv[2], text, reason)) return fail({tool_error_text(argv[2], 0, 0, reason)});
        unsigned char codes[196];
        std::vector<ToolFault> faults;
        if (!artgen_cursor_parse(text, codes, faults)) {
            std::vector<std::string> errors;
            for (const ToolFault& fault : faults)
                errors.push_back(tool_error_text(argv[2], fault.line, fault.column, fault.message));
            return fail(errors);
        }
        return write_files({{argv[3], std::string_view(reinterpret_cast<const char*>(codes), sizeof codes)}});
    }
    if (command == "font-sheet" && argc == 4) {
        static GlyphArt font;
        std::vector<std::string> errors;
        if (!glyph_art_load(argv[2], font, errors)) return fail(errors);
        return write_font_sheet(font, argv[3]);
    }
    if (command == "text-sheet" && argc == 5) {
        static GlyphArt font;
        std::vector<std::string> errors;
        if (!glyph_art_load(argv[2], font, errors)) return fail(errors);
        return write_text_sheet(font, argv[2], argv[3], argv[4]);
    }
    if (command == "logo-art" && argc == 4) {
        std::string designs, logos, error, reason;
        if (!tool_file_read(argv[2], designs, reason)) return fail({tool_error_text(argv[2], 0, 0, reason)});
        if (!logo_art_build(designs, logos, error)) return fail({std::string(argv[2]) + ":" + error});
        return write_files({{argv[3], logos}});
    }
    std::fprintf(stderr,
                 "usage: artgen background <glyphs.txt> <issue.txt> <issue.shape> <out.bmp> [<preview.png>]\n"
                 "       artgen splash <glyphs.txt> <issue.txt> <out.bmp> [<preview.png>]\n"
                 "       artgen cursor <cursor.txt> <out.bin>\n"
                 "       artgen font-sheet <glyphs.txt> <preview.png>\n"
                 "       artgen logo-art <logo-designs.txt> <logos.txt>\n"
                 "       artgen text-sheet <glyphs.txt> <text.txt> <preview.png>\n");
    return 2;
}
