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
    // from_chars stops at the first character it can't use, so "7x" leaves end short of the text
    // and is refused, as are "+7" and " 7". A minus sign does parse, and "-3" then falls to the
    // range check. "07" passes as 7. On failure *page keeps its old value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > page_count)
        return false;
    *page = value;
    return true;
}

// A line number: only digits; one too large for an int lies past every page's
// end all the same.
bool read_line(std::string_view text, int* line) {
    // Checked first because from_chars would take a minus sign; with digits only, the one error
    // left below is overflow.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    long long value = 0;
    // 3000000000 fits a long long but not an int, and a 30-digit number fits neither; both become
    // INT_MAX.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    *line = error == std::errc() && value <= INT_MAX ? int(value) : INT_MAX;
    return true;
}

// The length of the UTF-8 sequence at text[0] when it is a whole one that
// shows a character (no C1 control code), else 0.
std::size_t shown_sequence(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return code >= 0x80 && code <= 0x9F ? 0 : length;
}

// An argument in quotes for a message to the terminal: control codes and
// bytes that are no UTF-8 character show as \xNN, so an argument cannot move
// the cursor, change colours or retitle the terminal through our message.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const unsigned char byte = static_cast<unsigned char>(text[0]);
        std::size_t length = byte >= 0x20 && byte < 0x7F ? 1 : byte >= 0x80 ? shown_sequence(text) : 0;
        if (length > 0) {
            out.append(text.substr(0, length));
        } else {
            constexpr char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
            length = 1;
        }
        text.remove_prefix(length);
    }
    return out + "\"";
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
                return fail("--text: no page " + quoted(argv[2]) + "; " + page_rule);
        }
        return true;
    }
    bool line_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "--version" || option == "--text")
            return fail("too many arguments");
        if (option != "--page" && option != "--line") return fail("unknown argument " + quoted(option));
        const bool page = option == "--page";
        if (page ? arguments->page != 0 : line_given) return fail(std::string(option) + " given twice");
        if (i + 1 >= argc)
            return fail(page ? "--page needs a page number, 1 to " + std::to_string(page_count)
                             : "--line needs a line number, 0 or more");
        const std::string value = argv[++i];
        if (page && !read_page(value, &arguments->page))
            return fail("--page: no page " + quoted(value) + "; " + page_rule);
        if (!page && !read_line(value, &arguments->line))
            return fail("--line: no line " + quoted(value) + "; " + line_rule);
        line_given = line_given || !page;
    }
    if (line_given && arguments->page == 0) return fail("--line needs --page: the page the line is on");
    return true;
}
