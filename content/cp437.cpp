// cp437.cpp -- the code page's table
#include "content/cp437.h"

namespace {

// Unicode code points of the code page's upper half, bytes 128..255.
constexpr char32_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t cp437_code_point(int byte) {
    if (byte >= 32 && byte <= 126) return static_cast<char32_t>(byte);
    if (byte == 127) return 0x2302;
    // The table starts at byte 128, so byte 128 reads entry 0 (U+00C7) and byte 255 reads entry
    // 127 (U+00A0).
    if (byte >= 128 && byte <= 255) return upper_half[byte - 128];
    return 0;
}

int cp437_byte(char32_t code_point) {
    if (code_point >= 32 && code_point <= 126) return static_cast<int>(code_point);
    if (code_point == 0x2302) return 127;
    // No entry of the table lies below U+00A0, so control characters, and U+007F as well, find no
    // match and end at -1.
    for (int i = 0; i < 128; ++i)
        if (upper_half[i] == code_point) return 128 + i;
    return -1;
}

// Three bytes are the longest form written, so a code point of U+10000 or more would not come out
// right. U+2592 gives E2 96 92.
void cp437_append_utf8(std::string& out, char32_t c) {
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

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    // The loop takes unsigned bytes, so that the upper half reads as 128..255 and not as negative
    // numbers. Lower bytes bypass cp437_code_point, which would turn "\n" into 0 and byte 127 into
    // the house.
    for (unsigned char b : cp437) cp437_append_utf8(out, b < 128 ? char32_t{b} : cp437_code_point(b));
    return out;
}

std::size_t utf8_character_length(std::string_view s) {
    // The first byte is read before any size check, so the text must not be empty.
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF; like stray
    // continuation bytes they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(s[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. E0 80 80 decodes to
    // 0, below 0x800, and is refused as overlong; E2 82 AC decodes to 0x20AC and passes with
    // length 3.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}
