// charts.cpp -- the chart data, the ranking and the chart tables
#include "pagebuild.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

// Reads an issue's group and release lines and the history of earlier issues, sums points per
// group, ranks the sums and lays the result out as text tables. charts_read_issue and history_read
// turn source lines into structures; history_of_issue reshapes an issue into the history's form,
// so that charts_compute can sum it together with the months before it. charts_compute ranks
// month, year and all time through charts_rank, and charts_table prints the rows. Points are
// integers in tenths throughout, and names are matched in lower case. Apart from constant tables
// nothing is kept between calls.
const char* const charts_month_names[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                            "MAY",       "JUNE",     "JULY",     "AUGUST",
                                            "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

namespace {

// atoi stops at the dash, so "03-14" gives 3. Text that is not five characters long gives 0, which
// equals no month.
int month_of(const std::string& date) { return date.size() == 5 ? std::atoi(date.c_str()) : 0; }

// A group name fills the name column with at least two dots behind it.
constexpr int name_column = 30;
constexpr int longest_name = name_column - 2;

struct Words {
    std::string keyword;
    std::string rest;  // everything after the keyword and one space
    int rest_column;   // 1-based column where `rest` starts
};

// Only one space is taken off, so a second one stays at the front of the rest, where the later
// checks can report it. For "day 14" the space is at index 3, the rest is "14" and its column is
// 5. Without a space the column points just past the text.
Words split_keyword(const std::string& text) {
    const auto space = text.find(' ');
    if (space == std::string::npos) return {text, "", static_cast<int>(text.size()) + 1};
    return {text.substr(0, space), text.substr(space + 1), static_cast<int>(space) + 2};
}

// A '#' counts as a note even when spaces stand before it.
bool is_note_or_blank(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos || text[first] == '#';
}

// "24.5" or "24" as tenths; -1 when it is not a number of points.
int parse_tenths(const std::string& text) {
    int whole = 0;
    std::size_t i = 0;
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return -1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Tested after each digit, so the next step works on at most 1000000 and neither it nor
        // the final times ten can overflow an int.
        if (whole > 1000000) return -1;
    }
    if (i == text.size()) return whole * 10;
    // Exactly one digit must follow the dot. In "24.5" the dot is at index 2 and 2 + 2 is the
    // length; "24." and "24.55" fail that test, and for "24." this happens before the character
    // after the dot would be read.
    if (text[i] != '.' || i + 2 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1])))
        return -1;
    // "24.5" becomes 24 * 10 + 5 = 245.
    return whole * 10 + (text[i + 1] - '0');
}

// Whole numbers of one to six digits, so the value stays at or below 999999. Anything else gives
// -1, which callers can tell from a written 0.
int parse_count(const std::string& text) {
    if (text.empty() || text.size() > 6) return -1;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Compares without regard to case first. The raw spelling settles names that differ only in case,
// so that sorting gives them a fixed order.
bool by_name(const std::string& a, const std::string& b) {
    const std::string la = lower_case(a), lb = lower_case(b);
    return la != lb ? la < lb : a < b;
}

void check_name(const std::string& path, int line, int column, const std::string& name) {
    // The empty name has to be refused first, because front() and back() below need at least one
    // character.
    if (name.empty()) throw BuildError(path, line, column, "a group needs a name");
    if (name.front() == ' ' || name.back() == ' ')
        throw BuildError(path, line, column, "a group name must not begin or end with a space");
    // The reported column is that of the first character too many: with 28 allowed, the 29th
    // character stands at column + 28.
    if (static_cast<int>(name.size()) > longest_name)
        throw BuildError(path, line, column + longest_name,
                         "group name is longer than " + std::to_string(longest_name) + " characters");
}

// The next space-separated field of `rest` starting at `pos`.
std::string take_field(const std::string& rest, std::size_t& pos) {
    // Two spaces in a row yield an empty field, and so does a position at the very end. The
    // callers' number and date checks then refuse it.
    const auto end = rest.find(' ', pos);
    std::string field = rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Never moves past the end, so the next substr stays valid. In "03-14 24.5 Title" the position
    // goes from 0 to 6 and then to 11.
    pos = end == std::string::npos ? rest.size() : end + 1;
    return field;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; read_date and voting_window see to that
// or rely on it.
int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// Days since a fixed day, so that two dates compare and subtract.
long day_number(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    const int y = month <= 2 ? year - 1 : year;
    // Integer division rounds toward zero; taking 399 off a negative year first makes it round
    // down, so the year within the 400-year block stays 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day within the March-based year, from 0. The fraction reproduces the month lengths: 1 April
    // gives (153 * 1 + 2) / 5 = 31, the days of March, and 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The calendar repeats after 400 years, which are 146097 days.
    return era * 146097L + doe;
}

// "MM-DD" as numbers; false when it does not read so or names no day of a month
bool read_date(const std::string& date, int year, int& month, int& day) {
    // Catches a character left over after the day. sscanf returns 3 when there is one, so
    // requiring 2 refuses "3-14x" although it is five characters long.
    char tail = 0;
    if (date.size() != 5 || std::sscanf(date.c_str(), "%2d-%2d%c", &month, &day, &tail) != 2) return false;
    // The month is tested before days_in_month uses it as an index. The year matters for 29
    // February alone.
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// The first line a release was written on, to name it when it comes again.
struct ReleaseSeen {
    int line;
    std::string date;
    int tenths;
};

// A copy that agrees with the first is left out and the sums stand as meant;
// one with another date or other points leaves the editor to choose.
std::string written_twice(const std::string& title, const std::string& group, const ReleaseSeen& first,
                          const std::string& date, int tenths) {
    const std::string both = "release \"" + title + "\" by " + group + " is written twice, on line " +
                             std::to_string(first.line) + " and here";
    // Points are compared as tenths, so "12" and "12.0" agree.
    if (first.date == date && first.tenths == tenths)
        return both + ": a release counts once (this copy is left out)";
    // When both date and points differ, the message names the date.
    return both + ", with " + (first.date != date ? "another date" : "other points") +
           ": a release counts once; keep the line that is right";
}

}  // namespace

// The window opens the day after the previous issue, or on the first of the issue's own month when
// there is no previous one, and closes on the issue's day.
VotingWindow voting_window(const HistoryIssue* previous, int year, int month, int day) {
    VotingWindow window;
    window.year = year, window.month = month, window.day = day;
    if (previous == nullptr) {
        window.first_year = year, window.first_month = month, window.first_day = 1;
        return window;
    }
    window.first_year = previous->year, window.first_month = previous->month,
    window.first_day = previous->day + 1;
    // Rolls over into the next month. After an issue on 31 December 2024 the first day would be
    // 32, so it becomes 1, the month 12 % 12 + 1 = 1 and the year 2025. Testing for greater, not
    // equal, also covers a day such as 30 February, which the history reader lets through.
    if (window.first_day > days_in_month(previous->year, previous->month)) {
        window.first_day = 1;
        window.first_month = previous->month % 12 + 1;
        window.first_year = previous->year + (previous->month == 12);
    }
    return window;
}

// The first year is written only when it differs from the last, as in "15 December 2024 to 12
// January 2025".
std::string voting_window_text(const VotingWindow& w) {
    std::string first = std::to_string(w.first_day) + " " + charts_month_name(w.first_month);
    if (w.first_year != w.year) first += " " + std::to_string(w.first_year);
    return first + " to " + std::to_string(w.day) + " " + charts_month_name(w.month) + " " +
           std::to_string(w.year);
}

// Gives -1 for a date before the window, 0 inside it with both ends included, and 1 after it. A
// date that cannot be read counts as after.
int voting_window_place(const VotingWindow& w, const std::string& date) {
    int month = 0, day = 0;
    // a date of the month before the issue's is of the window's first year
    const int year = month_of(date) == w.month ? w.year : w.first_year;
    if (!read_date(date, year, month, day)) return 1;
    if (month != w.month && month != w.first_month) {
        // another month altogether: before or after, whichever is nearer
        const int after = (month - w.month + 12) % 12, before = (w.first_month - month + 12) % 12;
        // Distances run round the year. For a window from February to March, May is 2 months after
        // and 9 before, giving 1; December is 9 after and 2 before, giving -1. Equal distances
        // count as after.
        return after <= before ? 1 : -1;
    }
    const long at = day_number(year, month, day);
    if (at < day_number(w.first_year, w.first_month, w.first_day)) return -1;
    if (at > day_number(w.year, w.month, w.day)) return 1;
    return 0;
}

// A sort key, not a day count. Adding 100 puts the issue's month behind the month before it,
// whatever their numbers: in a January issue "12-28" gives 28 and "01-05" gives 105.
int voting_date_order(int issue_month, const std::string& date) {
    const int month = month_of(date);
    const int day = date.size() == 5 ? std::atoi(date.c_str() + 3) : 0;
    return (month == issue_month ? 100 : 0) + day;
}

// The month must be 1 to 12. The loop starts at index 1 to leave the first letter a capital.
std::string charts_month_name(int month) {
    std::string name = charts_month_names[month - 1];
    for (std::size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

// Expects tenths that are not negative: 245 reads "24.5" and 240 reads "24.0", a form parse_tenths
// takes back.
std::string charts_points(int tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Goes through the lines once, keeping the current group as state. A fault in a line is thrown,
// caught inside the loop and passed to fault_note, so one bad line need not hide the faults after
// it. A missing release day or an empty group list is thrown to the caller instead.
IssueData charts_read_issue(const SourceFile& file, const IssueFile& identity,
                            std::vector<TextFault>* faults) {
    IssueData data;
    data.path = file.path;
    data.issue = identity.number, data.year = identity.year, data.month = identity.month;
    std::set<std::string> names;
    // where a line that may stand once was first given, so that a second one
    // names both lines instead of replacing the first
    int day_line = 0, rows_line = 0;
    std::map<std::string, ReleaseSeen> release_lines;  // by "group|title", lower case
    // Points into data.groups. push_back may move the elements, so the pointer is cleared at each
    // "group" line and taken afresh after the push.
    Group* group = nullptr;
    // Builds the error without throwing it, so the throw stays visible at the place of the fault.
    auto fail = [&](const SourceLine& line, int column, const std::string& message) {
        return BuildError(file.path, line.number, column, message);
    };
    // a group whose "group" line is at fault is skipped to the next group,
    // so that its lines are not charged to the group before
    bool skipping = false;
    bool release_at_fault = false;  // the group's release lines were no release
    auto finish_group = [&]() {
        // There is nothing to finish at the first "group" line, nor after a group whose own line
        // was at fault.
        if (group == nullptr) return;
        // When release lines were given but refused, their own faults are already noted, and "no
        // release" on top would mislead.
        if (group->releases.empty() && !release_at_fault)
            fault_note(faults,
                       BuildError(file.path, group->line, 1, "group \"" + group->name + "\" has no release"));
        if (group->logo.empty())
            fault_note(faults,
                       BuildError(file.path, group->line, 1, "group \"" + group->name + "\" has no logo"));
    };
    for (const SourceLine& line : file.lines) {
        if (is_note_or_blank(line.text)) continue;
        const Words words = split_keyword(line.text);
        if (skipping && words.keyword != "group") continue;
        try {
            if (words.keyword == "issue" || words.keyword == "date") {
                // one place for the issue's identity: the number and month are in issue.txt
                throw fail(
                    line, 1,
                    "\"" + words.keyword +
                        "\" is no longer given here: the issue's number, month and year are read from " +
                        identity.path + ", the release day from a \"day\" line");
            } else if (words.keyword == "day") {
                if (day_line != 0)
                    throw fail(line, 1,
                               "a second \"day\" line: line " + std::to_string(day_line) +
                                   " gives the release day already; keep one of them");
                // Noted before the value is checked, so a faulty "day" line still counts as the
                // first one and a second line is reported against it.
                day_line = line.number;
                // Text that is no number leaves -1 here, so the test for 0 at the end does not
                // report the day as missing too.
                data.day = parse_count(words.rest);
                if (data.day < 1 || data.day > 31)
                    throw fail(line, words.rest_column,
                               "the release day must be a day of the month, 1 to 31");
            } else if (words.keyword == "yearly-rows") {
                if (rows_line != 0)
                    throw fail(line, 1,
                               "a second \"yearly-rows\" line: line " + std::to_string(rows_line) +
                                   " gives it already; keep one of them");
                rows_line = line.number;
                data.yearly_rows = parse_count(words.rest);
                if (data.yearly_rows <= 0)
                    throw fail(line, words.rest_column, "yearly-rows must be a whole number");
            } else if (words.keyword == "group") {
                // The order matters here: the old group is checked while the pointer still leads
                // to it, and skipping is set before the checks that may throw. It is cleared only
                // once the new group is in place.
                finish_group();
                group = nullptr;
                skipping = true;
                check_name(file.path, line.number, words.rest_column, words.rest);
                // Names that differ only in case are the same group. A repeated group is skipped
                // along with its lines, not merged into the first.
                if (!names.insert(lower_case(words.rest)).second)
                    throw fail(line, words.rest_column, "group \"" + words.rest + "\" is listed twice");
                data.groups.push_back(Group{words.rest, "", {}, {}, line.number, 0});
                group = &data.groups.back();
                skipping = false;
                release_at_fault = false;
            } else if (group == nullptr && (words.keyword == "logo" || words.keyword == "release" ||
                                            words.keyword == "comment")) {
                throw fail(line, 1, "\"" + words.keyword + "\" before the first \"group\" line");
            } else if (words.keyword == "logo") {
                if (words.rest.empty()) throw fail(line, words.rest_column, "the logo needs a name");
                // 0 means that no logo has been given yet; line numbers of real lines take its
                // place below.
                if (group->logo_line != 0)
                    throw fail(line, 1,
                               "a second \"logo\" line for group \"" + group->name + "\": line " +
                                   std::to_string(group->logo_line) + " names its logo already; keep one");
                group->logo = words.rest;
                group->logo_line = line.number;
            } else if (words.keyword == "comment") {
                // an empty comment line starts a new paragraph; placeholders are filled later
                group->comment.push_back(SourceLine{words.rest, line.number});
            } else if (words.keyword == "release") {
                // release MM-DD POINTS TITLE
                std::size_t pos = 0;
                const int date_column = words.rest_column;
                const std::string date = take_field(words.rest, pos);
                // Has to be worked out before take_field moves the position on. In "release 03-14
                // 24.5 Title" the rest starts at column 9, the points at 9 + 6 = 15 and the title
                // at 9 + 11 = 20.
                const int points_column = words.rest_column + static_cast<int>(pos);
                const std::string points = take_field(words.rest, pos);
                const int title_column = words.rest_column + static_cast<int>(pos);
                // The title is all that remains, inner spaces included.
                const std::string title = pos < words.rest.size() ? words.rest.substr(pos) : "";
                int m = 0, d = 0;
                // the month before the issue's belongs to the year before in January
                const int year = data.month == 1 && date.rfind("12-", 0) == 0 ? data.year - 1 : data.year;
                if (!read_date(date, year, m, d))
                    throw fail(line, date_column,
                               "a release date must read MM-DD and name a day of the month");
                // whether it lies in the issue's voting window is checked with the history
                const int tenths = parse_tenths(points);
                if (tenths < 0) throw fail(line, points_column, "points must read like 12 or 12.5");
                // A leading space means that more than one space stood between points and title.
                if (title.empty() || title.front() == ' ')
                    throw fail(line, title_column, "the release needs a title");
                // the same release twice would count its points twice
                const auto [first, fresh] =
                    release_lines.emplace(lower_case(group->name) + "|" + lower_case(title),
                                          ReleaseSeen{line.number, date, tenths});
                // emplace leaves an existing entry alone, so a third copy is also compared with
                // the first line and not with the second.
                if (!fresh)
                    throw fail(line, title_column,
                               written_twice(title, group->name, first->second, date, tenths));
                group->releases.push_back(Release{date, title, tenths, line.number});
            } else {
                throw fail(line, 1, "unknown keyword \"" + words.keyword + "\"");
            }
        } catch (const BuildError& error) {
            // Set for a repeated release as well as for one that does not read right.
            if (words.keyword == "release") release_at_fault = true;
            fault_note(faults, error);
        }
    }
    // No "group" line follows the last group, so it is finished here.
    finish_group();
    if (data.day == 0) throw BuildError(file.path, 1, 1, "the data gives no release day (a \"day\" line)");
    if (data.groups.empty()) throw BuildError(file.path, 1, 1, "the data lists no group");
    return data;
}

// Ranks by points, highest first, and names only order the rows within a tie. Equal points share a
// rank and the next rank skips: 300, 245, 245 and 200 give 1, 2, 2 and 4. Movement compares these
// ranks with those worked out the same way from the previous sums.
std::vector<ChartRow> charts_rank(std::vector<Standing> standings,
                                  const std::vector<Standing>& previous_same_kind,
                                  const std::vector<Standing>& previous_alltime) {
    auto order = [](const Standing& a, const Standing& b) {
        return a.tenths != b.tenths ? a.tenths > b.tenths : by_name(a.name, b.name);
    };
    auto ranks_of = [&](std::vector<Standing> list) {
        std::sort(list.begin(), list.end(), order);
        std::map<std::string, int> ranks;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const bool tied = i > 0 && list[i].tenths == list[i - 1].tenths;
            // The list is sorted, so the entry before this one already has its rank in the map,
            // and a run of equal points takes over the rank of its first entry.
            ranks[lower_case(list[i].name)] =
                tied ? ranks[lower_case(list[i - 1].name)] : static_cast<int>(i) + 1;
        }
        return ranks;
    };
    const auto before = ranks_of(previous_same_kind);
    // Names with any earlier points. They separate a group returning to this chart from one that
    // was never listed before.
    std::set<std::string> charted;
    for (const Standing& s : previous_alltime) charted.insert(lower_case(s.name));

    std::sort(standings.begin(), standings.end(), order);
    std::vector<ChartRow> rows;
    for (std::size_t i = 0; i < standings.size(); ++i) {
        const bool tied = i > 0 && standings[i].tenths == standings[i - 1].tenths;
        // A tie needs a row before it, so rows.back() exists whenever it is used. The movement
        // stays "same" unless a branch below changes it.
        ChartRow row{tied ? rows.back().rank : static_cast<int>(i) + 1, standings[i], Movement::same, 0};
        const auto was = before.find(lower_case(row.standing.name));
        if (was == before.end()) {
            row.movement =
                charted.count(lower_case(row.standing.name)) ? Movement::back : Movement::new_entry;
        } else if (was->second > row.rank) {
            // Rank 5 before and 2 now is up by 3; places stays positive in both directions.
            row.movement = Movement::up, row.places = was->second - row.rank;
        } else if (was->second < row.rank) {
            row.movement = Movement::down, row.places = row.rank - was->second;
        }
        rows.push_back(row);
    }
    return rows;
}

// Computes the charts as they stand after months[k], so k must be a valid index; months after it
// are ignored. The previous charts are not stored anywhere but summed again up to k - 1.
IssueCharts charts_compute(const std::vector<HistoryIssue>& months, std::size_t k) {
    // running sums up to month `upto`, matching names as the ranking does
    auto sums = [&](std::size_t from, std::size_t upto) {
        std::vector<Standing> list;
        // Holds positions in the list rather than pointers, because the list may move its elements
        // as it grows.
        std::map<std::string, std::size_t> at;
        for (std::size_t m = from; m <= upto; ++m)
            for (const HistoryRelease& r : months[m].releases) {
                const std::string key = lower_case(r.group);
                auto it = at.find(key);
                if (it == at.end()) {
                    // The size is taken before the push, which makes it the index of the new
                    // element.
                    at[key] = list.size();
                    list.push_back(Standing{r.group, 0, 0});
                    it = at.find(key);
                }
                Standing& s = list[it->second];
                if (m == upto) s.name = r.group;  // the latest spelling wins
                s.tenths += r.tenths;
                s.releases += 1;
            }
        return list;
    };
    // Walks back to the first month of the same year, which may be later than January when the
    // history starts within that year.
    auto year_start = [&](std::size_t m) {
        std::size_t first = m;
        while (first > 0 && months[first - 1].year == months[m].year) --first;
        return first;
    };
    const std::vector<Standing> none;
    // The first issue has nothing before it: the three previous lists are empty and every row
    // comes out as a new entry.
    const bool first = k == 0;
    const std::vector<Standing> before_monthly = first ? none : sums(k - 1, k - 1);
    // Uses the year of the previous month. In January the new yearly chart is therefore compared
    // with the full chart of the old year as it stood in December.
    const std::vector<Standing> before_yearly = first ? none : sums(year_start(k - 1), k - 1);
    const std::vector<Standing> before_alltime = first ? none : sums(0, k - 1);
    IssueCharts charts;
    charts.monthly = charts_rank(sums(k, k), before_monthly, before_alltime);
    charts.yearly = charts_rank(sums(year_start(k), k), before_yearly, before_alltime);
    // The same list serves as previous chart and as the record of known names, so a group missing
    // from one is missing from both and "back" cannot occur here.
    charts.alltime = charts_rank(sums(0, k), before_alltime, before_alltime);
    return charts;
}

// ---- the release history ----

History history_read(const SourceFile& file, std::vector<TextFault>* faults) {
    History history{file.path, {}};
    // every release of an issue once: a copied line would count twice
    std::map<std::string, ReleaseSeen> release_lines;  // by "group|title", lower case
    for (const SourceLine& line : file.lines) {
        if (is_note_or_blank(line.text)) continue;
        // The try block covers a single line, so a faulty release is noted and the reading goes on
        // with the next line.
        try {
            auto fail = [&](int column, const std::string& message) {
                return BuildError(file.path, line.number, column, message);
            };
            const Words words = split_keyword(line.text);
            if (words.keyword == "issue") {
                // issue N YYYY-MM-DD
                std::size_t pos = 0;
                const int number = parse_count(take_field(words.rest, pos));
                const int date_column = words.rest_column + static_cast<int>(pos);
                const std::string date = pos < words.rest.size() ? words.rest.substr(pos) : "";
                int y = 0, m = 0, d = 0;
                char tail = 0;
                if (number <= 0)
                    throw fail(words.rest_column, "an issue needs its number: issue N YYYY-MM-DD");
                // The extra character works as in read_date: 3 means nothing follows the day. The
                // day is held to 1 to 31 without regard to the month's length.
                if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
                    m < 1 || m > 12 || d < 1 || d > 31)
                    throw fail(date_column, "the release date must read YYYY-MM-DD");
                // Numbers start at 1 and rise by one, so after issue 7 only issue 8 is taken.
                const int expected = history.issues.empty() ? 1 : history.issues.back().issue + 1;
                if (number != expected)
                    throw fail(words.rest_column, "issue " + std::to_string(number) + " follows issue " +
                                                      std::to_string(expected - 1) +
                                                      ": the history has no gaps");
                if (!history.issues.empty()) {
                    const HistoryIssue& last = history.issues.back();
                    // After December 2024 this asks for month 12 % 12 + 1 = 1 of 2025.
                    // charts_compute relies on this order, as it takes the entry before k for the
                    // previous month.
                    const int next_month = last.month % 12 + 1, next_year = last.year + (last.month == 12);
                    if (m != next_month || y != next_year)
                        throw fail(date_column, "issue " + std::to_string(number) +
                                                    " must be the month after issue " +
                                                    std::to_string(last.issue));
                }
                // Added only after every check has passed; the release lines that follow belong to
                // this last entry.
                history.issues.push_back(HistoryIssue{number, y, m, d, {}, line.number});
                // a title may come again in a later month (a group's yearly intro); a line
                // copied into another issue is outside that issue's window and named there
                release_lines.clear();
                continue;
            }
            if (history.issues.empty()) throw fail(1, "a release before the first \"issue\" line");
            // MM-DD POINTS GROUP | TITLE
            HistoryIssue& issue = history.issues.back();
            std::size_t pos = 0;
            // A release line has no keyword here, so fields are taken from the whole line and
            // columns count from 1.
            const std::string date = take_field(line.text, pos);
            const int points_column = 1 + static_cast<int>(pos);
            const std::string points = take_field(line.text, pos);
            const int name_column_at = 1 + static_cast<int>(pos);
            const std::string rest = pos < line.text.size() ? line.text.substr(pos) : "";
            int m = 0, d = 0;
            const int year = issue.month == 1 && date.rfind("12-", 0) == 0 ? issue.year - 1 : issue.year;
            if (!read_date(date, year, m, d)) throw fail(1, "a release must read MM-DD POINTS GROUP | TITLE");
            const int tenths = parse_tenths(points);
            if (tenths < 0) throw fail(points_column, "points must read like 12 or 12.5");
            const auto bar = rest.find(" | ");
            // The first " | " divides the line, so a title may contain another but a group name
            // may not. The second test refuses an empty title.
            if (bar == std::string::npos || bar + 3 >= rest.size())
                throw fail(name_column_at, "a release must read MM-DD POINTS GROUP | TITLE");
            const std::string group = rest.substr(0, bar);
            check_name(file.path, line.number, name_column_at, group);
            const std::string title = rest.substr(bar + 3);
            const auto [first, fresh] = release_lines.emplace(lower_case(group) + "|" + lower_case(title),
                                                              ReleaseSeen{line.number, date, tenths});
            if (!fresh) throw fail(name_column_at, written_twice(title, group, first->second, date, tenths));
            issue.releases.push_back(HistoryRelease{date, tenths, group, title, line.number});
        } catch (const BuildError& error) {
            // an "issue" line at fault leaves the history without its frame: that stops here
            if (split_keyword(line.text).keyword == "issue") throw;
            // The faulty release is left out of the issue, and its points with it.
            fault_note(faults, error);
        }
    }
    return history;
}

// Flattens the groups into one list of releases, each carrying its group's name. Comments and
// logos are dropped, as the history has no place for them.
HistoryIssue history_of_issue(const IssueData& issue) {
    HistoryIssue month{issue.issue, issue.year, issue.month, issue.day, {}, 0};
    for (const Group& g : issue.groups)
        for (const Release& r : g.releases)
            month.releases.push_back(HistoryRelease{r.date, r.tenths, g.name, r.title, r.line});
    // Sorted by date, then by group. The stable sort keeps releases of one group on one day in the
    // order the issue lists them.
    std::stable_sort(month.releases.begin(), month.releases.end(),
                     [&](const HistoryRelease& a, const HistoryRelease& b) {
                         const int da = voting_date_order(issue.month, a.date),
                                   db = voting_date_order(issue.month, b.date);
                         return da != db ? da < db : by_name(a.group, b.group);
                     });
    return month;
}

// Returns the complete new text and leaves writing it to the caller. The current issue goes last,
// so it must not already be in the history: it would appear twice, and history_read would refuse
// the repeated number.
std::string history_write(const History& history, const HistoryIssue& current) {
    std::string text;
    // the notes at the top of the file stay as the editor wrote them
    const SourceFile source = source_read(history.path);
    for (const SourceLine& line : source.lines) {
        if (!line.text.empty() && line.text[0] != '#') break;
        text += cp437_to_utf8(line.text) + "\n";
    }
    auto issue_block = [&](const HistoryIssue& issue) {
        char head[64];
        // Starts with a line break, so that an empty line separates the issues.
        std::snprintf(head, sizeof head, "\nissue %d %04d-%02d-%02d\n", issue.issue, issue.year, issue.month,
                      issue.day);
        text += head;
        // Writes the same "MM-DD POINTS GROUP | TITLE" form that history_read takes apart.
        for (const HistoryRelease& r : issue.releases)
            text += r.date + " " + charts_points(r.tenths) + " " + cp437_to_utf8(r.group) + " | " +
                    cp437_to_utf8(r.title) + "\n";
    };
    for (const HistoryIssue& issue : history.issues) issue_block(issue);
    issue_block(current);
    return text;
}

// Builds fixed columns: 8 characters for the rank, 30 for the name, 8 for the points, 9 for the
// release count and 3 spaces before the movement. charts_table lines its header up with these
// widths, so both must change together.
std::string charts_row(const ChartRow& row) {
    char rank[16];
    std::snprintf(rank, sizeof rank, "%5d.  ", row.rank);
    std::string name = row.standing.name;
    // The test keeps the unsigned subtraction from wrapping round for a name longer than the
    // column; such a name is left uncut.
    if (name.size() < static_cast<std::size_t>(name_column)) name.append(name_column - name.size(), '.');
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%8s%9d   ", charts_points(row.standing.tenths).c_str(),
                  row.standing.releases);
    std::string movement;
    switch (row.movement) {
    case Movement::up: movement = std::to_string(row.places) + " UP"; break;
    case Movement::down: movement = std::to_string(row.places) + " DOWN"; break;
    case Movement::same: movement = "- SAME"; break;
    case Movement::back: movement = "- BACK"; break;
    case Movement::new_entry: movement = "- NEW"; break;
    }
    // the places line up under each other, the words after them
    const auto space = movement.find(' ');
    // The position of the space is the width of the number, which is filled up to 3: "3 UP" gets
    // two spaces and "12 DOWN" one. At three digits or more nothing is added, which also avoids a
    // negative difference.
    movement.insert(0, space < 3 ? 3 - space : 0, ' ');
    return rank + name + numbers + movement;
}

// A row count of 0 means the whole chart; a larger count than the chart has is cut down to its
// size. The limit counts rows and not ranks, so it may fall within a tie.
std::vector<std::string> charts_table(const std::string& title, const std::vector<ChartRow>& chart,
                                      int rows) {
    std::vector<std::string> lines;
    const int width = 76;
    // Centres the title over the rule behind a margin of two: a title of 20 characters gets (76 -
    // 20) / 2 = 28 more spaces. One of 76 or more starts at the margin.
    const int pad =
        title.size() < static_cast<std::size_t>(width) ? (width - static_cast<int>(title.size())) / 2 : 0;
    lines.push_back(std::string(2 + pad, ' ') + title);
    lines.push_back("  " + std::string(width, '-'));
    std::string header = "  RANK  GROUP";
    header.resize(40, ' ');  // POINTS ends where the points end
    lines.push_back(header + "POINTS RELEASES   MOVEMENT");
    const int count =
        rows == 0 ? static_cast<int>(chart.size()) : std::min<int>(rows, static_cast<int>(chart.size()));
    for (int i = 0; i < count; ++i) lines.push_back(charts_row(chart[i]));
    return lines;
}
