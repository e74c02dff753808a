// issue_shape.h -- the issue's shape: how many pages it has, the menu's rows
// (which page or the music switch, their keys, where they stand, their
// titles) and the line that ends every page
//
// The page build reads the menu from content/pages/menu.txt, checks it
// against the pages it builds, and writes the shape as the resource "issue",
// a short UTF-8 text; the viewer (pages, keys, menu, find, --text), the
// background picture's menu, the text edition and the web page all read it
// from there, so a page added to the issue is an edit of the content alone.
//
// The text, a line each ("#" lines are notes):
//   pages 10                      how many pages
//   end <END>                     the line that ends every page in the store
//   row-height 11                 pixels of every menu row
//   row 1 F1 1 8 Editorial & help a menu row: the page it shows (or "music"),
//                                 its function key, the digit that shows the
//                                 page too ("-": none), its top in pixels and
//                                 its title (the rest of the line)
// The page rows come first, pages 1 .. N in order; the music switch's row
// is the last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// How many pages the issue has, known before the program is compiled: the
// build reads the count from the menu's source (cmake/issue.cmake), the page
// build checks the same source against the pages, so both always agree.
inline constexpr int issue_page_count = QV_ISSUE_PAGES;

struct IssueMenuRow {
    int page = 0;          // 1 .. pages; 0 for the music switch
    int function_key = 0;  // 1 .. 12: F1 .. F12
    int digit = -1;        // 0 .. 9, the digit key that shows the page too; -1 for none
    int top = 0;           // the row's top line in the frame, pixels
    std::string title;     // UTF-8, as the menu letters it
};

struct IssueShape {
    int page_count = 0;
    std::string end_marker;
    int row_height = 0;
    std::vector<IssueMenuRow> rows;  // pages 1 .. page_count, then the music switch
};

// Reads the text above into `shape`; false, with `error` naming the line
// ("line 3: ...") and what is wrong, when it does not read.
bool issue_shape_read(std::string_view text, IssueShape& shape, std::string& error);

// The text of a shape, as issue_shape_read reads it.
std::string issue_shape_write(const IssueShape& shape);

// The menu's row of page n, or the music switch's for 0; null when there is none.
const IssueMenuRow* issue_shape_row(const IssueShape& shape, int page);

// The key's name as the menu letters it: "F1" .. "F12".
std::string issue_key_name(int function_key);

// The shape this program carries (the resource "issue"), read once; empty
// (no pages, no rows) when the program carries none or it does not read.
// The memory lives for the whole run.
const IssueShape& content_issue_shape();
