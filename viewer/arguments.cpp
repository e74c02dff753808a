// arguments.cpp -- the reader's command line
#include "viewer/arguments.h"

#include <charconv>
#include <climits>
#include <string_view>

#include "viewer/pages.h"

namespace {

// A page number: only digits, 1 to the last page.
bool read_page(std::string_view text, int* page) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > page_count)
        return false;
    *page = value;
    return true;
}

// A line number: only digits; one too large for an int lies past every page's
// end all the same.
bool read_line(std::string_view text, int* line) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    *line = error == std::errc() && value <= INT_MAX ? int(value) : INT_MAX;
    return true;
}

const std::string page_rule = "the pages are 1 to " + std::to_string(page_count);
const std::string line_rule = "lines count from 0, the page's first line";

}  // namespace

bool read_arguments(int argc, const char* const* argv, ReaderArguments* arguments, std::string* error) {
    *arguments = ReaderArguments{};
    auto fail = [error](const std::string& message) {
        *error = message;
        return false;
    };
    if (argc <= 1) return true;
    const std::string_view first = argv[1];
    // --help, --version and --text stand alone.
    if (first == "--help" || first == "--version" || first == "--text") {
        if (first == "--text" && argc == 2)
            return fail("--text needs a page number, 1 to " + std::to_string(page_count));
        if (argc > (first == "--text" ? 3 : 2)) return fail("too many arguments");
        if (first == "--help") arguments->action = ReaderArguments::help;
        if (first == "--version") arguments->action = ReaderArguments::version;
        if (first == "--text") {
            arguments->action = ReaderArguments::text;
            if (!read_page(argv[2], &arguments->page))
                return fail("--text: no page \"" + std::string(argv[2]) + "\"; " + page_rule);
        }
        return true;
    }
    bool line_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "--version" || option == "--text")
            return fail("too many arguments");
        if (option != "--page" && option != "--line")
            return fail("unknown argument \"" + std::string(option) + "\"");
        const bool page = option == "--page";
        if (page ? arguments->page != 0 : line_given) return fail(std::string(option) + " given twice");
        if (i + 1 >= argc)
            return fail(page ? "--page needs a page number, 1 to " + std::to_string(page_count)
                             : "--line needs a line number, 0 or more");
        const std::string value = argv[++i];
        if (page && !read_page(value, &arguments->page))
            return fail("--page: no page \"" + value + "\"; " + page_rule);
        if (!page && !read_line(value, &arguments->line))
            return fail("--line: no line \"" + value + "\"; " + line_rule);
        line_given = line_given || !page;
    }
    if (line_given && arguments->page == 0) return fail("--line needs --page: the page the line is on");
    return true;
}
