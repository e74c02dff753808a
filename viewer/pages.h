// pages.h -- the page store's private records: the ten pages and the
// menu rows the mouse is tested against
#pragma once

#include <string>

#include "viewer/viewer.h"

inline constexpr int page_column_count = page_count + 1;  // column 0 is never filled
inline constexpr int menu_row_count = 11;                 // ten pages and the music switch

// PageTable[i][n] is line i of page n (1..10); filled once by build_content.
extern std::string PageTable[page_line_count][page_column_count];

// Top y of menu rows 1..11; row i is menu_row_y[i - 1] and is
// menu_row_height pixels high.
extern int menu_row_y[menu_row_count];
inline constexpr int menu_row_height = 11;

// A freshly loaded page's pixel offset: its first line sits one pixel below
// the window's top.
inline constexpr int page_start_offset = 13;

// The last top line is the page's "<END>" line less this many: END goes there.
inline constexpr int end_tail_lines = 33;

// Opens the view set by view_set_start (viewer_start calls it).
void view_open_start();

// Empties the table and the current page, for tests.
void pages_reset();
