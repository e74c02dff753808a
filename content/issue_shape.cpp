// issue_shape.cpp -- the issue's shape as text, both ways
#include "content/issue_shape.h"

#include <charconv>

namespace {

// The next word of `line` (words are split by spaces), taken off its front.
std::string_view take_word(std::string_view& line) {
    // The word is a view into the caller's text, not a copy. When only spaces are left the result
    // is empty, which is how a missing field reaches the checks in issue_shape_read.
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    const std::string_view word = line.substr(0, end);
    // The space after the word stays at the front of the line; the next call skips it.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
}

// The whole word must be the number: "11px" fails although its digits parse, and so does a number
// too large for an int. Negative numbers pass, so callers check the range themselves.
bool read_number(std::string_view word, int& value) {
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    return !word.empty() && failure == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::string issue_key_name(int function_key) { return "F" + std::to_string(function_key); }

bool issue_shape_read(std::string_view text, IssueShape& shape, std::string& error) {
    shape = IssueShape{};
    int number = 0;
    // Captures the line number by reference, so the message names the line being read at the time
    // of the call. Emptying the shape here means that a caller never sees a half-read one.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        shape = IssueShape{};
        return false;
    };
    bool have_pages = false, have_end = false, have_height = false, have_music = false;
    while (!text.empty()) {
        // Notes and empty lines count too, so that the number matches the line in the text.
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The line comes off before the checks below can skip it; otherwise a note would be read
        // again without end. The last line needs no "\n".
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line[0] == '#') continue;
        const std::string_view field = take_word(line);
        const std::size_t rest_start = line.find_first_not_of(' ');
        // Unlike take_word this leaves the line as it is, so a row can still take its words from
        // it. The rest keeps its trailing spaces: "pages 10 " is refused.
        const std::string_view rest = rest_start == std::string_view::npos ? "" : line.substr(rest_start);
        if (field == "pages") {
            if (!read_number(rest, shape.page_count) || shape.page_count < 1)
                return fail("\"pages\" wants a count of one or more");
            have_pages = true;
        } else if (field == "end") {
            if (rest.empty()) return fail("\"end\" wants the line that ends a page");
            shape.end_marker = std::string(rest);
            have_end = true;
        } else if (field == "row-height") {
            if (!read_number(rest, shape.row_height) || shape.row_height < 1)
                return fail("\"row-height\" wants pixels, one or more");
            have_height = true;
        } else if (field == "row") {
            if (have_music) return fail("a row after the music switch's, which comes last");
            IssueMenuRow row;
            const std::string_view page = take_word(line), key = take_word(line), digit = take_word(line),
                                   top = take_word(line);
            const std::size_t title_start = line.find_first_not_of(' ');
            // Page rows must come in order without gaps: with two rows stored, only page 3 or the
            // music switch may follow. The music row keeps page 0, the value issue_shape_row finds
            // it by.
            const int next_page = static_cast<int>(shape.rows.size()) + 1;
            if (page == "music")
                have_music = true;
            else if (!read_number(page, row.page) || row.page != next_page)
                return fail("a row of page " + std::to_string(next_page) + " or of \"music\" comes here");
            // The size is tested first, so that key[0] exists and substr(1) holds at least one
            // character: "F10" leaves "10".
            if (key.size() < 2 || key[0] != 'F' || !read_number(key.substr(1), row.function_key) ||
                row.function_key < 1 || row.function_key > 12)
                return fail("the key \"" + std::string(key) + "\" is none of F1 .. F12");
            if (digit != "-" && (digit.size() != 1 || digit[0] < '0' || digit[0] > '9'))
                return fail("the digit \"" + std::string(digit) + "\" is none of 0 .. 9 or -");
            row.digit = digit == "-" ? -1 : digit[0] - '0';
            if (!read_number(top, row.top) || row.top < 0) return fail("the row's top wants pixels");
            if (title_start == std::string_view::npos) return fail("the row has no title");
            row.title = std::string(line.substr(title_start));
            shape.rows.push_back(row);
        } else {
            return fail("\"" + std::string(field) + "\" is none of pages, end, row-height and row");
        }
    }
    // Checked after the last line, since the fields may come in any order, rows before the page
    // count included. The message then carries the number of the last line.
    if (!have_pages || !have_end || !have_height)
        return fail("the shape wants its \"pages\", \"end\" and \"row-height\" lines");
    // The row checks above have settled the order, so the count is enough here: 10 pages want 11
    // rows.
    if (!have_music || static_cast<int>(shape.rows.size()) != shape.page_count + 1)
        return fail("the shape wants a row for each of its " + std::to_string(shape.page_count) +
                    " pages and the music switch's last");
    return true;
}

// Nothing is checked here: a "\n" inside a title or the end marker would start a new line for
// issue_shape_read. The title goes last because it may hold spaces.
std::string issue_shape_write(const IssueShape& shape) {
    std::string text =
        "# The issue's shape, written by the page build from content/pages/menu.txt\n"
        "# (content/issue_shape.h reads it)\n";
    text += "pages " + std::to_string(shape.page_count) + "\n";
    text += "end " + shape.end_marker + "\n";
    text += "row-height " + std::to_string(shape.row_height) + "\n";
    for (const IssueMenuRow& row : shape.rows) {
        text += "row " + (row.page == 0 ? std::string("music") : std::to_string(row.page)) + " " +
                issue_key_name(row.function_key) + " " +
                (row.digit < 0 ? std::string("-") : std::to_string(row.digit)) + " " +
                std::to_string(row.top) + " " + row.title + "\n";
    }
    return text;
}

// The pointer leads into the shape's own rows and holds only as long as they are neither changed
// nor destroyed.
const IssueMenuRow* issue_shape_row(const IssueShape& shape, int page) {
    for (const IssueMenuRow& row : shape.rows)
        if (row.page == page) return &row;
    return nullptr;
}
