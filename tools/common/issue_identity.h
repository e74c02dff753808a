// issue_identity.h -- which issue this is, from content/issue.txt
//
// The file holds lines "key: value"; blank lines and lines starting with '#'
// are skipped, and keys other than these three belong to other readers:
//     number: 17
//     month: december
//     year: 2026
// Every tool that names the issue (the pages, the pictures) reads it here, so
// all of them accept and refuse the same files with the same words.
#pragma once

#include <string>

#include "tools/common/tool_error.h"

struct IssueIdentity {
    int number = 0;  // 1..999
    int month = 0;   // 1..12
    int year = 0;    // four digits
};

// On success fills issue and returns true; otherwise fills fault (line 0
// when a key is missing altogether) and returns false.
bool issue_identity_parse(const std::string& text, IssueIdentity& issue, ToolFault& fault);

// "january" .. "december" for 1..12.
const char* issue_month_name(int month);
