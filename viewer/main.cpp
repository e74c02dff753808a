// main.cpp -- the program's entry: the arguments, then the whole viewer on
// the SDL backends
//
//   quorvane              the reader (the start-up question, then the window)
//   quorvane --page PAGE [--line LINE]
//                         the reader, opening at that view (viewer/arguments.h)
//   quorvane --text PAGE  page PAGE (1 to the last) as UTF-8 text on standard output
//   quorvane --help       what the program is and how it is used
//   quorvane --version    the program's version and the issue it carries
//
// Exit codes: 0 after a normal exit, -1 when no display could be opened,
// 1 when standard output cannot be written, 2 for an argument not understood.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/content.h"
#include "content/number_words.h"
#include "display/display.h"
#include "viewer/arguments.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

// The issue's identity and the program's version come from the build
// (content/issue.txt and the project's version).
constexpr const char* version_text =
    "quorvane " QV_VERSION
    "\n"
    "QUORVANE issue " QV_ISSUE_NUMBER ", " QV_ISSUE_MONTH " " QV_ISSUE_YEAR "\n";

constexpr const char* usage_text =
    "usage: quorvane [--page PAGE [--line LINE] | --text PAGE | --help | --version]\n";

// {pages}, {last} and {page keys} come from the issue's shape (help_text).
constexpr const char* help_template =
    "usage: quorvane [--page PAGE [--line LINE] | --text PAGE | --help | --version]\n"
    "\n"
    "Reads issue " QV_ISSUE_NUMBER " (" QV_ISSUE_MONTH " " QV_ISSUE_YEAR
    ") of QUORVANE, the demo scene's\n"
    "monthly chart magazine: {pages} pages, a news ticker and the issue's music,\n"
    "all built into the program. Without an argument it asks whether to go\n"
    "full screen and opens the reader.\n"
    "\n"
    "  --page PAGE  open the reader at page PAGE (1 to {last}), after the question\n"
    "               and the splash as always\n"
    "  --line LINE  with --page: stand that page's line LINE at the top of the\n"
    "               text window; lines count from 0 (line 0 is the first line\n"
    "               --text prints), as in the web edition's link #pPAGE-lLINE;\n"
    "               a line past the page's end opens its end\n"
    "  --text PAGE  print page PAGE (1 to {last}) as UTF-8 text and exit\n"
    "  --help       print this text and exit\n"
    "  --version    print the program's version and issue and exit\n"
    "\n"
    "In the reader: {page keys}, or the menu show a\n"
    "page; Up and Down scroll (held: faster), Page Up, Page Down, Space,\n"
    "Shift+Space and the mouse wheel move through the page, HOME and END jump\n"
    "to its top or end; F11 or the menu's last row switch the music; P stops\n"
    "or starts the ticker; Alt+Enter switches between full screen and a\n"
    "window; ESC or the mark in the top-left corner leave.\n"
    "/ or Ctrl+F opens the find line: what is typed is looked for in all {pages}\n"
    "pages, Enter goes to the next match and Shift+Enter to the previous, ESC\n"
    "closes the line, and then n and N go on. Ctrl+C copies the lines in view.\n";

// A run of keys or digits in page order: "F1 to F10", "1 to 9 and 0", "F1, F2".
std::string key_run(const std::vector<std::string>& names, const std::vector<int>& values) {
    std::string text;
    for (std::size_t i = 0; i < names.size();) {
        std::size_t end = i;
        while (end + 1 < names.size() && values[end + 1] == values[end] + 1) ++end;
        if (!text.empty()) text += i + 1 == names.size() ? " and " : ", ";
        text += end > i + 1    ? names[i] + " to " + names[end]
                : end == i + 1 ? names[i] + ", " + names[end]
                               : names[i];
        i = end + 1;
    }
    return text;
}

// The help, its counts and keys taken from the issue's shape.
std::string help_text() {
    const IssueShape& shape = content_issue_shape();
    const int count = shape.page_count;
    std::vector<std::string> key_names, digit_names;
    std::vector<int> keys, digits;
    for (const IssueMenuRow& row : shape.rows) {
        if (row.page == 0) continue;
        key_names.push_back(issue_key_name(row.function_key));
        keys.push_back(row.function_key);
        if (row.digit < 0) continue;
        digit_names.push_back(std::to_string(row.digit));
        digits.push_back(row.digit);
    }
    std::string page_keys = key_run(key_names, keys);
    if (!digit_names.empty()) page_keys += ", the digits " + key_run(digit_names, digits);
    const std::pair<std::string_view, std::string> fills[] = {
        {"{pages}", count == 0    ? std::string("no")
                    : count <= 20 ? number_words(count)
                                  : std::to_string(count)},
        {"{last}", std::to_string(count)},
        {"{page keys}", page_keys}};
    std::string text = help_template;
    for (const auto& [mark, value] : fills)
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvane: %s\n", message.c_str());
    std::fputs(usage_text, stderr);
    return 2;
}

int print(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::perror("quorvane: cannot write to standard output");
        return 1;
    }
    return 0;
}

// The page as a reader sees it, through the page store's converter: without
// the end marker and the empty lines before it, the last line ended like
// every other.
int print_page(int page) {
    const std::string name = (page < 10 ? "page0" : "page") + std::to_string(page);
    if (content_find(name.c_str()) == nullptr) {
        std::fprintf(stderr, "quorvane: this build carries no %s\n", name.c_str());
        return 1;
    }
    build_content();
    std::string text = page_text(page);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) text += '\n';
    return print(text);
}

// The "icon" resource, for the window.
void set_icon() {
    constexpr int side = 64;
    const ContentResource* icon = content_find("icon");
    if (icon != nullptr && icon->size == side * side * 4)
        display_set_icon(reinterpret_cast<const uint32_t*>(icon->data), side, side);
}

}  // namespace

int main(int argc, char** argv) {
    ReaderArguments arguments;
    std::string error;
    if (!read_arguments(argc, argv, &arguments, &error)) return usage_error(error);
    switch (arguments.action) {
    case ReaderArguments::help: return print(help_text());
    case ReaderArguments::version: return print(version_text);
    case ReaderArguments::text: return print_page(arguments.page);
    case ReaderArguments::read: break;
    }
    if (arguments.page != 0) view_set_start(arguments.page, arguments.line);
    set_icon();
    return viewer_run();
}
