// Which issue this is: the issue file's keys, read as the pages, the badge,
// the caption and the splash use them, and each way the file can be wrong.
#include <gtest/gtest.h>

#include "tools/artgen/artgen.h"

namespace {

TEST(IssueIdentity, TheFileNamesNumberMonthAndYear) {
    IssueIdentity issue;
    ToolFault fault;
    ASSERT_TRUE(issue_identity_parse(
        "# the next one\n\nnumber: 18\nmonth:  January \nyear: 2027\ndate: 2027-01-26\n", issue, fault))
        << fault.message;
    EXPECT_EQ(issue.number, 18);
    EXPECT_EQ(issue.month, 1);
    EXPECT_EQ(issue_caption(issue), "issue 18 \xFA january 2027");
    EXPECT_EQ(issue_date_title(issue), "JANUARY 2027");
}

TEST(IssueIdentity, BadFilesNameTheLineAndColumn) {
    const struct {
        const char* text;
        int line, column;  // line 0: the file as a whole
        const char* message;
    } cases[] = {
        {"number 17\n", 1, 1, "expected \"key: value\""},
        {"number: 0\nmonth: may\nyear: 2026\n", 1, 9, "the issue number is a whole number from 1 to 999"},
        {"number: 17x\n", 1, 9, "the issue number is a whole number from 1 to 999"},
        {"number: 1\nmonth: Mai\n", 2, 8, "\"Mai\" is not a month (january .. december)"},
        {"number: 1\nmonth: may\nyear: 26\n", 3, 7, "the year has four digits"},
        {"number: 1\nyear: 2026\n", 0, 0, "the issue has no \"month: NAME\" line"},
        {"", 0, 0, "the issue has no \"number: N\" line"},
    };
    for (const auto& c : cases) {
        IssueIdentity issue;
        ToolFault fault;
        EXPECT_FALSE(issue_identity_parse(c.text, issue, fault)) << c.text;
        EXPECT_EQ(fault.line, c.line) << c.text;
        EXPECT_EQ(fault.column, c.column) << c.text;
        EXPECT_EQ(fault.message, c.message) << c.text;
    }
}

}  // namespace
