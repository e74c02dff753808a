// text_input.cpp -- typed text: what the backends hand over, and
// display_text_input, which gives it to the viewer a frame at a time
#include <cstring>
#include <string_view>

#include "display/display.h"
#include "display/display_local.h"

namespace {

// The length of the well-formed UTF-8 character at the start of s, or 0 when
// it is not one (a stray continuation byte, a cut or overlong sequence, a
// surrogate, or past U+10FFFF).
std::size_t character_length(std::string_view s) {
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) return 1;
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
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

void display_text_event(const char* utf8) {
    if (utf8 == nullptr) return;
    std::string_view text(utf8);
    while (!text.empty()) {
        const std::size_t length = character_length(text);
        if (length == 0) {  // a byte that starts no character is skipped alone
            text.remove_prefix(1);
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(text[0]);
        if (!(length == 1 && (first < 0x20 || first == 0x7F)))
            DisplayState.typed_text.append(text.substr(0, length));
        text.remove_prefix(length);
    }
}

int display_text_input(char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    const std::string& typed = DisplayState.typed_text;
    std::size_t taken = 0;
    // Whole characters: the buffer holds only well-formed UTF-8.
    while (taken < typed.size()) {
        const std::size_t length = character_length(std::string_view(typed).substr(taken));
        if (taken + length > std::size_t(size - 1)) break;
        taken += length;
    }
    std::memcpy(out, typed.data(), taken);
    out[taken] = '\0';
    DisplayState.typed_text.erase(0, taken);
    return int(taken);
}
