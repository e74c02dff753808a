// issue_caption.cpp -- how the pictures name the issue: the caption and the date title
#include <cctype>

#include "tools/artgen/artgen.h"

std::string issue_caption(const IssueIdentity& issue) {
    // the font's code 250 is the small middle dot between number and date
    return "issue " + std::to_string(issue.number) + " \xFA " + issue_month_name(issue.month) + " " +
           std::to_string(issue.year);
}

std::string issue_date_title(const IssueIdentity& issue) {
    std::string title;
    for (const char* c = issue_month_name(issue.month); *c; ++c)
        title += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return title + " " + std::to_string(issue.year);
}
