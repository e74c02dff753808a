// issue_identity.cpp -- reads which issue the pictures name
#include <cctype>
#include <sstream>

#include "tools/artgen/artgen.h"

namespace {

// Reads "key: value" lines into an issue's number, month and year, and builds from them the
// caption and the capital-letter date title. The parser stops at the first fault with its line and
// column, and succeeds only when all three keys were seen. Month names must match this list
// exactly, in lower case, because the text is stored as written and the caption prints it
// unchanged.
constexpr const char* month_names[] = {"january", "february", "march",     "april",   "may",      "june",
                                       "july",    "august",   "september", "october", "november", "december"};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes digits only, so a sign or an inner space is refused, and "017" gives 17. The digit limit,
// 3 or 4 here, also keeps the sum far from overflow. On failure the value may already be changed.
bool whole_number(const std::string& text, int digits_at_most, int& value) {
    if (text.empty() || static_cast<int>(text.size()) > digits_at_most) return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool artgen_issue_parse(const std::string& text, IssueIdentity& issue, std::string& error) {
    issue = IssueIdentity{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool seen_number = false, seen_month = false, seen_year = false;
    // Columns come in counted from 0 and are reported from 1. It returns false so that a caller
    // can report and leave in one statement.
    auto fail = [&](std::size_t column, const std::string& message) {
        error = "line " + std::to_string(number) + ", column " + std::to_string(column + 1) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) return fail(line.find_first_not_of(" \t"), "expected \"key: value\"");
        const std::string key = trimmed(line.substr(0, colon));
        const std::string value = trimmed(line.substr(colon + 1));
        // For "number: 17" this is 8, reported as column 9; with no value it is the place just
        // after the colon.
        const std::size_t value_column = line.find_first_not_of(" \t", colon + 1) == std::string::npos
                                             ? colon + 1
                                             : line.find_first_not_of(" \t", colon + 1);
        if (key == "number") {
            if (!whole_number(value, 3, issue.number) || issue.number < 1)
                return fail(value_column, "the issue number is a whole number from 1 to 999");
            seen_number = true;
        } else if (key == "month") {
            bool known = false;
            for (const char* name : month_names) known = known || value == name;
            if (!known) return fail(value_column, "\"" + value + "\" is not a month (january .. december)");
            issue.month = value;
            seen_month = true;
        } else if (key == "year") {
            if (!whole_number(value, 4, issue.year) || value.size() != 4)
                return fail(value_column, "the year has four digits");
            seen_year = true;
        }
        // other keys belong to other readers of the file
    }
    // Names only the first missing key, in the order number, month, year. A repeated key is no
    // fault: the last line wins.
    const char* missing = !seen_number ? "number" : !seen_month ? "month" : !seen_year ? "year" : nullptr;
    if (missing == nullptr) return true;
    error = std::string("no \"") + missing + ":\" line";
    return false;
}

std::string issue_caption(const IssueIdentity& issue) {
    // the font's code 250 is the small middle dot between number and date
    return "issue " + std::to_string(issue.number) + " \xFA " + issue.month + " " + std::to_string(issue.year);
}

std::string issue_date_title(const IssueIdentity& issue) {
    std::string title;
    // The cast matters because toupper is undefined for negative char values other than EOF.
    for (char c : issue.month) title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return title + " " + std::to_string(issue.year);
}
