// Which issue the pictures name: the issue file's keys, read as the badge,
// the caption and the splash use them, and each way the file can be wrong.
#include <gtest/gtest.h>

#include "tools/artgen/artgen.h"

namespace {

TEST(IssueIdentity, TheFileNamesNumberMonthAndYear) {
    IssueIdentity issue;
    std::string error;
    ASSERT_TRUE(artgen_issue_parse("# the next one\n\nnumber: 18\nmonth:  january \nyear: 2027\ndate: 2027-01-26\n",
                                   issue, error))
        << error;
    EXPECT_EQ(issue.number, 18);
    EXPECT_EQ(issue_caption(issue), "issue 18 \xFA january 2027");
    EXPECT_EQ(issue_date_title(issue), "JANUARY 2027");
}

TEST(IssueIdentity, BadFilesNameTheLineAndColumn) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"number 17\n", "line 1, column 1: expected \"key: value\""},
        {"number: 0\nmonth: may\nyear: 2026\n", "line 1, column 9: the issue number is a whole number from 1 to 999"},
        {"number: 17x\n", "line 1, column 9: the issue number"},
        {"number: 1\nmonth: Mai\n", "line 2, column 8: \"Mai\" is not a month"},
        {"number: 1\nmonth: may\nyear: 26\n", "line 3, column 7: the year has four digits"},
        {"number: 1\nyear: 2026\n", "no \"month:\" line"},
        {"", "no \"number:\" line"},
    };
    for (const auto& c : cases) {
        IssueIdentity issue;
        std::string error;
        EXPECT_FALSE(artgen_issue_parse(c.text, issue, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\ngave: " << error;
    }
}

}  // namespace
