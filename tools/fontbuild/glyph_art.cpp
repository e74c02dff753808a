// glyph_art.cpp -- the glyph art reader and the font resource builder
#include "tools/fontbuild/glyph_art.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "content/cp437.h"
#include "tools/common/tool_error.h"
#include "tools/common/tool_file.h"

namespace {

// Splits the text into lines, dropping a trailing "\r" so that files edited
// on other systems read the same.
std::vector<std::string> split_lines(const std::string& text) {
    // A newline at the end of the text adds no empty last line, and empty text gives no lines at
    // all.
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Applies between glyphs only: among the pixel rows an empty line ends the glyph and a ';' is a
// wrong pixel.
bool is_skipped(const std::string& line) { return line.empty() || line[0] == ';'; }

// The code that a header line names, or -1 when the line does not start with
// a number.
int header_code(const std::string& line) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return -1;
    int code = 0;
    std::size_t i = 0;
    // The limit stops the sum before it can overflow; a number cut short by it has a digit next
    // and is refused below.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && code < 100000)
        code = code * 10 + (line[i++] - '0');
    // A bare "65" still counts as a header, so that check_character can report the missing
    // character; "65x" does not.
    if (i < line.size() && line[i] != ' ') return -1;
    return code;
}

std::string utf8_of(char32_t c) {
    std::string out;
    cp437_append_utf8(out, c);
    return out;
}

std::string hex_of(unsigned value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = hex[value & 15];
    return out;
}

// Reads the glyph art line by line. After a fault it goes on at the next
// header, trusting that header's code, so that one fault gives one message.
struct Parser {
    // The references mean that the lines, the art and the fault list must outlive the parser. The
    // cursor i is shared by the methods: whoever consumes a line moves it on.
    const std::vector<std::string>& lines;
    GlyphArt& art;
    std::vector<ToolFault>& faults;
    std::size_t i = 0;

    // Takes a line index from 0 and stores a line number from 1. Faults past the limit are
    // dropped, but parsing goes on.
    void fault(std::size_t index, int column, const std::string& message) {
        if (faults.size() < static_cast<std::size_t>(glyph_art_fault_limit))
            faults.push_back({static_cast<int>(index) + 1, column, message});
    }

    // The code of the first header after line i, or -1.
    int next_header_code() const {
        // Only looks ahead and leaves i alone, so parse can judge a header before it decides what
        // to do with it.
        for (std::size_t k = i + 1; k < lines.size(); ++k)
            if (header_code(lines[k]) >= 0) return header_code(lines[k]);
        return -1;
    }

    void skip_to_next_header() {
        // Moves at least one line, even off a header, so a refused header cannot be met again.
        ++i;
        while (i < lines.size() && header_code(lines[i]) < 0) ++i;
    }

    // The header's character must be the one the code shows; the header is
    // "<code> <character> <name>", so the character starts after the digits
    // and one space (all one byte each: the column is the byte offset + 1).
    void check_character(std::size_t index, int code) {
        const std::string& line = lines[index];
        std::size_t at = 0;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
        const int column = static_cast<int>(at) + 2;
        const std::string glyph = "glyph " + std::to_string(code);
        if (at + 1 >= line.size()) {
            fault(index, column, "the header of " + glyph + " has no character after its code");
            return;
        }
        const auto lead = static_cast<unsigned char>(line[at + 1]);
        // the bytes that follow a lead byte, -1 for a byte that leads nothing
        int extra = -1;
        // The lead byte gives the number of bytes to follow and the top bits of the character.
        // 0xC0, 0xC1 and anything above 0xF4 never start a character in UTF-8, and 0x80 to 0xBF
        // only continue one.
        char32_t c = lead;
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead < 0xE0)
            extra = 1, c = lead & 0x1F;
        else if (lead >= 0xE0 && lead < 0xF0)
            extra = 2, c = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, c = lead & 0x07;
        for (int k = 1; k <= extra; ++k) {
            const std::size_t next = at + 1 + static_cast<std::size_t>(k);
            if (next >= line.size() || (static_cast<unsigned char>(line[next]) & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            // Each following byte adds six bits: for C3 A9, c starts as 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            c = (c << 6) | (static_cast<unsigned char>(line[next]) & 0x3F);
        }
        // Also refuses characters written with more bytes than they need and values past the end
        // of Unicode.
        if (extra < 0 || (extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
            fault(index, column,
                  "byte 0x" + hex_of(lead, 2) + " in the header of " + glyph + " is not UTF-8 text");
            return;
        }
        // The offset just past the character: with two digits and a two-byte character, 2 + 2 + 1
        // = 5.
        const std::size_t after = at + 2 + static_cast<std::size_t>(extra);
        const int shown = cp437_byte(c);
        const std::string named = "U+" + hex_of(static_cast<unsigned>(c), c > 0xFFFF ? 6 : 4);
        // The tests form one chain, so a header gets at most one message from here. Codes 32 and
        // 255 are blank, so their headers may show '-' instead.
        if (shown < glyph_first_code) {
            fault(index, column,
                  named + " in the header of " + glyph +
                      " is outside the font: its characters are those of code page 437, codes 32 to 255");
        } else if (shown != code && !(c == '-' && (code == 32 || code == 255))) {
            fault(index, column,
                  "the header of " + glyph + " shows '" + utf8_of(c) + "', the character of code " +
                      std::to_string(shown) + "; code " + std::to_string(code) + " shows '" +
                      (code == 32 || code == 255 ? std::string("-") : utf8_of(cp437_code_point(code))) + "'");
        } else if (after < line.size() && line[after] != ' ') {
            // Columns count characters, so the next one is a single column on, however many bytes
            // the first took.
            fault(index, column + 1,
                  "the header of " + glyph + " has more than one character before its name");
        }
    }

    void parse_rows(int code, std::size_t header) {
        // Refers straight into the art, so code must already be within the font; parse sees to
        // that. Code 65 lands in entry 33.
        unsigned char(&cell)[glyph_height][glyph_width] = art.ink[code - glyph_first_code];
        bool inked = false;
        for (int row = 0; row < glyph_height; ++row, ++i) {
            // Stops without consuming the line, so that parse meets a header that came too early
            // as the next glyph's own.
            if (i == lines.size() || lines[i].empty() || header_code(lines[i]) >= 0) {
                // At the end of the text i is one past the last line, so the message goes to the
                // last line instead.
                fault(std::min(i, lines.size() - 1), 1,
                      "glyph " + std::to_string(code) + " (header on line " + std::to_string(header + 1) +
                          ") has " + std::to_string(row) + " rows, a glyph has " +
                          std::to_string(glyph_height));
                return;
            }
            const std::string& pixels = lines[i];
            // Pixels beyond the glyph's width are not looked at here; the length test after the
            // loop reports them.
            for (std::size_t column = 0; column < pixels.size() && column < glyph_width; ++column) {
                const char c = pixels[column];
                if (c != '#' && c != '.') {
                    // one message a row: the rest of the row is likely the same slip
                    const auto byte = static_cast<unsigned char>(c);
                    const std::string shown =
                        byte < 0x80 ? "'" + std::string(1, c) + "'" : "byte 0x" + hex_of(byte, 2);
                    fault(i, static_cast<int>(column) + 1,
                          shown + " in glyph " + std::to_string(code) +
                              " is neither '#' (ink) nor '.' (paper)");
                    break;
                }
                cell[row][column] = c == '#' ? 1 : 0;
                // The flag limits a blank glyph to one message about ink, however many pixels are
                // set.
                if (c == '#' && (code == 32 || code == 255) && !inked) {
                    inked = true;
                    fault(i, static_cast<int>(column) + 1,
                          "glyph " + std::to_string(code) + " has ink: codes 32 and 255 are blank");
                }
            }
            if (pixels.size() != glyph_width)
                fault(i, static_cast<int>(std::min(pixels.size(), std::size_t(glyph_width))) + 1,
                      "row " + std::to_string(row) + " of glyph " + std::to_string(code) + " has " +
                          std::to_string(pixels.size()) + " pixels, a glyph row has " +
                          std::to_string(glyph_width));
        }
    }

    void parse() {
        // The code expected next. Each pass of the loop either reads a glyph and raises it, or
        // reports a fault and moves i forward, so the loop ends.
        int code = glyph_first_code;
        bool resync = false;  // after a fault the next header's code is trusted
        while (code <= glyph_last_code) {
            while (i < lines.size() && is_skipped(lines[i])) ++i;
            if (i == lines.size()) {
                fault(lines.empty() ? 0 : lines.size() - 1, 1,
                      "end of file before glyph " + std::to_string(code) + ": the font needs " +
                          std::to_string(glyph_count) + " glyphs, codes 32 to 255");
                return;
            }
            const int named = header_code(lines[i]);
            if (named < 0) {
                fault(i, 1,
                      "expected the header of glyph " + std::to_string(code) + " (\"" + std::to_string(code) +
                          " <character> <name>\"), found \"" + lines[i] + "\"");
                skip_to_next_header();
                resync = true;
                continue;
            }
            if (named < glyph_first_code || named > glyph_last_code) {
                fault(i, 1, "code " + std::to_string(named) + " is outside the font (codes 32 to 255)");
                skip_to_next_header();
                resync = true;
                continue;
            }
            bool mislabelled = false;
            // After a fault a jump forward is accepted silently: if glyph 65 was skipped, a
            // following header 66 simply becomes the expected one. A step back is still reported.
            if (named != code && !(resync && named > code)) {
                fault(i, 1,
                      "glyph " + std::to_string(named) + " where glyph " + std::to_string(code) +
                          " was expected (the glyphs run from 32 to 255 in order)");
                // a mislabelled glyph is followed by the code after the
                // expected one; anything else is a glyph missing or misplaced,
                // and the headers are trusted from here on
                if (next_header_code() != code + 1) {
                    // This code has already been passed, so its rows are skipped and cannot
                    // overwrite an earlier glyph.
                    if (named < code) {
                        skip_to_next_header();
                        resync = true;
                        continue;
                    }
                    // A glyph is missing: with 66 expected, header 67 followed by 68 is read as
                    // 67.
                    code = named;
                } else {
                    // Only the number is wrong: with 66 expected, header 68 followed by 67 has its
                    // rows stored as 66.
                    mislabelled = true;
                }
            } else {
                code = named;
            }
            resync = false;
            const std::size_t header = i++;
            // A mislabelled header has had its message, and its character may belong to the wrong
            // number too.
            if (!mislabelled) check_character(header, code);
            parse_rows(code, header);
            ++code;
        }
        while (i < lines.size() && is_skipped(lines[i])) ++i;
        if (i < lines.size()) fault(i, 1, "\"" + lines[i] + "\" after glyph 255, the last code of the font");
    }
};

}  // namespace

// The art is not cleared first, and after a fault it may be only partly filled, so use it only
// when this returns true.
bool glyph_art_parse(const std::string& text, GlyphArt& art, std::vector<ToolFault>& faults) {
    faults.clear();
    const std::vector<std::string> lines = split_lines(text);
    Parser parser{lines, art, faults};
    parser.parse();
    return faults.empty();
}

bool glyph_art_load(const std::string& path, GlyphArt& art, std::vector<std::string>& errors) {
    errors.clear();
    std::string text, reason;
    if (!tool_file_read(path, text, reason)) {
        errors.push_back(tool_error_text(path, 0, 0, reason));
        return false;
    }
    std::vector<ToolFault> faults;
    if (glyph_art_parse(text, art, faults)) return true;
    for (const ToolFault& fault : faults)
        errors.push_back(tool_error_text(path, fault.line, fault.column, fault.message));
    // The parser stores no more faults than the limit, so a full list is the only sign that some
    // may have been dropped.
    if (faults.size() == static_cast<std::size_t>(glyph_art_fault_limit))
        errors.push_back(tool_error_text(path, 0, 0, "further faults are not listed"));
    return false;
}

std::vector<unsigned char> font_resource_build(const GlyphArt& art) {
    // The result is a palette of 256 colours at three bytes each, then the atlas with one byte a
    // pixel. The zero fill makes the whole atlas paper, so only ink has to be written.
    std::vector<unsigned char> out(font_resource_size, 0);
    // Only black counts as paper; the grey ramp keeps every other entry
    // visibly non-black.
    for (int i = 0; i < 256; ++i)
        for (int channel = 0; channel < 3; ++channel) out[3 * i + channel] = static_cast<unsigned char>(i);
    // The glyphs stand side by side in one wide strip: a step down adds font_atlas_width, a step
    // to the next glyph adds glyph_width. Ink is 255, the index of the palette's last entry, which
    // the ramp above makes white.
    unsigned char* atlas = out.data() + 768;
    for (int g = 0; g < glyph_count; ++g)
        for (int row = 0; row < glyph_height; ++row)
            for (int column = 0; column < glyph_width; ++column)
                if (art.ink[g][row][column]) atlas[row * font_atlas_width + g * glyph_width + column] = 255;
    return out;
}
