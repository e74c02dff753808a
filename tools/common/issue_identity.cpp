// issue_identity.cpp -- reading content/issue.txt
#include "tools/common/issue_identity.h"

#include <cctype>
#include <sstream>

namespace {

// Reads the issue's number, month and year from "key: value" text and stops at the first fault.
// issue_identity_parse cuts each line at its first colon, trims both halves and has whole_number
// or month_of check the value. A field that is still 0 at the end counts as missing. The month
// table is in lower case and in calendar order, because month_of compares lowered text with it and
// both month functions convert between index and month by adding or subtracting 1.
constexpr const char* month_names[12] = {"january",   "february", "march",    "april",
                                         "may",       "june",     "july",     "august",
                                         "september", "october",  "november", "december"};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The digit limit also keeps the sum within an int. On failure value may already have been
// changed.
bool whole_number(const std::string& text, std::size_t digits_at_most, int& value) {
    if (text.empty() || text.size() > digits_at_most) return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int month_of(const std::string& name) {  // 1..12, 0 when it is no month
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int m = 0; m < 12; ++m)
        if (lower == month_names[m]) return m + 1;
    return 0;
}

}  // namespace

const char* issue_month_name(int month) { return month >= 1 && month <= 12 ? month_names[month - 1] : ""; }

bool issue_identity_parse(const std::string& text, IssueIdentity& issue, ToolFault& fault) {
    // Clears what an earlier call left, which would otherwise hide a missing key.
    issue = IssueIdentity{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Takes an offset from 0 and stores a column from 1; it returns false so that callers can
    // return its result.
    auto fail = [&](std::size_t column, const std::string& message) {
        fault = {number, static_cast<int>(column) + 1, message};
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        // The search runs on the untrimmed line so that offsets match the columns of the file. In
        // "month: foo" the colon is at 5 and the value at 7, reported as column 8.
        const auto colon = line.find(':');
        if (colon == std::string::npos) return fail(line.find_first_not_of(" \t"), "expected \"key: value\"");
        const std::string key = trimmed(line.substr(0, colon));
        const std::string value = trimmed(line.substr(colon + 1));
        const auto value_at = line.find_first_not_of(" \t", colon + 1);
        const std::size_t value_column = value_at == std::string::npos ? colon + 1 : value_at;
        if (key == "number") {
            if (!whole_number(value, 3, issue.number) || issue.number < 1)
                return fail(value_column, "the issue number is a whole number from 1 to 999");
        } else if (key == "month") {
            issue.month = month_of(value);
            if (issue.month == 0)
                return fail(value_column, "\"" + value + "\" is not a month (january .. december)");
        } else if (key == "year") {
            // whole_number only limits the length from above, so "26" has to be caught by the size
            // test.
            if (!whole_number(value, 4, issue.year) || value.size() != 4)
                return fail(value_column, "the year has four digits");
        }
        // other keys belong to other readers of the file
    }
    const char* missing = issue.number == 0  ? "number: N"
                          : issue.month == 0 ? "month: NAME"
                          : issue.year == 0  ? "year: YYYY"
                                             : nullptr;
    if (missing == nullptr) return true;
    fault = {0, 0, std::string("the issue has no \"") + missing + "\" line"};
    return false;
}
