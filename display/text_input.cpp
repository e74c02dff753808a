// text_input.cpp -- typed text: what the backends hand over, and
// display_text_input, which gives it to the viewer a frame at a time
#include <cstring>
#include <string_view>

#include "content/cp437.h"
#include "display/display.h"
#include "display/display_local.h"

void display_text_event(const char* utf8) {
    if (utf8 == nullptr) return;
    std::string_view text(utf8);
    while (!text.empty()) {
        const std::size_t length = utf8_character_length(text);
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
        const std::size_t length = utf8_character_length(std::string_view(typed).substr(taken));
        if (taken + length > std::size_t(size - 1)) break;
        taken += length;
    }
    std::memcpy(out, typed.data(), taken);
    out[taken] = '\0';
    DisplayState.typed_text.erase(0, taken);
    return int(taken);
}
