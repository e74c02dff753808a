// find.h -- find in the issue (the find line in the status bar), and copying
// the lines in view
//
// "/" (or Ctrl+F in the program) opens the find line; what is typed is looked
// for in all the pages at once, case-insensitively on the code page's
// letters. The view goes to the first match at or after where the reader
// was, every match in view is highlighted, and the line says "3 of 17" or
// "not found". Enter goes to the next match on any page (Shift+Enter to the
// previous), wrapping round at the end. ESC closes the line and keeps
// the find and its highlights: n and N then go to the next and previous
// match, and "/" starts a new find. While the line is open it covers the
// ticker, which runs on under it. Ctrl+C puts the lines in view on the
// clipboard.
//
// Everything runs on the main thread, once per frame of the interface.
#pragma once

#include <string>
#include <string_view>

// True while the find line is open: it takes the typed characters, so the
// single-character keys of the reader (the digits, n, N) do not act then.
bool find_line_open();

// Once per frame of the interface, after the status bar and the ticker:
// draws the highlights over the matches in view and, while it is open, the
// find line over the status bar, then reads what was typed and the find's
// keys. A view they open shows in the next frame, as the reader's keys do.
void find_frame();

// ESC seen by the frame loop: closes the find line and returns true when it
// was open; false, and nothing done, when it was closed (then ESC leaves).
bool find_escape();

// The longest find the line takes, in characters.
inline constexpr int find_max_length = 52;

// What the find line shows right of the text: "3 of 17", "not found", why a
// typed character was refused, or "" while nothing is looked for.
std::string find_status();
// The text looked for, code page 437 bytes.
const std::string& find_text();

// Where a match lies: page 1..page_count, page line from 0, column from 0.
struct FindMatch {
    int page, line, column;
};
// The match the status counts, if there is one.
bool find_current_match(FindMatch* match);

// The page lines the text window shows (at least half of each line's rows
// inside it) as UTF-8, each line ended by "\n"; what Ctrl+C copies.
std::string find_lines_in_view();

// What the web edition's own find field asks: looks for `utf8` (well-formed
// UTF-8) as if it had been typed into the find line anew, and goes to the
// next or previous match (direction +1 or -1) as Enter and Shift+Enter do.
void find_set_text(std::string_view utf8);
void find_step(int direction);

// Closed, nothing looked for, for tests.
void find_reset();
