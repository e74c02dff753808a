// menu.cpp -- the menu's source: the issue's pages, their keys and titles
//
// The menu is the one place that says how many pages the issue has: a row
// for each page, then the music switch. What the rows must be for the
// viewer to show them: keys F1 .. F12 and digits each used once, rows that
// do not overlap and end above the text window's scroll arrows, and titles
// that fit the menu's plate in the font.
#include "pagebuild.h"

#include <charconv>

namespace {

constexpr int row_height = 11;
// The scroll arrows start at y = 182; the menu's plate reaches 6 pixels
// below its last row and stays clear of them.
constexpr int last_row_top = 164;
// A title starts 32 pixels right of the key and ends within the plate: at
// 8 pixels a character, 19 of them fit.
constexpr int longest_title = 19;

struct Field {
    std::string text;
    int column;  // 1-based
};

// The space-separated words of a line, the fifth and last taking the rest.
std::vector<Field> split_row(const std::string& line) {
    std::vector<Field> fields;
    std::size_t at = 0;
    while (fields.size() < 5) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) break;
        std::size_t end = fields.size() == 4 ? line.find_last_not_of(' ') + 1 : line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        fields.push_back({line.substr(at, end - at), static_cast<int>(at) + 1});
        at = end;
    }
    return fields;
}

bool read_number(const std::string& text, int& value) {
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && failure == std::errc() && end == text.data() + text.size();
}

}  // namespace

IssueShape menu_read(const SourceFile& file, std::vector<TextFault>* faults) {
    IssueShape shape;
    shape.end_marker = pages_end_marker;
    shape.row_height = row_height;
    bool music = false;
    int key_line[13] = {}, digit_line[10] = {};
    int previous_top = -row_height, previous_line = 0;
    auto fault = [&](int line, int column, const std::string& message) {
        fault_note(faults, BuildError(file.path, line, column, message));
    };
    for (const SourceLine& source : file.lines) {
        if (source.text.find_first_not_of(' ') == std::string::npos || source.text[0] == '#') continue;
        const std::vector<Field> fields = split_row(source.text);
        const int n = source.number;
        if (fields[0].text != "page" && fields[0].text != "music") {
            fault(n, fields[0].column, "a row is \"page\" or \"music\", not \"" + fields[0].text + "\"");
            continue;
        }
        if (fields.size() < 5) {
            fault(n, static_cast<int>(source.text.size()) + 1,
                  "a row gives its key, its digit (or -), its top in pixels and its title");
            continue;
        }
        if (music) {
            fault(n, 1, "the music switch's row (line " + std::to_string(previous_line) + ") is the last");
            continue;
        }
        IssueMenuRow row;
        music = fields[0].text == "music";
        row.page = music ? 0 : static_cast<int>(shape.rows.size()) + 1;
        const Field &key = fields[1], &digit = fields[2], &top = fields[3], &title = fields[4];
        if (key.text.size() < 2 || key.text[0] != 'F' || !read_number(key.text.substr(1), row.function_key) ||
            row.function_key < 1 || row.function_key > 12)
            fault(n, key.column, "the key \"" + key.text + "\" is none of F1 .. F12");
        else if (key_line[row.function_key] != 0)
            fault(n, key.column,
                  key.text + " already shows the row of line " + std::to_string(key_line[row.function_key]));
        else
            key_line[row.function_key] = n;
        if (digit.text == "-") {
            row.digit = -1;
        } else if (digit.text.size() != 1 || digit.text[0] < '0' || digit.text[0] > '9') {
            fault(n, digit.column, "the digit \"" + digit.text + "\" is none of 0 .. 9 or -");
        } else if (music) {
            fault(n, digit.column, "the music switch has its function key only: its digit is -");
        } else {
            row.digit = digit.text[0] - '0';
            if (digit_line[row.digit] != 0)
                fault(n, digit.column,
                      digit.text + " already shows the row of line " + std::to_string(digit_line[row.digit]));
            digit_line[row.digit] = n;
        }
        if (!read_number(top.text, row.top) || row.top < 0)
            fault(n, top.column, "the top \"" + top.text + "\" is no count of pixels");
        else if (row.top < previous_top + row_height)
            fault(n, top.column,
                  "the row would overlap the one above: its top is " +
                      std::to_string(previous_top + row_height) + " or more");
        else if (row.top > last_row_top)
            fault(n, top.column,
                  "the row would reach the text window's arrows: its top is " + std::to_string(last_row_top) +
                      " or less");
        previous_top = row.top;
        for (std::size_t i = 0; i < title.text.size(); ++i)
            if (static_cast<unsigned char>(title.text[i]) > 126) {
                fault(n, title.column + static_cast<int>(i),
                      "the menu letters its titles in plain ASCII: this character is none");
                break;
            }
        if (static_cast<int>(title.text.size()) > longest_title)
            fault(n, title.column + longest_title,
                  "the title is " + std::to_string(title.text.size()) + " characters; the menu fits " +
                      std::to_string(longest_title));
        row.title = title.text;
        shape.rows.push_back(row);
        previous_line = n;
    }
    shape.page_count = static_cast<int>(shape.rows.size()) - (music ? 1 : 0);
    if (shape.page_count == 0)
        fault(0, 0, "the menu has no page: a \"page\" row for each page of the issue, in order");
    if (!music) fault(0, 0, "the menu has no \"music\" row: the music switch's, last");
    return shape;
}
