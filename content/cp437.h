// cp437.h -- code page 437, the character set of the font and of the pages
#pragma once

#include <string>
#include <string_view>

// The Unicode character that a byte of the code page shows: 32..126 are
// ASCII, 127 is the house (U+2302), 128..255 the upper half. Bytes below 32
// are no character of the font and give 0.
char32_t cp437_code_point(int byte);

// The byte that shows a Unicode character, 32..255, or -1 when the code page
// has no such character.
int cp437_byte(char32_t code_point);

// The UTF-8 bytes of a character of the code page (all lie below U+10000).
void cp437_append_utf8(std::string& out, char32_t code_point);

// The UTF-8 text of code page 437 bytes; bytes below 128 (the line ends
// among them) stay as they are.
std::string cp437_to_utf8(std::string_view cp437);

// The length of the well-formed UTF-8 character at the start of `text`, or 0
// when it is not one (a stray continuation byte, a cut or overlong sequence,
// a surrogate, or past U+10FFFF).
std::size_t utf8_character_length(std::string_view text);
