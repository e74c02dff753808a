// pages.h -- the page store's private records: the pages and the
// menu rows the mouse and the keys are tested against
#pragma once

#include <string>

#include "viewer/viewer.h"

inline constexpr int page_column_count = page_count + 1;  // column 0 is never filled
inline constexpr int menu_row_count = page_count + 1;     // the pages and the music switch
inline constexpr int music_switch_row = menu_row_count;   // the last row

// PageTable[i][n] is line i of page n (1..page_count); filled once by build_content.
extern std::string PageTable[page_line_count][page_column_count];

// Top y of menu rows 1..menu_row_count; row i is menu_row_y[i - 1] and is
// menu_row_height pixels high. Both come from the shape, filled by
// build_content.
extern int menu_row_y[menu_row_count];
extern int menu_row_height;

// The line that ends every page (the shape: "<END>"), and the index
// of that line on page n as the view finds it: its first such line, 0 when
// it has none or n lies outside 1..page_count.
const std::string& page_end_marker();
int page_end_line(int page);

// Page n's lines before its end marker as UTF-8, each ended by "\n" (line i
// of the text is line i of the view); "" outside 1..page_count. The one
// converter from the page store to text: --text, the web's text layer and
// the copy of the lines in view all go through it or its line form.
std::string page_text(int page);

// A freshly loaded page's pixel offset: its first line sits one pixel below
// the window's top.
inline constexpr int page_start_offset = 13;

// The last top line is the page's end marker's line less this many: END goes there.
inline constexpr int end_tail_lines = 33;

// Opens the view set by view_set_start (viewer_start calls it).
void view_open_start();

// Empties the table and the current page, for tests.
void pages_reset();
