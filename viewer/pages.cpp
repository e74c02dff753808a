// pages.cpp -- the issue's pages and the current page
//
// The pages are resources "page01", "page02", ..: code page 437 text, one
// "\n"-terminated line per page line, the last one the issue's end marker
// ("<END>"); how many there are and the menu's rows come from the issue's
// shape (content/issue_shape.h). build_content
// copies them into the PageTable once; load_page copies one column into
// current_page every time a page is requested.
#include "viewer/pages.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "content/content.h"
#include "content/cp437.h"

std::string PageTable[page_line_count][page_column_count];
std::string current_page[page_line_count];
int menu_row_y[menu_row_count];
int menu_row_height;

namespace {

// The page load_page last showed, and the view viewer_start opens.
struct ViewRecord {
    int page;
    int start_page, start_line;
};
ViewRecord View = {0, 1, 0};

}  // namespace

namespace {

// Fills column n from its resource; a missing resource leaves the column
// empty, and lines past the table's last row are dropped.
void fill_page_column(int n) {
    char name[8];
    std::snprintf(name, sizeof name, "page%02d", n);
    const ContentResource* resource = content_find(name);
    if (resource == nullptr) return;
    std::string_view text(reinterpret_cast<const char*>(resource->data), resource->size);
    int line = 0;
    while (!text.empty() && line < page_line_count) {
        const std::size_t newline = text.find('\n');
        const std::string_view row = text.substr(0, newline);
        PageTable[line][n].assign(row.data(), row.size());
        ++line;
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
}

}  // namespace

void build_content() {
    const IssueShape& shape = content_issue_shape();
    menu_row_height = shape.row_height;
    for (int i = 0; i < menu_row_count && i < static_cast<int>(shape.rows.size()); ++i)
        menu_row_y[i] = shape.rows[i].top;
    for (int n = 1; n <= page_count; ++n) fill_page_column(n);
}

const std::string& page_end_marker() { return content_issue_shape().end_marker; }

int page_end_line(int page) {
    if (page < 1 || page > page_count) return 0;
    const std::string& marker = page_end_marker();
    for (int i = 0; i < page_line_count; ++i)
        if (PageTable[i][page] == marker) return i;
    return 0;
}

std::string page_text(int page) {
    std::string text;
    const int end = page_end_line(page);
    for (int i = 0; i < end; ++i) {
        text += cp437_to_utf8(PageTable[i][page]);
        text += '\n';
    }
    return text;
}

void load_page(int n) {
    // Column 0 and anything outside the issue's pages is never shown.
    if (n < 1 || n > page_count) return;
    View.page = n;
    ScrollState.page_length = 1;
    ScrollState.pixel_offset = page_start_offset;
    ScrollState.top_line = 0;
    ScrollState.velocity = 0;
    // Every line is copied, not only those up to the marker; assign reuses
    // each string's storage, so a page held down costs no allocation.
    // A length of 1 also means "no marker yet", so a marker on line 1 can be
    // overtaken by a later one.
    const std::string& end_marker = page_end_marker();
    for (int i = 0; i < page_line_count; ++i) {
        current_page[i].assign(PageTable[i][n]);
        if (ScrollState.page_length == 1 && current_page[i] == end_marker) ScrollState.page_length = i;
    }
}

int view_page() { return View.page; }

int view_top_line() { return ScrollState.top_line; }

int view_last_top_line(int page) { return std::max(0, page_end_line(page) - end_tail_lines); }

void view_open(int page, int line) {
    page = std::clamp(page, 1, page_count);
    load_page(page);
    ScrollState.top_line = std::clamp(line, 0, view_last_top_line(page));
    ScrollTravel.pixels = 0;
}

void view_set_start(int page, int line) {
    View.start_page = page;
    View.start_line = line;
}

void view_open_start() { view_open(View.start_page, View.start_line); }

void pages_reset() {
    View = {0, 1, 0};
    for (auto& row : PageTable)
        for (auto& cell : row) cell.clear();
    for (auto& line : current_page) line.clear();
    for (int& y : menu_row_y) y = 0;
    menu_row_height = 0;
}
