// content_pages_test.cpp -- the content tool: its checks, the ticker's
// numbers, the charts it works out, and the issue's own sources
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pagebuild.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers ----

// Every folder the tests make lives under one root that goes at the end.
const fs::path& scratch_root() {
    static const fs::path root = fs::temp_directory_path() / ("content_pages_" + std::to_string(::getpid()));
    return root;
}

struct ScratchCleanup : ::testing::Environment {
    void TearDown() override { fs::remove_all(scratch_root()); }
};
const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// A fresh, empty folder for one case.
fs::path scratch(const std::string& name) {
    static int count = 0;
    const fs::path dir = scratch_root() / (name + "_" + std::to_string(++count));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct ToolRun {
    int status;
    std::string errors;  // what the tool printed on stderr
};

ToolRun run_pagebuild(const std::string& command, const fs::path& input, const fs::path& output) {
    const fs::path errors = output.parent_path() / "stderr.txt";
    const std::string line = std::string(PAGEBUILD_EXE) + " " + command + " '" + input.string() + "' '" +
                             output.string() + "' 2> '" + errors.string() + "'";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(errors)};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string blank_lines(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

// ---- reading sources into code page 437 ----

TEST(SourceDecode, ConvertsToCodePage437) {
    const SourceFile file = source_decode("a.txt", "\xE2\x96\x88\xE2\x96\x91 \xC2\xB7 \xE2\x95\x90x\nok\n");
    ASSERT_EQ(file.lines.size(), 2u);
    EXPECT_EQ(file.lines[0].text, "\xDB\xB0 \xFA \xCDx");  // █░ · ═x
    EXPECT_EQ(file.lines[1].text, "ok");
    EXPECT_EQ(cp437_to_utf8(file.lines[0].text), "\xE2\x96\x88\xE2\x96\x91 \xC2\xB7 \xE2\x95\x90x");
}

TEST(SourceDecode, NamesLineAndColumnOfABadCharacter) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        const char* says;
    };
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
            ADD_FAILURE() << c.name << ": no error";
        } catch (const BuildError& e) {
            EXPECT_EQ(e.file, "src.txt") << c.name;
            EXPECT_EQ(e.line, c.line) << c.name;
            EXPECT_EQ(e.column, c.column) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// ---- the page rules, through the tool itself ----

TEST(PageRules, AGoodPageBecomesCodePage437WithItsMarker) {
    const fs::path dir = scratch("good_page");
    const std::string longest(80, 'x');
    write_file(dir / "page.txt", blank_lines(3) + "\xE2\x96\x88 block\n" + longest + "\n" + blank_lines(2));
    const ToolRun run = run_pagebuild("page", dir / "page.txt", dir / "page.cp437");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(read_file(dir / "page.cp437"), "\n\n\n\xDB block\n" + longest + "\n\n\n<END>\n");
}

TEST(PageRules, EachBrokenRuleGivesOneErrorAndBuildsNothing) {
    std::string too_many = blank_lines(3);
    for (int i = 0; i < 4996; ++i) too_many += "line\n";
    too_many += blank_lines(2);  // 5001 lines
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        const char* says;
    };
    const Case cases[] = {
        {"line of 81 characters", blank_lines(3) + std::string(81, 'x') + "\n" + blank_lines(2), 4, 81,
         "81 characters long"},
        {"a character outside the code page", blank_lines(3) + "caf\xC3\xA9 \xE2\x82\xAC\n" + blank_lines(2), 4, 6,
         "not in code page 437"},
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
        const fs::path dir = scratch("rule");
        write_file(dir / "page.txt", c.text);
        const ToolRun run = run_pagebuild("page", dir / "page.txt", dir / "page.cp437");
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string where = (dir / "page.txt").string() + ":" + std::to_string(c.line) + ":" +
                                  std::to_string(c.column) + ": error: ";
        const auto errors = lines_of(run.errors);
        ASSERT_EQ(errors.size(), 1u) << c.name << ":\n" << run.errors;
        EXPECT_EQ(errors[0].rfind(where, 0), 0u) << c.name << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << c.name << ": " << errors[0];
        EXPECT_FALSE(fs::exists(dir / "page.cp437")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "page.cp437.part")) << c.name;
    }
}

// ---- the ticker ----

// Nine messages of the right lengths and tag counts, each ending in a gap.
std::vector<std::string> good_messages() {
    std::vector<std::string> messages;
    const int lengths[] = {114, 227, 90, 79, 79, 85, 79, 111, 310};
    const int tags[] = {9, 6, 0, 0, 0, 0, 0, 0, 8};
    for (int i = 0; i < 9; ++i) {
        std::string m;
        for (int t = 0; t < tags[i]; ++t) m += "{G}x";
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
    const std::string hidden = "{x}" + good[3].substr(3);
    std::string retagged = good[2];
    retagged.replace(0, 3, "{R}");
    const std::string no_gap = good[4].substr(0, 78) + "y";
    const Case cases[] = {
        {"one character too many", 2, good[2] + "z", 4, 91, "has 91 characters; it must have 90"},
        {"one character short", 0, good[0].substr(1), 2, 114, "has 113 characters"},
        {"a tag too many", 2, retagged, 4, 1, "has 1 colour tags; it must have 0"},
        {"a brace group that is no tag", 3, hidden, 5, 1, "\"{x}\" is no colour tag"},
        {"lower-case tag", 3, "{g}" + good[3].substr(3), 5, 1, "is no colour tag"},
        {"no gap before the next message", 4, no_gap, 6, 79, "must end with a space or a tag"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages = good;
        messages[static_cast<std::size_t>(c.message)] = c.text;
        const fs::path dir = scratch("ticker");
        write_file(dir / "ticker.txt", ticker_source(messages));
        const ToolRun run = run_pagebuild("ticker", dir / "ticker.txt", dir / "ticker.cp437");
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string where = (dir / "ticker.txt").string() + ":" + std::to_string(c.line) + ":" +
                                  std::to_string(c.column) + ": error: ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_EQ(lines_of(run.errors).size(), 1u) << c.name;
        EXPECT_FALSE(fs::exists(dir / "ticker.cp437")) << c.name;
    }
}

TEST(Ticker, NeedsExactlyNineMessages) {
    auto messages = good_messages();
    messages.pop_back();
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
    messages = good_messages();
    messages.push_back(messages.back());
    EXPECT_THROW(ticker_check(source_decode("t.txt", ticker_source(messages))), BuildError);
    EXPECT_EQ(ticker_encode(ticker_check(source_decode("t.txt", ticker_source(good_messages())))).size(),
              1174u + 9u);
}

TEST(Ticker, TheIssuesMessagesHaveTheirNumbers) {
    const auto messages = ticker_check(source_read(std::string(ISSUE_PAGES_DIR) + "/ticker.txt"));
    const std::vector<int> lengths = {114, 227, 90, 79, 79, 85, 79, 111, 310};
    const std::vector<int> tags = {9, 6, 0, 0, 0, 0, 0, 0, 8};
    ASSERT_EQ(messages.size(), 9u);
    const std::regex tag(R"(\{[RGBWD]\})");
    std::size_t total = 101;  // the spaces the viewer puts in front
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(static_cast<int>(messages[i].size()), lengths[i]) << "message " << i + 1;
        const auto count = std::distance(std::sregex_iterator(messages[i].begin(), messages[i].end(), tag),
                                         std::sregex_iterator());
        EXPECT_EQ(count, tags[i]) << "message " << i + 1;
        EXPECT_EQ(messages[i].find('\n'), std::string::npos);
        total += messages[i].size();
    }
    EXPECT_EQ(total, 1275u);
    EXPECT_NE(messages[0].find("17"), std::string::npos) << "the welcome names the issue";
    EXPECT_NE(messages[0].find("2026"), std::string::npos) << "the welcome names the release date";
}

// ---- the charts ----

TEST(Charts, RanksTiesAndEveryMovement) {
    // November: Alder first, Birch and Cedar tied second, Dogwood fourth.
    // Elm has charted before (it is in the all-time chart), Fir never has.
    const std::vector<Standing> before = {{"Alder", 300, 2}, {"Birch", 200, 1}, {"Cedar", 200, 1}, {"Dogwood", 100, 1}};
    const std::vector<Standing> alltime = {{"Alder", 900, 9}, {"Birch", 800, 8}, {"Cedar", 700, 7},
                                           {"Dogwood", 600, 6}, {"Elm", 500, 5}};
    const std::vector<Standing> now = {{"Fir", 50, 1}, {"Elm", 250, 2}, {"Dogwood", 100, 1}, {"Alder", 250, 1},
                                       {"Birch", 400, 3}, {"Cedar", 5, 1}};
    const auto rows = charts_rank(now, before, alltime);
    std::vector<std::string> printed;
    for (const ChartRow& row : rows) printed.push_back(charts_row(row));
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

TEST(Charts, RunningChartsAddTheMonthAndTheYearStartsAfresh) {
    IssueData issue;
    issue.issue = 6, issue.year = 2027, issue.month = 1;
    issue.groups = {Group{"Alder", "a", "", {Release{"01-02", "One", 100, 1}, Release{"01-09", "Two", 25, 2}}, 1, 1},
                    Group{"Fir", "f", "", {Release{"01-03", "Three", 50, 3}}, 3, 3}};
    PreviousCharts previous;
    previous.issue = 5, previous.year = 2026;
    previous.monthly = {{"Alder", 10, 1}};
    previous.yearly = {{"Alder", 900, 9}, {"Birch", 800, 8}};
    previous.alltime = {{"Birch", 1000, 10}, {"Alder", 900, 9}};
    const IssueCharts charts = charts_compute(issue, previous);

    ASSERT_EQ(charts.yearly.size(), 2u) << "a new year holds only this month";
    EXPECT_EQ(charts.yearly[0].standing.name, "Alder");
    EXPECT_EQ(charts.yearly[0].standing.tenths, 125);
    EXPECT_EQ(charts.yearly[0].movement, Movement::back);
    EXPECT_EQ(charts.yearly[1].movement, Movement::new_entry);

    ASSERT_EQ(charts.alltime.size(), 3u);
    EXPECT_EQ(charts.alltime[0].standing.name, "Alder");  // 900 + 125 passes Birch's 1000
    EXPECT_EQ(charts.alltime[0].standing.tenths, 1025);
    EXPECT_EQ(charts.alltime[0].standing.releases, 11);
    EXPECT_EQ(charts.alltime[0].movement, Movement::up);
    EXPECT_EQ(charts.alltime[1].movement, Movement::down);
    EXPECT_EQ(charts.alltime[2].movement, Movement::new_entry);

    previous.year = 2027;  // the same year: the months add up
    const IssueCharts same_year = charts_compute(issue, previous);
    EXPECT_EQ(same_year.yearly[0].standing.tenths, 1025);
    EXPECT_EQ(same_year.yearly[0].movement, Movement::same);
}

// A small issue on disk: two groups, their logos, ten pages and a ticker.
void write_small_issue(const fs::path& dir) {
    fs::create_directories(dir);
    write_file(dir / "charts.txt",
               "issue 5\ndate 2026-04-20\nyearly-rows 2\n\n"
               "group Alder\nlogo alder\nrelease 04-02 12.5 A Title Long Enough To Wrap Onto A Second Line Of The "
               "Table Without Trouble\nrelease 04-09 3 Short\ncomment Fine work.\ncomment\ncomment Second part.\n\n"
               "group Birch\nlogo birch\nrelease 04-11 20.0 Bark\ncomment Strong.\n");
    write_file(dir / "previous-charts.txt",
               "issue 4\nyear 2026\nmonthly\n10.0 1 Birch\nyearly\n10.0 1 Birch\nalltime\n10.0 1 Birch\n");
    write_file(dir / "logos.txt", "=== alder\n\xE2\x96\x88 ALDER\n\n=== birch\n\xE2\x95\x90 BIRCH\n");
    write_file(dir / "page01.txt", blank_lines(3) + "Welcome.\n" + blank_lines(2));
    write_file(dir / "page02.txt", blank_lines(4) + "@@ group-sections\n@@ release-calendar\n" + blank_lines(2));
    write_file(dir / "page03.txt", blank_lines(3) + "@@ monthly-chart\n" + blank_lines(2));
    write_file(dir / "page05.txt", blank_lines(3) + "@@ yearly-chart\n" + blank_lines(2));
    write_file(dir / "page07.txt", blank_lines(3) + "@@ alltime-chart\n" + blank_lines(2));
    for (const char* n : {"04", "06", "08", "09", "10"})
        write_file(dir / ("page" + std::string(n) + ".txt"), blank_lines(3) + "Prose.\n" + blank_lines(3));
    write_file(dir / "ticker.txt", ticker_source(good_messages()));
}

TEST(Issue, BuildsEveryPageFromTheData) {
    const fs::path dir = scratch("issue");
    write_small_issue(dir / "src");
    const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
    ASSERT_EQ(run.status, 0) << run.errors;

    const auto monthly = lines_of(read_file(dir / "out" / "page03.txt"));
    ASSERT_EQ(monthly.size(), 3u + 5u + 2u + 1u);
    EXPECT_EQ(monthly[5], "  RANK  GROUP                           POINTS RELEASES   MOVEMENT");
    EXPECT_EQ(monthly[6], "    1.  Birch.........................    20.0        1     - SAME");
    EXPECT_EQ(monthly[7], "    2.  Alder.........................    15.5        2     - NEW");
    EXPECT_EQ(monthly.back(), "<END>");

    // the statistics agree with the chart: totals, ranks, wrapped titles
    const std::string stats = read_file(dir / "out" / "page02.txt");
    EXPECT_LT(stats.find("ALDER"), stats.find("BIRCH")) << "sections in name order";
    EXPECT_NE(stats.find("  04-02  A Title Long Enough To Wrap Onto A Second Line Of The Table      12.5\n"
                         "         Without Trouble\n"),
              std::string::npos)
        << stats;
    EXPECT_NE(stats.find("TOTAL  2 RELEASES                                                15.5\n"
                         "         STANDING  THIS MONTH 2.  \xC2\xB7  THIS YEAR 2.  \xC2\xB7  ALL TIME 2.\n"),
              std::string::npos)
        << stats;
    EXPECT_NE(stats.find("  Fine work.\n\n  Second part.\n"), std::string::npos) << "paragraphs stay apart";
    // the calendar: by date, the date printed once a day
    EXPECT_NE(stats.find("  04-02  Alder                         A Title Long Enough To Wrap"), std::string::npos);
    EXPECT_LT(stats.find("  04-09  Alder                         Short"), stats.find("  04-11  Birch"));

    // the next issue builds on this one's charts
    const PreviousCharts next =
        charts_read_previous(source_read((dir / "out" / "next-previous-charts.txt").string()));
    EXPECT_EQ(next.issue, 5);
    ASSERT_EQ(next.alltime.size(), 2u);
    EXPECT_EQ(next.alltime[0].name, "Birch");
    EXPECT_EQ(next.alltime[0].tenths, 300);
    EXPECT_EQ(next.alltime[0].releases, 2);
}

TEST(Issue, AFaultAnywhereWritesNoOutputAtAll) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* where;  // file:line:column
        const char* says;
    };
    const Case cases[] = {
        {"a long line on the last page", "page10.txt", blank_lines(3) + std::string(85, '-') + "\n" + blank_lines(2),
         "page10.txt:4:81", "85 characters long"},
        {"stale previous charts", "previous-charts.txt", "issue 3\nyear 2026\nmonthly\n", "previous-charts.txt:1:1",
         "builds on those of issue 4"},
        {"a release outside the month", "charts.txt",
         "issue 5\ndate 2026-04-20\ngroup Alder\nlogo alder\nrelease 03-30 1 Late\n", "charts.txt:5:9",
         "not in the month"},
        {"a name too long for its column", "charts.txt",
         "issue 5\ndate 2026-04-20\ngroup " + std::string(29, 'N') + "\n", "charts.txt:3:35", "longer than 28"},
        {"points with two decimals", "charts.txt",
         "issue 5\ndate 2026-04-20\ngroup Alder\nlogo alder\nrelease 04-01 1.25 Fine\n", "charts.txt:5:15",
         "points must read"},
        {"a logo that was never drawn", "charts.txt",
         "issue 5\ndate 2026-04-20\ngroup Alder\nlogo oak\nrelease 04-01 1 Fine\n", "charts.txt:4:6",
         "no logo \"oak\""},
        {"a wide logo", "logos.txt", "=== alder\n" + std::string(81, '#') + "\n=== birch\nB\n", "logos.txt:2:81",
         "81 characters long"},
        {"a broken ticker", "ticker.txt", "only one message\n", "ticker.txt:1:17", "has 16 characters"},
    };
    for (const Case& c : cases) {
        const fs::path dir = scratch("broken_issue");
        write_small_issue(dir / "src");
        write_file(dir / "src" / c.file, c.text);
        const ToolRun run = run_pagebuild("issue", dir / "src", dir / "out");
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string where = (dir / "src").string() + "/" + c.where + ": error: ";
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out")) << c.name << ": something was written";
    }
}

// ---- the issue's own sources ----

int chart_rows(const std::string& page) {
    static const std::regex row(R"(^ +\d+\.  \S.*\.{2,} +\d+\.\d +\d+ +(\d+ (UP|DOWN)|- (SAME|BACK|NEW))$)");
    int rows = 0;
    for (const std::string& line : lines_of(page)) rows += std::regex_match(line, row) ? 1 : 0;
    return rows;
}

TEST(IssueSeventeen, HasItsPagesOfTheRightSize) {
    const auto outputs = pagebuild_issue(ISSUE_PAGES_DIR);
    EXPECT_EQ(chart_rows(outputs.at("page03.txt")), 28);
    EXPECT_EQ(chart_rows(outputs.at("page05.txt")), 28);
    EXPECT_GE(chart_rows(outputs.at("page07.txt")), 140);
    const std::string& stats = outputs.at("page02.txt");
    int sections = 0;
    for (std::size_t at = stats.find("THE WORD ON "); at != std::string::npos; at = stats.find("THE WORD ON ", at + 1))
        ++sections;
    EXPECT_EQ(sections, 28);
    EXPECT_GE(lines_of(stats).size(), 800u);
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d.cp437", n);
        const auto lines = lines_of(outputs.at(name));
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_EQ(lines.back(), "<END>") << name;
    }
}

}  // namespace
