// source.cpp -- reading UTF-8 sources into code page 437, and the errors
#include "pagebuild.h"

#include <fstream>
#include <sstream>

namespace {

// Unicode code points of the code page's upper half, bytes 128..255.
constexpr char32_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string error_text(const std::string& file, int line, int column, const std::string& message) {
    std::ostringstream out;
    out << file;
    if (line > 0) out << ':' << line << ':' << column;  // 0: the file as a whole
    out << ": error: " << message;
    return out.str();
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

BuildError::BuildError(std::string file_, int line_, int column_, const std::string& message)
    : std::runtime_error(error_text(file_, line_, column_, message)),
      file(std::move(file_)),
      line(line_),
      column(column_) {}

int cp437_from_unicode(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<int>(c);
    for (int i = 0; i < 128; ++i)
        if (upper_half[i] == c) return 128 + i;
    return -1;
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    for (unsigned char b : cp437) append_utf8(out, b < 128 ? char32_t{b} : upper_half[b - 128]);
    return out;
}

SourceFile source_decode(const std::string& path, std::string_view utf8) {
    SourceFile file{path, {}};
    if (utf8.empty()) return file;
    SourceLine current{"", 1};
    int column = 1;
    std::size_t i = 0;
    auto fail = [&](const std::string& message) -> BuildError {
        return BuildError(path, current.number, column, message);
    };
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead == '\n') {
            file.lines.push_back(current);
            current = {"", current.number + 1};
            column = 1;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = lead;
        if (lead >= 0xF0 && lead <= 0xF4) extra = 3, c = lead & 0x07;
        else if (lead >= 0xE0) extra = 2, c = lead & 0x0F;
        else if (lead >= 0xC2 && lead < 0xE0) extra = 1, c = lead & 0x1F;
        else if (lead >= 0x80) throw fail("invalid UTF-8 byte");
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size()) throw fail("UTF-8 sequence cut short");
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) throw fail("invalid UTF-8 sequence");
            c = (c << 6) | (next & 0x3F);
        }
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            throw fail("invalid UTF-8 sequence");
        if (c == '\t') throw fail("tab character: use spaces");
        if (c == '\r') throw fail("carriage return: lines must end with \"\\n\" alone");
        const int byte = cp437_from_unicode(c);
        if (byte < 0) {
            std::ostringstream message;
            message << "character U+" << std::hex << std::uppercase << static_cast<unsigned>(c)
                    << " is not in code page 437";
            throw fail(message.str());
        }
        current.text += static_cast<char>(byte);
        i += 1 + extra;
        ++column;
    }
    if (!current.text.empty()) file.lines.push_back(current);
    return file;
}

SourceFile source_read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError(path, 0, 0, "cannot read the file");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return source_decode(path, bytes.str());
}
