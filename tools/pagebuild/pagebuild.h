// pagebuild.h -- the content tool: checks the issue's text sources, generates
// the chart and statistics pages, and turns everything into resources
//
// Sources are UTF-8 text files whose characters all exist in code page 437.
// The tool reads them into code page 437 bytes at once, so every later step
// counts one byte per character, exactly as the viewer draws them.
//
// Every fault in a source stops the tool with one error naming the file, the
// line and the column (both 1-based, columns count characters), in the form
//     path:line:column: error: what is wrong
// and nothing is written: the outputs of a build appear all together or not
// at all.
//
// Words used below:
//   tenths   points are kept as whole tenths (24.5 points = 245) so that sums
//            and ties are exact; they are printed with one decimal
//   chart    groups ranked by points; groups with equal points share a rank
//            and are listed by name
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ---- errors ----

// The one error a build stops at. A host tool may throw: the error travels
// from deep inside a parser straight to main(), which prints it.
struct BuildError : std::runtime_error {
    BuildError(std::string file, int line, int column, const std::string& message);
    std::string file;
    int line;
    int column;
};

// ---- sources and code page 437 ----

// One line of a source, already in code page 437; `number` is 1-based.
struct SourceLine {
    std::string text;
    int number;
};

struct SourceFile {
    std::string path;
    std::vector<SourceLine> lines;
};

// The code page 437 byte for a Unicode code point, or -1 when the code page
// has no such character. Only the printable codes 32..126 and 128..255 are
// accepted: control codes would draw blank in the viewer.
int cp437_from_unicode(char32_t code_point);

// The UTF-8 text of code page 437 bytes (for previews and for tests).
std::string cp437_to_utf8(std::string_view cp437);

// Decodes UTF-8 text into lines of code page 437. Stops at invalid UTF-8, a
// tab, a carriage return, another control code or a character outside the
// code page, naming `path`, line and column. A last line without "\n" counts.
SourceFile source_decode(const std::string& path, std::string_view utf8);

// Reads and decodes a file; an unreadable file or a folder is an error at
// line 0 that gives the system's reason.
SourceFile source_read(const std::string& path);

// Every path source_read() was given since the last reset, in order. The
// issue build checks its folder against it, so that a source it does not
// read (an added or misnamed page) is an error, not a file nobody sees.
extern std::vector<std::string> source_paths_read;
void source_reset();

// ---- chart data ----

struct Release {
    std::string date;   // "MM-DD"
    std::string title;  // code page 437
    int tenths;
    int line;  // where it stands in the data file
};

struct Group {
    std::string name;
    std::string logo;     // the name of its logo in the logo file
    std::string comment;  // one paragraph, wrapped when it is placed
    std::vector<Release> releases;
    int line;       // its "group" line
    int logo_line;  // its "logo" line
};

// The issue's own data: this month's groups and their releases.
struct IssueData {
    std::string path;
    int issue = 0;
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // the release day of the issue
    int yearly_rows = 28;
    std::vector<Group> groups;
};

// One group's standing in a chart before ranking.
struct Standing {
    std::string name;
    int tenths = 0;
    int releases = 0;
};

// The charts of the previous issue, as the previous build wrote them.
struct PreviousCharts {
    int issue = 0;
    int year = 0;
    std::vector<Standing> monthly, yearly, alltime;
};

enum class Movement { up, down, same, back, new_entry };

struct ChartRow {
    int rank;
    Standing standing;
    Movement movement;
    int places;  // for up and down
};

struct IssueCharts {
    std::vector<ChartRow> monthly, yearly, alltime;  // every ranked group
};

IssueData charts_read_issue(const SourceFile& file);
PreviousCharts charts_read_previous(const SourceFile& file);

// Ranks the three charts of this issue. Monthly points are this month's;
// yearly and all-time points add this month's to the previous chart's (the
// yearly chart starts afresh when the year changed). A group missing from
// the previous chart of its kind is BACK when it is in the previous all-time
// chart (it has charted before) and a new entry otherwise.
IssueCharts charts_compute(const IssueData& issue, const PreviousCharts& previous);

// Ranks standings by points (ties share a rank, ordered by name) and works
// out each row's movement against the previous chart of the same kind.
std::vector<ChartRow> charts_rank(std::vector<Standing> standings,
                                  const std::vector<Standing>& previous_same_kind,
                                  const std::vector<Standing>& previous_alltime);

// The chart table: title line, rule, column header, then one row per entry
// (at most `rows` of them; 0 = all).
std::vector<std::string> charts_table(const std::string& title, const std::vector<ChartRow>& chart,
                                      int rows);
std::string charts_row(const ChartRow& row);

// The previous-charts file that the next issue builds on.
std::string charts_write_previous(const IssueData& issue, const IssueCharts& charts);

std::string charts_points(int tenths);  // "24.5"
extern const char* const charts_month_names[12];  // "JANUARY" ..

// ---- logos and the statistics page ----

// A line of a finished page and the source line it came from.
struct PageLine {
    std::string text;
    std::string file;
    int line;
};

// Logo art by name, read from a file of "=== name" headed blocks.
struct LogoBook {
    std::string path;
    std::map<std::string, std::vector<SourceLine>> art;
};
LogoBook logos_read(const SourceFile& file);

// The statistics sections, one per group of the month, in name order. Logo
// lines point back into the logo file, the rest into the data file.
std::vector<PageLine> stats_sections(const IssueData& issue, const IssueCharts& charts,
                                     const LogoBook& logos);

// Every release of the month by date: date, group, title, points.
std::vector<PageLine> stats_calendar(const IssueData& issue);

// ---- pages ----

// What a page's "@@" lines can draw on; null members make those lines errors.
struct PageContext {
    const IssueData* issue = nullptr;
    const IssueCharts* charts = nullptr;
    const LogoBook* logos = nullptr;
};

// Replaces the directive lines "@@ monthly-chart", "@@ yearly-chart",
// "@@ alltime-chart", "@@ group-sections" and "@@ release-calendar" by what
// they stand for.
std::vector<PageLine> pages_expand(const SourceFile& source, const PageContext& context);

// The page rules: at most 80 characters a line, at most 5000 lines, three
// blank lines at the top, two to four blank lines at the end, and no line
// that is itself the end marker.
void pages_check(const std::vector<PageLine>& page, const std::string& path);

// The resource bytes: every line and "\n", then "<END>\n".
std::string pages_encode(const std::vector<PageLine>& page);

// ---- ticker ----

inline constexpr int ticker_message_count = 9;
inline constexpr int ticker_lengths[ticker_message_count] = {114, 227, 90, 79, 79, 85, 79, 111, 310};
inline constexpr int ticker_tags[ticker_message_count] = {9, 6, 0, 0, 0, 0, 0, 0, 8};
inline constexpr int ticker_lead_spaces = 101;  // the viewer puts them in front

// The nine messages of a ticker source (lines starting with "#" are notes),
// checked for their lengths, their tag counts and hidden brace groups.
std::vector<std::string> ticker_check(const SourceFile& file);

// The resource bytes: each message and "\n".
std::string ticker_encode(const std::vector<std::string>& messages);

// ---- the whole issue ----

// Builds every output of the issue from a folder of sources (page01.txt ..
// page10.txt, ticker.txt, charts.txt, previous-charts.txt, logos.txt).
// The map goes from output file name to its bytes: page01.cp437 ..
// page10.cp437 and ticker.cp437 (the resources), pageNN.txt (UTF-8 previews
// of the finished pages) and next-previous-charts.txt.
std::map<std::string, std::string> pagebuild_issue(const std::string& source_dir);
