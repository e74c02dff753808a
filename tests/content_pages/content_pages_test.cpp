// content_pages_test.cpp -- the content tool: its checks, the ticker's
// numbers, the charts it works out, and the issue's own sources
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pagebuild.h"
#include "tests/common/tool_run.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers ----

ToolRun run_pagebuild(const std::string& command, const fs::path& input, const fs::path& output) {
    // The error file goes beside the output. For an issue build the output is a folder, so
    // stderr.txt lands next to it and the later checks that this folder is empty are not
    // disturbed.
    return tool_run(
        std::string(PAGEBUILD_EXE) + " " + command + " " + shell_quoted(input) + " " + shell_quoted(output),
        output.parent_path() / "stderr.txt");
}

std::vector<std::string> lines_of(const std::string& text) {
    // A newline at the end of the text adds no empty last line, and an empty text gives no lines.
    // The checks that count error lines depend on both.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string blank_lines(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

// ---- reading sources into code page 437 ----

TEST(SourceDecode, ConvertsToCodePage437) {
    // Three UTF-8 bytes become one: E2 96 88 turns into DB, and the two bytes C2 B7 turn into FA.
    // The hex escape before the "x" ends there because x is no hex digit.
    const SourceFile file = source_decode("a.txt", "\xE2\x96\x88\xE2\x96\x91 \xC2\xB7 \xE2\x95\x90x\nok\n");
    ASSERT_EQ(file.lines.size(), 2u);
    EXPECT_EQ(file.lines[0].text, "\xDB\xB0 \xFA \xCDx");  // █░ · ═x
    EXPECT_EQ(file.lines[1].text, "ok");
    // The way back must give the same UTF-8, so a wrong entry used by only one direction shows.
    EXPECT_EQ(cp437_to_utf8(file.lines[0].text), "\xE2\x96\x88\xE2\x96\x91 \xC2\xB7 \xE2\x95\x90x");
}

TEST(SourceDecode, NamesLineAndColumnOfABadCharacter) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        const char* says;
    };
    // Columns count from 1. The overlong case spells a plain space, U+0020, in three bytes, which
    // UTF-8 forbids, so it must be refused and not read as a space. The carriage return is at
    // column 3 because the two letters before it are good.
    const Case cases[] = {
        {"not in the code page", "fine\nab\xE2\x82\xAC", 2, 3, "U+20AC is not in code page 437"},  // €
        {"emoji", "\xF0\x9F\x98\x80", 1, 1, "is not in code page 437"},
        {"tab", "a\tb", 1, 2, "tab"},
        {"carriage return", "ab\r\n", 1, 3, "carriage return"},
        {"control code", "x\x01", 1, 2, "not in code page 437"},
        {"stray continuation byte", "\xA9x", 1, 1, "invalid UTF-8"},
        {"cut short", "abc\xE2\x96", 1, 4, "cut short"},
        {"overlong", "\xE0\x80\xA0", 1, 1, "invalid UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            source_decode("src.txt", c.text);
            // Reached only when nothing was thrown. The failure does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const BuildError& e) {
            EXPECT_EQ(e.file, "src.txt") << c.name;
            EXPECT_EQ(e.line, c.line) << c.name;
            EXPECT_EQ(e.column, c.column) << c.name;
            // The message is searched for a part of its text, so its wording around that part may
            // change.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// ---- the page rules, through the tool itself ----

TEST(PageRules, AGoodPageBecomesCodePage437WithItsMarker) {
    const fs::path dir = scratch_folder("good_page");
    // Eighty characters is the longest line allowed; the next test breaks the rule with 81.
    const std::string longest(80, 'x');
    file_write(dir / "page.txt", blank_lines(3) + "\xE2\x96\x88 block\n" + longest + "\n" + blank_lines(2));
    const ToolRun run = run_pagebuild("page", dir / "page.txt", dir / "page.cp437");
    ASSERT_EQ(run.status, 0) << run.errors;
    // The source carries no marker: the tool adds it after the closing blank lines and leaves
    // those, and the three on top, as they were.
    EXPECT_EQ(file_read(dir / "page.cp437"), "\n\n\n\xDB block\n" + longest + "\n\n\n<END>\n");
}

TEST(PageRules, EachBrokenRuleGivesOneErrorAndBuildsNothing) {
    // 3 + 4996 + 2 = 5001 lines, one over the limit, with the blank lines at both ends in order so
    // that the length is the single broken rule.
    std::string too_many = blank_lines(3);
    for (int i = 0; i < 4996; ++i) too_many += "line\n";
    too_many += blank_lines(2);  // 5001 lines
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        const char* says;
    };
    // Places follow from the text. A line of 81 is reported at its first character too many. In
    // the accented word the letter before the space is two bytes but one column, so the euro sign
    // is at column 6. Too few blank lines at the end are placed at the last text line, 4; too many
    // at the last line of the file, 3 + 1 + 5 = 9.
    const Case cases[] = {
        {"line of 81 characters", blank_lines(3) + std::string(81, 'x') + "\n" + blank_lines(2), 4, 81,
         "81 characters long"},
        {"a character outside the code page", blank_lines(3) + "caf\xC3\xA9 \xE2\x82\xAC\n" + blank_lines(2),
         4, 6, "not in code page 437"},
        {"more than 5000 lines", too_many, 5001, 1, "5001 lines"},
        {"text in the top three lines", "\n  title\n\nbody\n\n\n", 2, 3, "three blank lines"},
        {"only one blank line at the end", blank_lines(3) + "body\n\n", 4, 1, "this one has 1"},
        {"five blank lines at the end", blank_lines(3) + "body\n" + blank_lines(5), 9, 1, "this one has 5"},
        {"a marker of its own", blank_lines(3) + "<END>\nmore\n" + blank_lines(2), 4, 1, "end marker"},
        {"a chart directive without chart data", blank_lines(3) + "@@ monthly-chart\n" + blank_lines(2), 4, 1,
         "needs the chart data"},
        {"an unknown directive", blank_lines(3) + "@@ weather\n" + blank_lines(2), 4, 1, "unknown directive"},
    };
    for (const Case& c : cases) {
        const fs::path dir = scratch_folder("rule");
        file_write(dir / "page.txt", c.text);
        const ToolRun run = run_pagebuild("page", dir / "page.txt", dir / "page.cp437");
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string where = (dir / "page.txt").string() + ":" + std::to_string(c.line) + ":" +
                                  std::to_string(c.column) + ": error: ";
        const auto errors = lines_of(run.errors);
        // One broken rule must not set off further errors, and the checks below read the first
        // element, so a different count ends the test here.
        ASSERT_EQ(errors.size(), 1u) << c.name << ":\n" << run.errors;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the expected place.
        EXPECT_EQ(errors[0].rfind(where, 0), 0u) << c.name << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << c.name << ": " << errors[0];
        EXPECT_FALSE(fs::exists(dir / "page.cp437")) << c.name;
        // Besides the page itself, no half-written file under the temporary name may stay.
        EXPECT_FALSE(fs::exists(dir / "page.cp437.part")) << c.name;
    }
}

// ---- the ticker ----

// Nine messages of several lengths and tag counts, each ending in a gap.
std::vector<std::string> good_messages() {
    std::vector<std::string> messages;
    // The lengths include the tags and the closing space. Each must be at least four times its tag
    // count plus one, or the filler length below would wrap around to a huge unsigned number.
    const int lengths[] = {114, 227, 90, 79, 79, 85, 79, 111, 310};
    const int tags[] = {9, 6, 0, 0, 0, 0, 0, 0, 8};
    for (int i = 0; i < 9; ++i) {
        std::string m;
        for (int t = 0; t < tags[i]; ++t) m += "{G}x";
        // Filler brings the message to its length: the first has 9 tags of 4 characters, 36 in
        // all, so 114 - 36 - 1 = 77 letters and the closing space follow.
        m += std::string(static_cast<std::size_t>(lengths[i]) - m.size() - 1, 'y') + " ";
        messages.push_back(m);
    }
    return messages;
}

std::string ticker_source(const std::vector<std::string>& messages) {
    std::string text = "# notes are skipped\n";
    for (const std::string& m : messages) text += m + "\n";
    return text;
}

TEST(Ticker, EachBrokenRuleGivesOneErrorAndBuildsNothing) {
    struct Case {
        const char* name;
        int message;  // 0-based; its line is message + 2
        std::string text;
        int line, column;
        const char* says;
    };
    std::vector<std::string> good = good_messages();
    // The three characters of the wrong tag replace three of the filler, so the message keeps its
    // length and its gap, and the tag is its one fault.
    const std::string hidden = "{x}" + good[3].substr(3);
    // The message is 79 characters long; its closing space gives way to a letter, which is why the
    // error is expected at column 79.
    const std::string no_gap = good[4].substr(0, 78) + "y";
    const Case cases[] = {
        {"a brace group that is no tag", 3, hidden, 5, 1, "\"{x}\" is no colour tag"},
        {"lower-case tag", 3, "{g}" + good[3].substr(3), 5, 1, "is no colour tag"},
        {"no gap before the next message", 4, no_gap, 6, 79, "must end with a space or a tag"},
        {"a placeholder outside a whole issue", 2, "issue {{issue}} ", 4, 7, "needs the chart data"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good messages, so just one of the nine is
        // wrong.
        std::vector<std::string> messages = good;
        messages[static_cast<std::size_t>(c.message)] = c.text;
        const fs::path dir = scratch_folder("ticker");
        file_write(dir / "ticker.txt", ticker_source(messages));
        const ToolRun run = run_pagebuild("ticker", dir / "ticker.txt", dir / "ticker.cp437");
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string where = (dir / "ticker.txt").string() + ":" + std::to_string(c.line) + ":" +
                                  std::to_string(c.column) + ": error: ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.name << ": " << run.errors;
        // The broken message must give a single line of output, with no follow-on error about the
        // other eight messages.
        EXPECT_EQ(lines_of(run.errors).size(), 1u) << c.name;
        EXPECT_FALSE(fs::exists(dir / "ticker.cp437")) << c.name;
    }
}

TEST(Ticker, AnyLengthsAndTagsServeButATagThatLeavesAHoleIsAWarning) {
    // a tag scrolls by as three blank cells: in place of the space between two
    // phrases it is the pause, beside a space or punctuation it is a hole
    struct Case {
        std::string message;
        std::vector<std::string> warnings;  // "column: what"
    };
    // Columns count the tag's own characters. In the second case {W} takes 1 to 3, "short" 4 to 8,
    // {G} 9 to 11 and "17" 12 to 13, so the tag before the comma is at 14. The last case shows
    // that a tag among the closing spaces is accepted without a warning.
    const Case cases[] = {
        {"{W}QUORVANE{G}issue 17{D}out now{W}", {}},
        {"{W}short{G}17{W}, then more ", {"14: sits next to punctuation"}},
        {"issue {G}17 out ", {"7: has a space beside it"}},
        {"credits{G}desk{D}\"quoted\" end{W}", {"15: sits next to punctuation"}},
        {"the end {W}   ", {}},
    };
    for (const Case& c : cases) {
        auto messages = good_messages();
        messages[0] = c.message;
        const fs::path dir = scratch_folder("ticker_warning");
        file_write(dir / "ticker.txt", ticker_source(messages));
        const ToolRun run = run_pagebuild("ticker", dir / "ticker.txt", dir / "ticker.cp437");
        // A warning must not fail the build, so the status is 0 while the error output still has
        // lines to compare.
        ASSERT_EQ(run.status, 0) << run.errors;
        const auto warnings = lines_of(run.errors);
        ASSERT_EQ(warnings.size(), c.warnings.size()) << c.message << "\n" << run.errors;
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            // The expectation is split at its colon: what stands before it is the column, and what
            // follows the colon and one space is the text to look for.
            const std::string column = c.warnings[i].substr(0, c.warnings[i].find(':'));
            // The line is 2 throughout, as the changed message is the first one and the note is
            // above it.
            EXPECT_EQ(
                warnings[i].rfind((dir / "ticker.txt").string() + ":2:" + column + ": warning: the tag", 0),
                0u)
                << warnings[i];
            EXPECT_NE(warnings[i].find(c.warnings[i].substr(c.warnings[i].find(':') + 2)), std::string::npos)
                << warnings[i];
        }
        // The message reaches the output as it was written, tags included, while the note line is
        // dropped. A warning changes nothing in it.
        EXPECT_EQ(lines_of(file_read(dir / "ticker.cp437"))[0], c.message);
    }
}

TEST(Ticker, NeedsExactlyNineMessages) {
    auto messages = good_messages();
    messages.pop_back();
    // The inner catch looks at the error and throws it again, so the outer check can still confirm
    // its type. Without the second throw the outer check would see no exception.
    EXPECT_THROW(
        {
            try {
                ticker_check(source_decode("t.txt", ticker_source(messages)));
            } catch (const BuildError& e) {
                EXPECT_EQ(e.line, 10);
                EXPECT_NE(std::string(e.what()).find("has 8 messages"), std::string::npos);
                throw;
            }
        },
        BuildError);
    // Ten messages must be refused as well. The last one is repeated, so the extra line is a good
    // message and the count is the fault.
    messages = good_messages();
    messages.push_back(messages.back());
    EXPECT_THROW(ticker_check(source_decode("t.txt", ticker_source(messages))), BuildError);
}

// ---- the charts ----

TEST(Charts, RanksTiesAndEveryMovement) {
    // November: Alder first, Birch and Cedar tied second, Dogwood fourth.
    // Elm has charted before (it is in the all-time chart), Fir never has.
    const std::vector<Standing> before = {
        {"Alder", 300, 2}, {"Birch", 200, 1}, {"Cedar", 200, 1}, {"Dogwood", 100, 1}};
    // The all-time chart decides between the two kinds of entry without an earlier rank: Elm is in
    // it and is BACK, Fir is not and is NEW.
    const std::vector<Standing> alltime = {
        {"Alder", 900, 9}, {"Birch", 800, 8}, {"Cedar", 700, 7}, {"Dogwood", 600, 6}, {"Elm", 500, 5}};
    // The order is mixed on purpose for the check: Elm stands before Alder with equal points, yet
    // the result has Alder first, so the ranking must not depend on the order of its input.
    const std::vector<Standing> now = {{"Fir", 50, 1},    {"Elm", 250, 2},   {"Dogwood", 100, 1},
                                       {"Alder", 250, 1}, {"Birch", 400, 3}, {"Cedar", 5, 1}};
    const auto rows = charts_rank(now, before, alltime);
    std::vector<std::string> printed;
    for (const ChartRow& row : rows) printed.push_back(charts_row(row));
    // Points are stored in tenths, so 400 prints as 40.0. Alder and Elm share rank 2 and the next
    // rank is 4, not 3. Cedar falls from the shared second place to the sixth, so 6 - 2 = 4 DOWN.
    const std::vector<std::string> expected = {
        "    1.  Birch.........................    40.0        3     1 UP",
        "    2.  Alder.........................    25.0        1     1 DOWN",
        "    2.  Elm...........................    25.0        2     - BACK",
        "    4.  Dogwood.......................    10.0        1     - SAME",
        "    5.  Fir...........................     5.0        1     - NEW",
        "    6.  Cedar.........................     0.5        1     4 DOWN",
    };
    EXPECT_EQ(printed, expected);
}

HistoryIssue month_of(int issue, int year, int month, std::vector<std::pair<std::string, int>> releases) {
    // The issue day is 20 throughout, and the releases are added below with one date and one
    // title, since the charts tested here differ by points, group and month.
    HistoryIssue m{issue, year, month, 20, {}, 0};
    for (auto& [group, tenths] : releases)
        m.releases.push_back(HistoryRelease{"01-01", tenths, group, "t", 0});
    return m;
}

TEST(Charts, EveryChartFollowsFromTheReleasesAndJanuaryMovesAgainstTheYearBefore) {
    // November and December 2026, then January 2027
    const std::vector<HistoryIssue> months = {
        month_of(1, 2026, 11, {{"Alder", 100}, {"Birch", 300}, {"Birch", 50}}),
        month_of(2, 2026, 12, {{"Alder", 400}, {"Cedar", 20}}),
        month_of(3, 2027, 1, {{"Cedar", 90}, {"Birch", 10}, {"Fir", 5}}),
    };
    // The index counts from 0, so 1 is December. Its yearly chart adds November to it: Alder 500,
    // Birch 350 and Cedar 20 tenths.
    const IssueCharts december = charts_compute(months, 1);
    ASSERT_EQ(december.yearly.size(), 3u);
    EXPECT_EQ(december.yearly[0].standing.name, "Alder");  // 100 + 400 passes Birch's 350
    EXPECT_EQ(december.yearly[0].standing.tenths, 500);
    EXPECT_EQ(december.yearly[0].standing.releases, 2);
    // In November alone Birch led with 300 + 50 against Alder's 100, so Alder has climbed from
    // second place.
    EXPECT_EQ(december.yearly[0].movement, Movement::up);
    EXPECT_EQ(december.monthly[1].standing.name, "Cedar");
    EXPECT_EQ(december.monthly[1].movement, Movement::new_entry);

    // January's yearly chart starts again from nothing, but its movements are measured against
    // December's chart. Cedar was third there and now leads, hence 2 UP, and Birch was second and
    // stays second.
    const IssueCharts january = charts_compute(months, 2);
    // the new year holds only January, and moves against the final chart of 2026
    ASSERT_EQ(january.yearly.size(), 3u);
    EXPECT_EQ(charts_row(january.yearly[0]),
              "    1.  Cedar.........................     9.0        1     2 UP");
    EXPECT_EQ(charts_row(january.yearly[1]),
              "    2.  Birch.........................     1.0        1     - SAME");
    EXPECT_EQ(charts_row(january.yearly[2]),
              "    3.  Fir...........................     0.5        1     - NEW");
    // Birch was missing in December, so it is back in the monthly chart
    EXPECT_EQ(january.monthly[1].movement, Movement::back);
    // The all-time chart does not start again with the year: Alder 500, Birch 350 + 10 = 360,
    // Cedar 20 + 90 = 110 and Fir 5, which also puts Birch second with three releases.
    ASSERT_EQ(january.alltime.size(), 4u);
    EXPECT_EQ(january.alltime[0].standing.tenths, 500);
    EXPECT_EQ(january.alltime[1].standing.name, "Birch");
    EXPECT_EQ(january.alltime[1].standing.releases, 3);
}

// The small issue's menu, a row for each of its ten pages and the music
// switch's, with line `number` (1-based; line 1 is a note, page n's row is
// line n + 1) replaced by `line`.
std::string small_menu_with(int number, const std::string& line) {
    std::vector<std::string> lines = {"# the menu"};
    // A row has a function key, a digit, a top position and a title. The digit is n % 10, so page
    // 10 gets 0. The tops are 12 apart, from 8 to 116, and the music row follows at 128 with a
    // dash in place of a digit.
    for (int n = 1; n <= 10; ++n)
        lines.push_back("page F" + std::to_string(n) + " " + std::to_string(n % 10) + " " +
                        std::to_string(8 + 12 * (n - 1)) + " Page " + std::to_string(n));
    lines.push_back("music F11 - 128 Music");
    // Zero leaves the menu as it is. The list has 12 lines, and at() throws for a number beyond
    // them, so a mistaken line number in a test is not passed over.
    if (number > 0) lines.at(number - 1) = line;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// A small issue on disk: its identity, two groups, their logos, ten pages, a
// ticker and the history of the issues before it.
void write_small_issue(const fs::path& dir, const std::string& page06 = "Prose.\n") {
    // The folder must exist before the files beside it are written, because their paths go through
    // it and back up with "..".
    fs::create_directories(dir);
    file_write(dir / ".." / "issue.txt", "# which issue\nnumber: 5\nmonth: april\nyear: 2026\n");
    file_write(
        dir / "charts.txt",
        "day 20\nyearly-rows 2\n\n"
        "group Alder\nlogo alder\nrelease 04-02 12.5 A Title Long Enough To Wrap Onto A Second Line Of The "
        "Table Without Trouble\nrelease 04-09 3 Short\ncomment Fine work.\ncomment\ncomment Other part.\n\n"
        "group Birch\nlogo birch\nrelease 04-11 20.0 Bark\ncomment Strong.\n");
    // Before issue 5 the totals are Birch 5.0 + 4.0 + 1.0 = 10.0, Oak 2.5 and Alder 1.0. The
    // movements, records and claims expected in the issue tests are worked out from these, so a
    // change here shifts them.
    file_write(dir / "history.txt",
               "# before issue 5\nissue 1 2025-12-20\n12-01 5.0 Birch | Early\n"
               "issue 2 2026-01-20\n01-03 2.5 Oak | Once\n"
               "issue 3 2026-02-20\n02-04 4.0 Birch | Again\n02-05 1.0 Alder | First\n"
               "issue 4 2026-03-20\n03-09 1.0 Birch | Late\n");
    fs::create_directories(dir / ".." / "art");
    file_write(dir / ".." / "art" / "logo-designs.txt",
               "=== alder\nword AL\n\n=== birch\nstyle half\nword BI\n");
    file_write(dir / "page01.txt", blank_lines(3) + "Welcome.\n" + blank_lines(2));
    file_write(dir / "page02.txt",
               blank_lines(4) + "@@ group-sections\n@@ release-calendar\n" + blank_lines(2));
    file_write(dir / "page03.txt", blank_lines(3) + "@@ monthly-chart\n" + blank_lines(2));
    file_write(dir / "page05.txt", blank_lines(3) + "@@ yearly-chart\n" + blank_lines(2));
    file_write(dir / "page07.txt", blank_lines(3) + "@@ alltime-chart\n" + blank_lines(2));
    file_write(dir / "page06.txt", blank_lines(3) + page06 + blank_lines(3));
    for (const char* n : {"04", "08", "09", "10"})
        file_write(dir / ("page" + std::string(n) + ".txt"), blank_lines(3) + "Prose.\n" + blank_lines(3));
    file_write(dir / "ticker.txt", ticker_source(good_messages()));
    file_write(dir / "menu.txt", small_menu_with(0, ""));
}

TEST(Issue, BuildsEveryPageFromTheData) {
    const fs::path dir = scratch_folder("issue");
    write_small_issue(dir / "src");
    const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
    ASSERT_EQ(run.status, 0) << run.errors;

    const auto monthly = lines_of(file_read(dir / "out" / "page03.txt"));
    // Three blank lines on top, five lines of chart, two blank lines and the end marker make 11.
    // The chart's column heads are therefore at index 5 and its first row at 6.
    ASSERT_EQ(monthly.size(), 3u + 5u + 2u + 1u);
    EXPECT_EQ(monthly[5], "  RANK  GROUP                           POINTS RELEASES   MOVEMENT");
    EXPECT_EQ(monthly[6], "    1.  Birch.........................    20.0        1     - SAME");
    // Alder's two releases give 12.5 + 3 = 15.5. The group scored in February but not in March, so
    // it is BACK and not NEW.
    EXPECT_EQ(monthly[7], "    2.  Alder.........................    15.5        2     - BACK");
    EXPECT_EQ(monthly.back(), "<END>");
    const auto alltime = lines_of(file_read(dir / "out" / "page07.txt"));
    // Birch adds 20.0 to its earlier 10.0. Alder reaches 1.0 + 15.5 = 16.5 and passes Oak's 2.5,
    // which explains the moves of one place in the next two rows.
    EXPECT_EQ(alltime[6], "    1.  Birch.........................    30.0        4     - SAME");
    EXPECT_EQ(alltime[7], "    2.  Alder.........................    16.5        3     1 UP");
    EXPECT_EQ(alltime[8], "    3.  Oak...........................     2.5        1     1 DOWN");

    // the statistics agree with the chart: totals, ranks, wrapped titles, the record
    const std::string stats = file_read(dir / "out" / "page02.txt");
    // The two groups come in the opposite order in the monthly chart, where Birch leads, so this
    // tells sorting by name from sorting by rank.
    EXPECT_LT(stats.find("ALDER"), stats.find("BIRCH")) << "sections in name order";
    EXPECT_NE(stats.find("  04-02  A Title Long Enough To Wrap Onto A Second Line Of The Table      12.5\n"
                         "         Without Trouble\n"),
              std::string::npos)
        << stats;
    // Alder first scored in February, so three months count up to April and two of them have a
    // release. The separators are the UTF-8 bytes of a middle dot: the .txt outputs are UTF-8,
    // unlike the .cp437 ones.
    EXPECT_NE(stats.find("TOTAL  2 RELEASES                                                15.5\n"
                         "         STANDING  THIS MONTH 2.  \xC2\xB7  THIS YEAR 2.  \xC2\xB7  ALL TIME 2.\n"
                         "         SINCE FEBRUARY 2026  \xC2\xB7  2 OF 3 MONTHS  \xC2\xB7  BEST 15.5\n"),
              std::string::npos)
        << stats;
    // From December to April is five months, and Birch scored in four of them, all but January. It
    // topped the chart in the same four.
    EXPECT_NE(
        stats.find(
            "         SINCE DECEMBER 2025  \xC2\xB7  4 OF 5 MONTHS  \xC2\xB7  BEST 20.0  \xC2\xB7  4 WINS\n"),
        std::string::npos)
        << "the monthly charts Birch topped, this one among them\n"
        << stats;
    // The bare "comment" line in the data is what puts the blank line between the two paragraphs.
    EXPECT_NE(stats.find("  Fine work.\n\n  Other part.\n"), std::string::npos) << "paragraphs stay apart";
    // the calendar: by date, the date printed once a day
    EXPECT_NE(stats.find("  04-02  Alder                         A Title Long Enough To Wrap"),
              std::string::npos);
    EXPECT_LT(stats.find("  04-09  Alder                         Short"), stats.find("  04-11  Birch"));

    // the shape the viewer, the menu's picture and the web page read
    IssueShape shape;
    std::string error;
    ASSERT_TRUE(issue_shape_read(file_read(dir / "out" / "issue.shape"), shape, error)) << error;
    EXPECT_EQ(shape.page_count, 10);
    EXPECT_EQ(shape.end_marker, monthly.back());
    // Ten page rows and the music switch. Page 10 sits at index 9 with digit 0, and the dash in
    // the music row is read as -1, so that it cannot be taken for the digit 0.
    ASSERT_EQ(shape.rows.size(), 11u);
    EXPECT_EQ(shape.rows[9].page, 10);
    EXPECT_EQ(shape.rows[9].digit, 0);
    EXPECT_EQ(shape.rows[9].title, "Page 10");
    EXPECT_EQ(shape.rows[10].page, 0) << "the music switch last";
    EXPECT_EQ(shape.rows[10].function_key, 11);
    EXPECT_EQ(shape.rows[10].digit, -1);

    // the next issue builds on this one's history
    const History next = history_read(source_read((dir / "out" / "next-history.txt").string()));
    // Reads the written history back with the tool's own reader: the four earlier issues must
    // still be there with issue 5 added at the end.
    ASSERT_EQ(next.issues.size(), 5u);
    EXPECT_EQ(next.issues.back().issue, 5);
    EXPECT_EQ(next.issues.back().day, 20);
    // The releases are kept in date order, 04-02, 04-09 and 04-11, so the last is Birch's with 200
    // tenths.
    ASSERT_EQ(next.issues.back().releases.size(), 3u);
    EXPECT_EQ(next.issues.back().releases[0].group, "Alder");
    EXPECT_EQ(next.issues.back().releases[2].tenths, 200);
}

TEST(Issue, PlaceholdersFillProseAndAWrongClaimIsNamedWithItsColumn) {
    const fs::path dir = scratch_folder("claims");
    // Covers plain values, a claim with "=" that must agree with the data, a number written in
    // words, and a look at the chart before this issue. In that earlier chart Alder was behind
    // Birch and Oak, hence "3rd".
    write_small_issue(
        dir / "src",
        "  Issue {{issue}} of {{month}} {{year}}: {{monthly.name:#1=Birch}} lead on\n"
        "  {{monthly.points:#1}} points, {{words:alltime.count}} groups have scored, and Alder\n"
        "  were {{alltime@prev.ordinal:Alder}} before.\n");
    ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
    ASSERT_EQ(run.status, 0) << run.errors;
    // the paragraph is wrapped again once its numbers are in
    EXPECT_NE(file_read(dir / "out" / "page06.txt")
                  .find("  Issue 5 of April 2026: Birch lead on 20.0 points, three groups have scored,\n"
                        "  and Alder were 3rd before.\n"),
              std::string::npos)
        << file_read(dir / "out" / "page06.txt");

    struct Case {
        const char* name;
        std::string line;
        const char* where;  // line:column in page06.txt
        const char* says;
    };
    // The place is that of the placeholder and not of the sentence: in the second case two spaces
    // and 23 characters of text come first, so the claim starts at column 26.
    const Case cases[] = {
        {"a leader the data does not have", "  {{monthly.name:#1=Alder}} won.\n", "4:3",
         "the text says \"Alder\" but the data gives monthly.name:#1 = \"Birch\""},
        {"a record that is not one", "  Alder's best month yet.{{?group.best:Alder=1.0}}\n", "4:26",
         "gives group.best:Alder = \"15.5\""},
        {"a number in words", "  Now {{words:alltime.count=four}} groups.\n", "4:7",
         "data gives words:alltime.count"},
        {"a group that never charted", "  {{alltime.rank:Elm}}\n", "4:3", "\"Elm\" is not in that chart"},
        {"an unknown placeholder", "  {{weather}}\n", "4:3", "unknown placeholder"},
    };
    for (const Case& c : cases) {
        const fs::path broken = scratch_folder("claim");
        write_small_issue(broken / "src", c.line);
        run = run_pagebuild("issue", broken / "src", broken / "out");
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string where = (broken / "src" / "page06.txt").string() + ":" + c.where + ": error: ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.name << ": " << run.errors;
        // The output folder may have been made before the fault was found, so an empty folder is
        // accepted as well as none.
        EXPECT_TRUE(!fs::exists(broken / "out") || fs::is_empty(broken / "out")) << c.name;
    }
}

TEST(Issue, HandWrittenTextNamesOnlyItsOwnIssueAndMonth) {
    struct Case {
        std::string line;
        int faults;  // 0: the line is fine
        const char* says;
    };
    // The history dates issues 1 to 4, which is how "Issue 3, March 2026" is found to be wrong
    // while "Issue 2, January 2026" passes. A month with its year is a date, even across a line
    // break, but a bare month other than April is a fault.
    const Case cases[] = {
        {"  The charts of April, issue 5.\n", 0, ""},
        {"  Issue 2, January 2026 and August 2025 are dates.\n", 0, ""},
        {"  Our first five issues were small.\n", 0, ""},
        {"  A date split over two lines, March\n  2026, is still a date.\n", 0, ""},
        {"  The chart of March.\n", 1, "names March; this is issue 5 (April 2026)"},
        {"  As issue 4 said, and issue 6 will.\n", 2, "names issue 4"},
        {"  Issue 3, March 2026 was busy.\n", 1, "issue 3 came out in February 2026, not March 2026"},
        {"  Four issues, or 4 issues.\n", 2, "counts the issues"},
        {"  {{prev.month}} and {{next.month}}: see issue {{next.issue}}.\n", 0, ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = scratch_folder("identity");
        write_small_issue(dir / "src", c.line);
        const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
        if (c.faults == 0) {
            EXPECT_EQ(run.status, 0) << c.line << run.errors;
            // A line that is fine needs no more than a build that succeeds; the checks below are
            // for lines with faults.
            continue;
        }
        EXPECT_EQ(run.status, 1) << c.line;
        int named = 0;
        for (const std::string& error : lines_of(run.errors))
            named += error.rfind((dir / "src" / "page06.txt").string() + ":4:", 0) == 0 &&
                     error.find(": error: ") != std::string::npos;
        // The number must match exactly: two wrong numbers in one line are two faults, not one for
        // the line.
        EXPECT_EQ(named, c.faults) << c.line << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.line << run.errors;
    }
}

TEST(Issue, AFaultAnywhereWritesNoOutputAtAll) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        // Relative to the pages folder; a file that is at fault as a whole has no line and column.
        std::string where;  // file:line:column
        const char* says;
    };
    // Columns follow from the rows' own text. The long group name starts at 7, and its 29th
    // character, the first over 28, is at 35. In the menu row "page F4 4 44 " takes 13 characters,
    // the title starts at 14 and 19 of them fit, so the first too many is at 33. A row with its
    // top at 20 leaves the next one 31 or more.
    const Case cases[] = {
        {"a long line on the last page", "page10.txt",
         blank_lines(3) + std::string(85, '-') + "\n" + blank_lines(2), "page10.txt:4:81",
         "85 characters long"},
        {"a history that stops early", "history.txt", "issue 1 2025-12-20\n12-01 5.0 Birch | Early\n",
         "history.txt:1:1", "the history ends at issue 1; issue 5 builds on issues 1 to 4"},
        {"a gap in the history", "history.txt", "issue 1 2025-12-20\nissue 3 2026-02-20\n", "history.txt:2:7",
         "follows issue 1"},
        {"a history release without its title", "history.txt", "issue 1 2025-12-20\n12-01 5.0 Birch\n",
         "history.txt:2:11", "MM-DD POINTS GROUP | TITLE"},
        {"an issue number in the data file", "charts.txt", "issue 5\nday 20\n", "charts.txt:1:1",
         "read from"},
        {"a release after the issue's day", "charts.txt",
         "day 20\ngroup Alder\nlogo alder\nrelease 04-25 1 Late\n", "charts.txt:4:9",
         "release \"Late\" by Alder, dated 04-25, is outside the voting window of issue 5 (21 March to 20 "
         "April 2026): "
         "it came out after that issue's day"},
        {"a history release the issue before had counted", "history.txt",
         "issue 1 2025-12-20\n12-01 5.0 Birch | Early\nissue 2 2026-01-20\n12-18 2.5 Oak | Once\n"
         "issue 3 2026-02-20\nissue 4 2026-03-20\n",
         "history.txt:4:1", "outside the voting window of issue 2 (21 December 2025 to 20 January 2026)"},
        {"a day that no month has", "charts.txt", "day 20\ngroup Alder\nlogo alder\nrelease 04-31 1 Late\n",
         "charts.txt:4:9", "name a day of the month"},
        {"a name too long for its column", "charts.txt", "day 20\ngroup " + std::string(29, 'N') + "\n",
         "charts.txt:2:35", "longer than 28"},
        {"points with two decimals", "charts.txt",
         "day 20\ngroup Alder\nlogo alder\nrelease 04-01 1.25 Fine\n", "charts.txt:4:15", "points must read"},
        {"a logo that was never drawn", "charts.txt", "day 20\ngroup Alder\nlogo oak\nrelease 04-01 1 Fine\n",
         "charts.txt:3:6", "no logo \"oak\""},
        {"a wide logo", "../art/logo-designs.txt",
         "=== alder\nword AL\n=== birch\nstyle double\nword MOTHLIGHT\n", "../art/logo-designs.txt:3:1",
         "logo \"birch\" is 94 characters wide"},
        {"a lettered logo file left in the folder", "logos.txt", "=== alder\nA\n", "logos.txt",
         "the build letters the logos from content/art/logo-designs.txt itself"},
        {"a broken ticker", "ticker.txt", "only one message\n", "ticker.txt:1:16", "must end with a space"},
        {"a key two rows share", "menu.txt", small_menu_with(3, "page F1 2 20 Stats"), "menu.txt:3:6",
         "F1 already shows the row of line 2"},
        {"a row over the one above", "menu.txt", small_menu_with(4, "page F3 3 25 Chart"), "menu.txt:4:11",
         "overlap the one above: its top is 31 or more"},
        {"a title the menu cannot fit", "menu.txt",
         small_menu_with(5, "page F4 4 44 A title far too long to fit"), "menu.txt:5:33", "the menu fits 19"},
        {"a page the menu does not name", "menu.txt", small_menu_with(11, "# gone"), "page10.txt",
         "the issue build does not read this file"},
        {"a month that is none", "../issue.txt", "number: 5\nmonth: smarch\nyear: 2026\n", "../issue.txt:2:8",
         "\"smarch\" is not a month"},
    };
    for (const Case& c : cases) {
        const fs::path dir = scratch_folder("broken_issue");
        write_small_issue(dir / "src");
        // Replaces a good file of the small issue, or adds one the build must refuse, such as
        // logos.txt. The names with "../" reach the files beside the pages folder.
        file_write(dir / "src" / c.file, c.text);
        const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
        EXPECT_EQ(run.status, 1) << c.name;
        // Joined as text, so that "../" stays in the expected path in the same way as it appears
        // in the tool's message.
        const std::string where = (dir / "src").string() + "/" + c.where + ": error: ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << c.name << ": " << run.errors;
        // Some faults bring further errors along; the expected one has to come first, and its
        // reason may stand anywhere in the output.
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"))
            << c.name << ": something was written";
    }
}

TEST(Issue, AJanuaryIssueCountsTheLastDaysOfDecemberInDateOrder) {
    const fs::path dir = scratch_folder("january");
    write_small_issue(dir / "src");
    // issue 5 becomes January 2027, after a December issue of the 20th
    file_write(dir / "issue.txt", "number: 5\nmonth: january\nyear: 2027\n");
    // The last issue here is dated 20 December 2026, which makes 21 December the first day that
    // the January issue may count.
    file_write(dir / "src" / "history.txt",
               "issue 1 2026-09-20\n09-01 5.0 Birch | Early\nissue 2 2026-10-20\n10-03 2.5 Oak | Once\n"
               "issue 3 2026-11-20\n11-04 4.0 Birch | Again\nissue 4 2026-12-20\n12-09 1.0 Birch | Late\n");
    // The January release stands before the December one on purpose for the check. Sorted as plain
    // text 01-02 would also come first, so the right order needs the year behind each date. The
    // Solstice release falls on the first day of the window.
    file_write(dir / "src" / "charts.txt",
               "day 20\ngroup Alder\nlogo alder\nrelease 01-02 3 New Year\nrelease 12-27 2 Boxing Day\n"
               "group Birch\nlogo birch\nrelease 12-21 1 Solstice\n");
    const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string stats = file_read(dir / "out" / "page02.txt");
    const auto solstice = stats.find("  12-21  Birch"), boxing = stats.find("  12-27  Alder"),
               new_year = stats.find("  01-02  Alder");
    // A text that is not found gives the largest possible position. For the two earlier dates that
    // makes the comparisons below fail, but a missing last one would let them pass, so it is
    // checked by itself.
    ASSERT_NE(new_year, std::string::npos) << stats;
    EXPECT_LT(solstice, boxing);
    EXPECT_LT(boxing, new_year) << "the calendar runs from December into January";
    const std::string history = file_read(dir / "out" / "next-history.txt");
    // The history must hold the same order as the calendar, as the next issue reads it back.
    EXPECT_LT(history.find("12-27 2.0 Alder | Boxing Day"), history.find("01-02 3.0 Alder | New Year"));
    // a release after the issue's day is the next issue's, and the window says so
    file_write(dir / "src" / "page06.txt", blank_lines(3) + "  {{window}}.\n" + blank_lines(3));
    // Builds a second time into the same folder, so the earlier output has to be replaced with the
    // new page.
    ASSERT_EQ(run_pagebuild("issue", dir / "src", dir / "out").status, 0);
    EXPECT_NE(file_read(dir / "out" / "page06.txt").find("21 December 2026 to 20 January 2027."),
              std::string::npos);
}

TEST(Issue, TheBestReleasesKeepEveryReleaseTiedWithTheTwelfth) {
    const fs::path dir = scratch_folder("top_releases");
    write_small_issue(dir / "src");
    // fourteen releases of 14 down to 1 point, the twelfth and thirteenth level
    std::string data = "day 20\ngroup Alder\nlogo alder\n";
    // Release i gets 15 - i points, except that the thirteenth gets 3, the same as 15 - 12. The
    // day is 1 + i % 9, which stays between 1 and 9, so the "04-0" in front of it makes a valid
    // date within the voting window.
    for (int i = 1; i <= 14; ++i)
        data += "release 04-0" + std::to_string(1 + i % 9) + " " + std::to_string(i == 13 ? 3 : 15 - i) +
                " R" + std::to_string(i) + "\n";
    file_write(dir / "src" / "charts.txt", data);
    file_write(dir / "src" / "page02.txt", blank_lines(4) + "@@ top-releases\n" + blank_lines(2));
    const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string page = file_read(dir / "out" / "page02.txt");
    EXPECT_NE(page.find("    12.  R12 "), std::string::npos) << page;
    // The blanks where a number would stand are part of the searched text, so a "13." in front of
    // R13 would fail here.
    EXPECT_NE(page.find("         R13 "), std::string::npos)
        << "tied with the twelfth, without a place of its own\n"
        << page;
    // R14 has 1 point and is below the tie, so the list has to stop before it.
    EXPECT_EQ(page.find("R14"), std::string::npos) << page;
}

TEST(Issue, ListsEveryFaultOfEveryFileInOneRunWithTheCount) {
    const fs::path dir = scratch_folder("three_faults");
    write_small_issue(dir / "src");
    // three independent faults in three files: a release line, a logo, a page
    file_write(dir / "src" / "charts.txt",
               "day 20\n\ngroup Alder\nlogo alder\nrelease 04-02 lots Title\nrelease 04-09 3 Short\n\n"
               "group Birch\nlogo oak\nrelease 04-11 20.0 Bark\n");
    // One character over the limit of 80, which puts the fault at column 81.
    file_write(dir / "src" / "page04.txt", blank_lines(3) + std::string(81, '-') + "\n" + blank_lines(2));
    file_write(dir / "src" / "ticker.txt", "only one message\n");
    const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
    EXPECT_EQ(run.status, 1);
    const std::string src = (dir / "src").string() + "/";
    // The expected places come from the reader of the data, the logo check, the page rules and the
    // ticker check, so a fault found by one of them must not keep the others from running.
    for (const std::string& where : {src + "charts.txt:5:15: error: points must read",
                                     src + "charts.txt:9:6: error: there is no logo \"oak\"",
                                     src + "page04.txt:4:81: error: line is 81 characters long",
                                     src + "ticker.txt:1:16: error: message 1 must end"})
        EXPECT_NE(run.errors.find(where), std::string::npos) << where << "\n" << run.errors;
    // The number also shows that the ticker, which has one message and not nine, adds one fault
    // and not two. The newline in front puts the count on a line of its own.
    EXPECT_NE(run.errors.find("\n4 faults in the issue; nothing was written"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
}

TEST(Issue, ASentenceThatStatesAFigureWithNothingBehindItIsAWarning) {
    struct Case {
        std::string prose;                // page 6, from line 4
        std::vector<std::string> warned;  // "line:column" of each warning
    };
    // A warning stands at the first character of its sentence. "Birch won by two points." fills
    // columns 3 to 26, so the next sentence starts at 28, although its figure is on the line
    // below. A placeholder or a {{?...}} claim in the sentence is enough to back its figure, and
    // so is {{?house}}.
    const Case cases[] = {
        {"  Birch won by two points. Alder were\n  third. Nothing else happened.\n", {"4:3", "4:28"}},
        {"  Birch won {{monthly.points:#1}} points. They were first.{{?monthly.rank:Birch=1}} Fine.\n", {}},
        {"  Each sheet names five releases.{{?house}} Each counts once.\n", {}},
        {"  Page 3 has the chart, and Birch's release Bark is on page 2.\n", {}},
        {"  In April 2026 they never stopped.\n", {"4:3"}},
        {"  The only group. The most points. Both of them. Their debut.\n", {"4:3", "4:19", "4:36", "4:50"}},
    };
    for (const Case& c : cases) {
        const fs::path dir = scratch_folder("claim_check");
        write_small_issue(dir / "src", c.prose);
        const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
        ASSERT_EQ(run.status, 0) << c.prose << run.errors;
        std::vector<std::string> warned;
        const std::string page = (dir / "src" / "page06.txt").string() + ":";
        for (const std::string& line : lines_of(run.errors)) {
            // Warnings may come from other files of the small issue as well; just those of
            // page06.txt are compared.
            if (line.rfind(page, 0) != 0 || line.find(": warning: ") == std::string::npos) continue;
            const std::string rest = line.substr(page.size());
            // After the path the rest reads like "4:3: warning: ...". The first colon followed by
            // a space ends the place, so "4:3" remains.
            warned.push_back(rest.substr(0, rest.find(": ")));
            EXPECT_NE(line.find("with nothing behind it"), std::string::npos) << line;
        }
        EXPECT_EQ(warned, c.warned) << c.prose << run.errors;
    }
}

// ---- the issue's own sources ----

int chart_rows(const std::string& page) {
    // Matches a whole chart row: rank, name filled up with dots, points with one decimal,
    // releases, and a movement. UP and DOWN need a number while SAME, BACK and NEW need a dash, so
    // headings and prose are not counted. Being static, the pattern is built once.
    static const std::regex row(R"(^ +\d+\.  \S.*\.{2,} +\d+\.\d +\d+ +(\d+ (UP|DOWN)|- (SAME|BACK|NEW))$)");
    int rows = 0;
    for (const std::string& line : lines_of(page)) rows += std::regex_match(line, row) ? 1 : 0;
    return rows;
}

// The issue's content folder copied into a scratch folder, for changing it.
fs::path copy_of_issue(const std::string& name) {
    // The content folder sits one level down in the scratch folder, so builds can be written
    // beside it through "..", outside the sources.
    const fs::path root = scratch_folder(name) / "content";
    fs::create_directories(root);
    fs::copy(ISSUE_PAGES_DIR, root / "pages", fs::copy_options::recursive);
    fs::copy_file(fs::path(ISSUE_PAGES_DIR) / ".." / "issue.txt", root / "issue.txt");
    fs::create_directories(root / "art");
    fs::copy_file(fs::path(ISSUE_PAGES_DIR) / ".." / "art" / "logo-designs.txt",
                  root / "art" / "logo-designs.txt");
    return root;
}

// The issue in the tree, whichever it is: its pages and ticker follow from
// its own data (issue.txt and charts.txt), so an editor's next issue passes.
TEST(IssueInTheTree, HasAChartRowAndASectionPerGroupAndItsIdentityInTheTicker) {
    const std::string dir = ISSUE_PAGES_DIR;
    // The identity is read first because the chart data has no issue number or month of its own
    // and is read against it.
    const IssueFile identity = issue_read_identity(source_read(dir + "/../issue.txt"));
    const IssueData issue = charts_read_issue(source_read(dir + "/charts.txt"), identity);
    const Almanac almanac = almanac_build(identity, issue, history_read(source_read(dir + "/history.txt")));
    // Calls the builder directly and gets the outputs by name in memory, so a test on the real
    // sources writes nothing into the tree.
    const auto outputs = pagebuild_issue(ISSUE_PAGES_DIR);
    const int groups = static_cast<int>(issue.groups.size());
    EXPECT_EQ(chart_rows(outputs.at("page03.txt")), groups);
    // The yearly page stops at the number of rows the data asks for, or earlier when fewer groups
    // have scored. The monthly and all-time pages have a row for each group.
    EXPECT_EQ(chart_rows(outputs.at("page05.txt")),
              std::min(issue.yearly_rows, static_cast<int>(almanac.current().yearly.size())));
    EXPECT_EQ(chart_rows(outputs.at("page07.txt")), static_cast<int>(almanac.current().alltime.size()));
    const std::string& stats = outputs.at("page02.txt");
    int sections = 0;
    for (std::size_t at = stats.find("THE WORD ON "); at != std::string::npos;
         at = stats.find("THE WORD ON ", at + 1))
        ++sections;
    EXPECT_EQ(sections, groups);
    // the reader finds the end marker last, after two to four blank lines
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d.cp437", n);
        const auto lines = lines_of(outputs.at(name));
        // Ends the test for a page that is too short, since the checks below index back from its
        // last line.
        ASSERT_GE(lines.size(), 6u) << name;
        // The 5000 lines a page may have, and the end marker that the build adds.
        EXPECT_LE(lines.size(), 5001u) << name;
        EXPECT_EQ(lines.back(), "<END>") << name;
        EXPECT_TRUE(lines[lines.size() - 2].empty() && lines[lines.size() - 3].empty()) << name;
    }
    const auto messages = lines_of(outputs.at("ticker.cp437"));
    ASSERT_EQ(messages.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(messages[i].back() == ' ' || messages[i].back() == '}')
            << "message " << i + 1 << " ends in a gap";
    const std::string date = std::to_string(issue.day) + " " + charts_month_name(identity.month) + " " +
                             std::to_string(identity.year);
    EXPECT_NE(messages[0].find(std::to_string(identity.number) + " "), std::string::npos)
        << "the welcome names the issue";
    // The day is cut off at the first space, so for "20 April 2026" the welcome must contain "
    // April 2026". The day itself may be written in another form, as in "22nd".
    EXPECT_NE(messages[0].find(date.substr(date.find(' '))), std::string::npos)
        << "and its release date: " << date;
}

TEST(IssueInTheTree, EveryChartIsTheSumOfTheReleases) {
    const std::string dir = ISSUE_PAGES_DIR;
    const IssueFile identity = issue_read_identity(source_read(dir + "/../issue.txt"));
    const IssueData issue = charts_read_issue(source_read(dir + "/charts.txt"), identity);
    const Almanac almanac = almanac_build(identity, issue, history_read(source_read(dir + "/history.txt")));
    // One month for each issue, the current one included, so the number of months equals the issue
    // number and issue n is at index n - 1.
    ASSERT_EQ(almanac.months.size(), static_cast<std::size_t>(identity.number));
    // Year times 100 plus month makes one number: 2025 * 100 + 8 is August 2025, the month of the
    // first issue.
    EXPECT_EQ(almanac.months.front().year * 100 + almanac.months.front().month, 202508);
    // every release counted once: the all-time chart adds up to every month
    long all_months = 0, all_time = 0, this_year = 0, yearly = 0;
    int releases = 0, alltime_releases = 0;
    for (const HistoryIssue& m : almanac.months)
        for (const HistoryRelease& r : m.releases) {
            // Points are summed as whole tenths, so the totals below can be compared for equality
            // without rounding.
            all_months += r.tenths, ++releases;
            if (m.year == identity.year) this_year += r.tenths;
        }
    for (const ChartRow& row : almanac.current().alltime)
        all_time += row.standing.tenths, alltime_releases += row.standing.releases;
    for (const ChartRow& row : almanac.current().yearly) yearly += row.standing.tenths;
    EXPECT_EQ(all_time, all_months);
    EXPECT_EQ(alltime_releases, releases);
    // The yearly standings are compared in full, before the page cuts them to its number of rows.
    EXPECT_EQ(yearly, this_year);
    // the months before 2026 hold no more than their share: no group scores there without releasing
    for (const ChartRow& row : almanac.current().alltime) {
        const GroupRecord record = almanac_group(almanac, row.standing.name);
        // A month counts for a group when it has a release in it, so there are at least as many
        // releases as months.
        EXPECT_GE(row.standing.releases, record.months) << row.standing.name;
        // No month can exceed the group's best, so the total is at most months times best. With
        // the small issue's Birch that would be 30.0 against 4 * 20.0.
        EXPECT_LE(row.standing.tenths, record.months * record.best_tenths) << row.standing.name;
    }
    // the group of the year 2025 is the leader of December 2025's yearly
    // chart (issue 5), whatever issue builds on that history
    EXPECT_EQ(almanac.charts[4].yearly.front().standing.name, "Vox Pelagia");
    // The leader of the current year can change from one issue to the next, so the name is checked
    // for this issue alone.
    if (identity.number == 17) {
        EXPECT_EQ(almanac.current().yearly.front().standing.name, "Ferrocene");
    }
}

TEST(IssueEighteen, AThrowawayNextIssueEitherBuildsOrNamesEveryLineToChange) {
    // the guide's mechanical steps: the history grows by issue 17, issue.txt
    // names issue 18, and the month's releases move a month on, into issue
    // 18's window
    const fs::path content = copy_of_issue("issue18");
    const fs::path pages = content / "pages";
    const fs::path out17 = content / ".." / "out17";
    fs::create_directories(out17);
    // This build has to come before the sources are changed: its next-history.txt becomes the
    // history that issue 18 starts from.
    for (auto& [name, bytes] : pagebuild_issue(pages.string())) file_write(out17 / name, bytes);
    // The copied pages already have a history, and without this option the copy would throw.
    fs::copy_file(out17 / "next-history.txt", pages / "history.txt", fs::copy_options::overwrite_existing);
    file_write(content / "issue.txt", "number: 18\nmonth: january\nyear: 2027\n");
    std::string data = file_read(pages / "charts.txt");
    // a month on: the days of December after issue 17 and January up to its day
    data = std::regex_replace(data, std::regex("\nrelease 12-"), "\nrelease 01-");
    // Must come after the step from December to January. The other way round, the November
    // releases would become December ones and then be moved again to January. The newline in the
    // pattern ties it to the start of a line.
    data = std::regex_replace(data, std::regex("\nrelease 11-"), "\nrelease 12-");
    file_write(pages / "charts.txt", data);

    // the first build names lines; each is rewritten, and the next build runs
    std::set<std::string> named;
    int rounds = 0;
    // At most three rounds of rewriting, so a line that cannot be put right does not keep the test
    // running.
    for (int round = 0; round < 3; ++round) {
        const ToolRun run = run_pagebuild("issue", pages, content / ".." / "out18");
        if (run.status == 0) break;
        ++rounds;
        const std::regex fault(R"(^(.*):(\d+):(\d+): error: )");
        // A set of line numbers for each file: a line with several faults is rewritten once.
        std::map<std::string, std::set<int>> lines_to_change;
        for (const std::string& error : lines_of(run.errors)) {
            std::smatch m;
            // Skips output without a line and a column, such as warnings and the closing count of
            // faults.
            if (!std::regex_search(error, m, fault)) continue;
            lines_to_change[m.str(1)].insert(std::stoi(m.str(2)));
            named.insert(fs::path(m.str(1)).filename().string() + ":" + m.str(2));
        }
        // Without a line to rewrite the next round would meet the same sources again, so the test
        // ends here and shows the output.
        ASSERT_FALSE(lines_to_change.empty()) << "a failed build names the lines to change:\n" << run.errors;
        for (const auto& [file, numbers] : lines_to_change) {
            auto lines = lines_of(file_read(file));
            for (int n : numbers) {
                // The replacement keeps the kind of line, so that it breaks no other rule: a
                // comment keeps its keyword, a ticker message ends in spaces to have its gap, and
                // the rest becomes indented prose. Error lines count from 1, the vector from 0.
                std::string& line = lines[static_cast<std::size_t>(n - 1)];
                // the editor rewrites the line: here with a neutral one of the same kind
                if (line.rfind("comment ", 0) == 0)
                    line = "comment Rewritten for the new issue.";
                else if (file.find("ticker.txt") != std::string::npos)
                    line = "Rewritten for the new issue.   ";
                else
                    line = "  Rewritten for the new issue.";
            }
            std::string text;
            for (const std::string& line : lines) text += line + "\n";
            file_write(file, text);
        }
    }
    // Runs once more after the loop, so the result is checked even when the third round ended with
    // a rewrite.
    const ToolRun final_run = run_pagebuild("issue", pages, content / ".." / "out18");
    ASSERT_EQ(final_run.status, 0) << final_run.errors;
    // A single failed build means that no fault stayed hidden until others had been put right.
    EXPECT_EQ(rounds, 1) << "the first run named every line to change";
    EXPECT_FALSE(named.empty()) << "issue 17's prose names December: some lines had to change";
    int news_line = 0;  // the ticker's news of the month names December
    // Read from the tree and not from the copy, whose line may have been rewritten by now. If no
    // line holds the placeholder, the number stays 0 and the check below fails.
    const auto ticker_lines = lines_of(file_read(fs::path(ISSUE_PAGES_DIR) / "ticker.txt"));
    for (std::size_t i = 0; i < ticker_lines.size() && news_line == 0; ++i)
        if (ticker_lines[i].find("{{monthly.name:#1") != std::string::npos)
            news_line = static_cast<int>(i) + 1;
    EXPECT_TRUE(named.count("ticker.txt:" + std::to_string(news_line)))
        << "the ticker's news of the month names December";

    // what remains names issue 18 and January 2027, and the charts carry on from issue 17
    const std::string page1 = file_read(content / ".." / "out18" / "page01.txt");
    EXPECT_NE(page1.find("JANUARY 2027"), std::string::npos);
    EXPECT_NE(page1.find("Welcome to issue 18 of QUORVANE"), std::string::npos);
    // Together with the line above this shows that the welcome follows issue.txt and keeps no
    // fixed number.
    EXPECT_EQ(page1.find("issue 17 "), std::string::npos);
    const std::string page9 = file_read(content / ".." / "out18" / "page09.txt");
    EXPECT_NE(page9.find("18.  JANUARY 2027"), std::string::npos) << "page 9 has a January line";
    // The page is wrapped, so the phrase may be split over two lines. Turning each line break and
    // its indent into one space lets the search find it wherever the break falls.
    const std::string page5 =
        std::regex_replace(file_read(content / ".." / "out18" / "page05.txt"), std::regex("\n  "), " ");
    EXPECT_NE(page5.find("against the final yearly chart of 2026"), std::string::npos) << page5;
    const std::string ticker = file_read(content / ".." / "out18" / "ticker.cp437");
    EXPECT_NE(ticker.find("issue 18 "), std::string::npos);
    // The day comes from the chart data, which was not changed for it, while the month and year
    // come from the new issue.txt.
    EXPECT_NE(ticker.find("22nd January 2027"), std::string::npos);
}

}  // namespace
