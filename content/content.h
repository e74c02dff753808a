// content.h -- the content, built into the executable
//
// Every piece of the issue is a named, read-only resource assembled into the
// program; nothing is read from a file at run time. The names and formats:
//
//   "page01" .. "page10"  the pages (as many as the shape says): code page
//                         437 bytes, one line per "\n"-terminated line, at
//                         most 80 characters a line, the last line exactly
//                         the shape's end marker ("<END>")
//   "lines01" .. "lines10"  what each line of that page is, one UTF-8 line per
//                         page line (tools/pagebuild/pagebuild.h, pages_describe)
//   "webfont"             the web edition only: the font's glyphs as a WOFF2
//                         web font (tools/fontbuild/webfont.py)
//   "issue"               the shape: its pages, the menu's rows, keys
//                         and titles, the end marker (content/issue_shape.h)
//   "ticker"              the nine ticker messages in order, code page 437,
//                         each terminated by "\n" (a message holds no "\n")
//   "font"                25,344 bytes: 768-byte palette, then 12 rows of
//                         2,048 palette indices (the 9 x 12 glyph atlas)
//   "background"          1,440,054-byte 24-bit Windows bitmap, 800 x 600
//   "splash"              1,440,054-byte 24-bit Windows bitmap, 800 x 600
//   "cursor"              196 cursor shape codes (0..3), 14 rows of 14
//   "module"              the music, an Extended Module (XM)
//   "icon"                the window's icon: 64 x 64 words 0xAARRGGBB,
//                         little-endian, rows top first (tools/icongen)
#pragma once

#include <cstddef>

struct ContentResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;  // bytes; the data is followed by one 0 byte
};

// The ticker's messages: the page build checks that the source has exactly
// this many, the viewer reads this many.
inline constexpr int content_ticker_message_count = 9;

// The resource of that name, or null when the program carries none.
// The memory belongs to the program image and lives for the whole run.
const ContentResource* content_find(const char* name);

// The number of resources, and resource i of them in name order
// (0 <= i < content_count()).
int content_count();
const ContentResource* content_at(int i);
