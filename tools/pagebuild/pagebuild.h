// pagebuild.h -- the content tool: checks the issue's text sources, generates
// the chart and statistics pages, and turns everything into resources
//
// Sources are UTF-8 text files whose characters all exist in code page 437.
// The tool reads them into code page 437 bytes at once, so every later step
// counts one byte per character, exactly as the viewer draws them.
//
// Every fault in a source is an error naming the file, the line and the
// column (both 1-based, columns count characters), in the form
//     path:line:column: error: what is wrong
// and nothing is written: the outputs of a build appear all together or not
// at all. A whole issue gathers the faults of every source (a bad release
// line, a missing logo, a long line, a placeholder, a release outside its
// voting window) and lists them together, one line each and a count last, so
// that a new issue's editor sees them all in one run.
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

#include "content/content.h"
#include "content/cp437.h"
#include "content/issue_shape.h"
#include "tools/common/issue_identity.h"

// ---- errors ----

// The one error a build stops at. A host tool may throw: the error travels
// from deep inside a parser straight to main(), which prints it.
struct BuildError : std::runtime_error {
    BuildError(std::string file, int line, int column, const std::string& message);
    std::string file;
    int line;
    int column;
    std::string message;  // without the "file:line:column: error: " in front
};

// A fault found while gathering: the checks of a whole issue collect every
// one of them so that the editor of a new issue sees the whole list at once.
struct TextFault {
    std::string file;
    int line;
    int column;
    std::string message;
};

// Adds the error to `faults`, or throws it when there is no list to gather
// into (the one-file commands stop at their first fault).
void fault_note(std::vector<TextFault>* faults, const BuildError& error);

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

// Decodes UTF-8 text into lines of code page 437. Stops at invalid UTF-8, a
// tab, a carriage return, another control code or a character outside the
// code page, naming `path`, line and column. A last line without "\n" counts.
SourceFile source_decode(const std::string& path, std::string_view utf8);

// The text with its ASCII letters in lower case (the code page's own letters
// stay as they are).
std::string lower_case(std::string text);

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
    std::string logo;                 // the name of its logo in the logo file
    std::vector<SourceLine> comment;  // as written; an empty line starts a paragraph
    std::vector<Release> releases;
    int line;       // its "group" line
    int logo_line;  // its "logo" line
};

// Which issue this is: content/issue.txt ("number: 17", "month: december",
// "year: 2026"), read as every content tool reads it, and the file's path for
// errors about it. Every page and the ticker take the issue's identity from it.
struct IssueFile : IssueIdentity {
    std::string path;
};
IssueFile issue_read_identity(const SourceFile& file);

// The issue's own data: this month's groups and their releases. The number
// and month come from the identity, the release day from the data file.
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

// ---- the release history ----

// One release of a past month, as the history file records it.
struct HistoryRelease {
    std::string date;  // "MM-DD"
    int tenths;
    std::string group;
    std::string title;
    int line;
};

// One issue's month: every release it counted.
struct HistoryIssue {
    int issue = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    std::vector<HistoryRelease> releases;
    int line = 0;  // its "issue" line
};

// Every issue before the current one, from issue 1 on, month after month.
struct History {
    std::string path;
    std::vector<HistoryIssue> issues;
};
// A release line that does not read is a fault in `faults` (and is left out),
// or thrown when `faults` is null.
History history_read(const SourceFile& file, std::vector<TextFault>* faults = nullptr);

// The days an issue counts: from the day after the issue before it came out
// up to its own release day (a release reaches us by the morning of that
// day). The first issue counted its own month up to its day. A release of 27
// December thus counts in the January issue.
struct VotingWindow {
    int first_year = 0, first_month = 0, first_day = 0;
    int year = 0, month = 0, day = 0;  // the issue's own release day
};
VotingWindow voting_window(const HistoryIssue* previous, int year, int month, int day);
// "25 November to 22 December 2026", "23 December 2026 to 22 January 2027"
std::string voting_window_text(const VotingWindow& window);
// -1 when the release date "MM-DD" lies before the window, 1 after it, 0 in it
int voting_window_place(const VotingWindow& window, const std::string& date);
// The order of a release date within an issue's window: the days of the month
// before come before those of the issue's own month, across a new year too.
int voting_date_order(int issue_month, const std::string& date);

// The current issue's month in the form of the history.
HistoryIssue history_of_issue(const IssueData& issue);

// The history file of the next issue: this one's plus the current month.
std::string history_write(const History& history, const HistoryIssue& current);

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

// Faults of single lines are gathered in `faults` when it is given.
IssueData charts_read_issue(const SourceFile& file, const IssueFile& identity,
                            std::vector<TextFault>* faults = nullptr);

// The three charts of month `k` of `months` (issue 1 first). Monthly points
// are that month's; yearly points add up the months of its calendar year;
// all-time points every month up to it. Each chart moves against the chart of
// the same kind one issue earlier: in January the yearly chart thus compares
// with the final chart of the year before. A group missing from that chart is
// BACK when it charted in any month before, and a new entry otherwise.
IssueCharts charts_compute(const std::vector<HistoryIssue>& months, std::size_t k);

// Ranks standings by points (ties share a rank, ordered by name) and works
// out each row's movement against the previous chart of the same kind.
std::vector<ChartRow> charts_rank(std::vector<Standing> standings,
                                  const std::vector<Standing>& previous_same_kind,
                                  const std::vector<Standing>& previous_alltime);

// The chart table: title line, rule, column header, then one row per entry
// (at most `rows` of them; 0 = all).
std::vector<std::string> charts_table(const std::string& title, const std::vector<ChartRow>& chart, int rows);
std::string charts_row(const ChartRow& row);

std::string charts_points(int tenths);            // "24.5"
extern const char* const charts_month_names[12];  // "JANUARY" ..
std::string charts_month_name(int month);         // "January"

// ---- the almanac: every issue's charts, for the pages to draw on ----

struct Almanac {
    IssueFile identity;
    const IssueData* issue = nullptr;
    std::vector<HistoryIssue> months;  // issue 1 .. the current issue
    std::vector<IssueCharts> charts;   // charts[k] are those of months[k]
    // every word of every group name and release title of the record, by its
    // lower-case form: "ferrocene" -> "Ferrocene, a group" (for the spelling check)
    std::map<std::string, std::string> name_words;
    const IssueCharts& current() const { return charts.back(); }
};
// Every release of the history and of the issue must lie in its issue's
// voting window; one outside is a fault naming the release, the window and
// its file:line, gathered in `faults` (thrown when it is null).
Almanac almanac_build(const IssueFile& identity, const IssueData& issue, const History& history,
                      std::vector<TextFault>* faults = nullptr);

// What a group did in the charts up to the current issue.
struct GroupRecord {
    int first_issue = 0;  // its first monthly chart
    int months = 0;       // monthly charts it stood in
    int wins = 0;         // monthly charts it topped
    int best_tenths = 0;  // its best monthly total
    int best_issue = 0;
    int last_before = 0;  // its last monthly chart before the current issue (0: none)
};
GroupRecord almanac_group(const Almanac& almanac, const std::string& name);

// "Month YYYY" of issue `number` (1-based) of the almanac.
std::string almanac_month_of(const Almanac& almanac, int number);

// ---- placeholders and the issue's identity in hand-written text ----

// Expands the placeholders of one line: "{{issue}}", "{{month}}",
// "{{monthly.name:#1}}", "{{alltime.rank:Fathom}}", "{{words:issue}}" and
// so on (content/README.md lists them). "{{EXPR=VALUE}}" prints EXPR and is a
// fault unless it equals VALUE (a literal, or another expression): a claim
// that the build checks against the data. Faults are added to `faults` and
// leave the placeholder's text in place.
std::string text_fill(const std::string& text, const std::string& file, int line, const Almanac& almanac,
                      std::vector<TextFault>& faults);

// The identity check of one hand-written line: it may name only the issue's
// own number and month. "issue N" with another N, a count of issues ("16
// issues", "sixteen issues") and another month without a year are faults;
// "Month YYYY" is a date and stays true; "issue N, Month YYYY" is checked
// against the history. Placeholders are skipped.
// `next_line` is the line after it, read as its continuation.
void text_check_identity(const std::string& text, const std::string& file, int line, const Almanac& almanac,
                         std::vector<TextFault>& faults, const std::string& next_line = "");

// The claim check of one paragraph of hand-written prose (its source lines
// in order, as written): a sentence that states a number, a rank, a date, a
// first, "only", "most", "both", "never", a record or a debut and holds no
// placeholder (a filled value, a checked claim, or {{?house@N}} for a sentence
// about the magazine itself) is a warning at the sentence's first word. A
// placeholder that follows a sentence's full stop directly belongs to it.
// It is a plain pattern check of words; see content/README.md for what it
// does not see.
// The names of the almanac's groups and of the month's releases, and
// references to pages ("page 2"), are no claims.
void text_warn_unbacked(const std::vector<SourceLine>& paragraph, const std::string& file,
                        std::vector<TextFault>& warnings, const Almanac* almanac = nullptr);

// The spelling check of one paragraph of hand-written prose: a capitalised
// word that no group name or release title of the record holds, but that is
// one or two letters away from a word one of them does ("Ferocene"), is a
// warning at that word naming the name it resembles.
void text_warn_misspelt(const std::vector<SourceLine>& paragraph, const std::string& file,
                        std::vector<TextFault>& warnings, const Almanac& almanac);

// Throws one BuildError whose text lists every fault, one line each, and
// the count last when there is more than one.
void text_throw(const std::vector<TextFault>& faults);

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
    bool lettered = true;  // false when the designs were at fault: no logo is then missing
};
LogoBook logos_read(const SourceFile& file);
// The logos lettered from their designs (content/art/logo-designs.txt, see
// tools/artgen/logo_art.h); a fault of a design names its line there, and
// every line of a logo's art points back to its "=== name" line.
LogoBook logos_letter(const std::string& designs_path);

// The statistics sections, one per group of the month, in name order. Logo
// lines point back into the logo file, the rest into the data file.
std::vector<PageLine> stats_sections(const Almanac& almanac, const LogoBook& logos,
                                     std::vector<TextFault>& faults,
                                     std::vector<TextFault>* warnings = nullptr);

// Every release of the month by date: date, group, title, points.
std::vector<PageLine> stats_calendar(const IssueData& issue);

// ---- pages ----

// What a page's "@@" lines and placeholders can draw on; without an almanac
// those are errors.
struct PageContext {
    const Almanac* almanac = nullptr;
    const LogoBook* logos = nullptr;
    std::vector<TextFault>* faults = nullptr;    // where placeholder faults go
    std::vector<TextFault>* warnings = nullptr;  // sentences whose claims nothing backs
};

// Replaces the directive lines "@@ monthly-chart", "@@ yearly-chart",
// "@@ alltime-chart", "@@ group-sections", "@@ release-calendar",
// "@@ group-of-the-month", "@@ group-of-the-year" and "@@ releases-by-month"
// by what they stand for, and fills the placeholders of every other line.
std::vector<PageLine> pages_expand(const SourceFile& source, const PageContext& context);

// The page rules: at most 80 characters a line, at most 5000 lines, three
// blank lines at the top, two to four blank lines at the end, and no line
// that is itself the end marker.
// Each broken rule is a fault in `faults`, or thrown when it is null.
void pages_check(const std::vector<PageLine>& page, const std::string& path,
                 std::vector<TextFault>* faults = nullptr);

// The line that ends every page in the store; the issue's shape carries it
// to the viewer.
inline const std::string pages_end_marker = "<END>";

// The resource bytes: every line and "\n", then the end marker and "\n".
std::string pages_encode(const std::vector<PageLine>& page);

// What each line of a finished page is, one UTF-8 line per page line, for
// the web edition's reading text (line_kinds.cpp):
//   -          a blank line
//   p          prose: consecutive p lines are one paragraph
//   l[\tTEXT]  a line of its own (TEXT: its words without a box's sides)
//   r          a rule; s: the frame of a heading, drawn only
//   hN\tTEXT   a heading of level N (2, 3)
//   aK\tNAME   a line of art block K: a logo (NAME: its group) or block letters
//   cK\tTEXT   the caption of table K; qK: a rule inside it
//   tK\tC,C..  the column header of table K, with the column each cell starts at
//   dK         a row of table K
// Block numbers K count art blocks and tables together, from 0.
std::string pages_describe(const std::vector<PageLine>& page, const LogoBook& logos, const IssueData& issue);

// ---- ticker ----

inline constexpr int ticker_message_count = content_ticker_message_count;  // the viewer reads as many

// The nine messages of a ticker source (lines starting with "#" are notes),
// checked for what the viewer needs: nine non-empty lines, no brace group
// that would hide a letter, and a gap at the end of each. Placeholders are
// filled when an almanac is given. A tag next to punctuation leaves a visible
// gap on screen: that is a warning, printed to stderr, not an error.
std::vector<std::string> ticker_check(const SourceFile& file, const Almanac* almanac = nullptr,
                                      std::vector<TextFault>* faults = nullptr,
                                      std::vector<TextFault>* warnings = nullptr);

// The resource bytes: each message and "\n".
std::string ticker_encode(const std::vector<std::string>& messages);

// ---- the menu, and with it the issue's shape ----

// The menu's source (content/pages/menu.txt): a "page" row for each page in
// order, then the "music" row, each with its key, digit, top and title.
// Each fault is gathered in `faults` (thrown when it is null); the shape
// holds the rows that read.
IssueShape menu_read(const SourceFile& file, std::vector<TextFault>* faults = nullptr);

// ---- the whole issue ----

// Builds every output of the issue from a folder of sources (menu.txt, a
// page01.txt .. for each page its menu names, ticker.txt, charts.txt,
// history.txt), the issue's identity in
// issue.txt one folder up and the logos' designs in art/logo-designs.txt
// beside it. The map goes from output file
// name to its bytes: page01.cp437 .., ticker.cp437 and issue.shape (the
// resources), pageNN.txt (UTF-8 previews of the finished pages) and
// next-history.txt (the history the next issue builds on).
std::map<std::string, std::string> pagebuild_issue(const std::string& source_dir);
// The warnings of the last pagebuild_issue(), whole lines: the tool prints
// them after its faults (or after success).
extern std::vector<std::string> pagebuild_warnings;
