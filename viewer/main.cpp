// main.cpp -- the program's entry: the arguments, then the whole viewer on
// the SDL backends
//
//   quorvane              the reader (the start-up question, then the window)
//   quorvane --text PAGE  page PAGE (1..10) as UTF-8 text on standard output
//   quorvane --help       what the program is and how it is used
//   quorvane --version    the program's version and the issue it carries
//
// Exit codes: 0 after a normal exit, -1 when no display could be opened,
// 1 when standard output cannot be written, 2 for an argument not understood.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "content/content.h"
#include "display/display.h"
#include "content/cp437.h"
#include "viewer/viewer.h"

namespace {

// The issue's identity and the program's version come from the build
// (content/issue.txt and the project's version).
constexpr const char* version_text =
    "quorvane " QV_VERSION "\n"
    "QUORVANE issue " QV_ISSUE_NUMBER ", " QV_ISSUE_MONTH " " QV_ISSUE_YEAR "\n";

constexpr const char* help_text =
    "usage: quorvane [--text PAGE | --help | --version]\n"
    "\n"
    "Reads issue " QV_ISSUE_NUMBER " (" QV_ISSUE_MONTH " " QV_ISSUE_YEAR ") of QUORVANE, the demo scene's\n"
    "monthly chart magazine: ten pages, a news ticker and the issue's music,\n"
    "all built into the program. Without an argument it asks whether to go\n"
    "full screen and opens the reader.\n"
    "\n"
    "  --text PAGE  print page PAGE (1 to 10) as UTF-8 text and exit\n"
    "  --help       print this text and exit\n"
    "  --version    print the program's version and issue and exit\n"
    "\n"
    "In the reader: F1 to F10, the digits 1 to 9 and 0, or the menu show a\n"
    "page; Up and Down scroll (held: faster), Page Up, Page Down, Space,\n"
    "Shift+Space and the mouse wheel move through the page, HOME and END jump\n"
    "to its top or end; F11 or the menu's last row switch the music; P stops\n"
    "or starts the ticker; Alt+Enter switches between full screen and a\n"
    "window; ESC or the mark in the top-left corner leave.\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvane: %s\n", message.c_str());
    std::fputs("usage: quorvane [--text PAGE | --help | --version]\n", stderr);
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

// The page as a reader sees it: the program's code page 437 bytes turned into
// UTF-8 by the converter that writes the build's text copies, without the
// "<END>" line that ends every page (and the empty lines before it), the
// last line ended like every other.
std::string page_text(const ContentResource& page) {
    std::string text = cp437_to_utf8({reinterpret_cast<const char*>(page.data), page.size});
    constexpr std::string_view end_mark = "<END>";
    const std::size_t mark = text.rfind(end_mark);
    if (mark != std::string::npos && (mark == 0 || text[mark - 1] == '\n') &&
        text.find_first_not_of('\n', mark + end_mark.size()) == std::string::npos)
        text.erase(mark);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) text += '\n';
    return text;
}

int print_page(std::string_view number) {
    int page = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), page);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || page < 1 ||
        page > page_count)
        return usage_error("--text: no page \"" + std::string(number) + "\"; the pages are 1 to " +
                           std::to_string(page_count));
    const std::string name = (page < 10 ? "page0" : "page") + std::to_string(page);
    const ContentResource* resource = content_find(name.c_str());
    if (resource == nullptr) {
        std::fprintf(stderr, "quorvane: this build carries no %s\n", name.c_str());
        return 1;
    }
    return print(page_text(*resource));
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
    if (argc > 1) {
        const std::string_view option = argv[1];
        if (option == "--help" && argc == 2) return print(help_text);
        if (option == "--version" && argc == 2) return print(version_text);
        if (option == "--text" && argc == 3) return print_page(argv[2]);
        if (option == "--text" && argc == 2) return usage_error("--text needs a page number, 1 to 10");
        if (option == "--help" || option == "--version" || option == "--text")
            return usage_error("too many arguments");
        return usage_error("unknown argument \"" + std::string(option) + "\"");
    }
    set_icon();
    return viewer_run();
}
