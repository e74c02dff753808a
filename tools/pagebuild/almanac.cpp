// almanac.cpp -- the issue's identity, every issue's charts, the placeholders
// that fill prose from them and the check that prose names no other issue
#include "pagebuild.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>

#include "content/number_words.h"

namespace {

// The letters of names: ASCII and the code page's accented letters.
bool name_letter(char c) {
    // The byte goes through unsigned char first because isalpha is undefined for negative values,
    // and an accented letter in a signed char would be negative. Whatever the function accepts
    // decides where words begin and end in the name list and in the spelling check, so both split
    // text alike.
    const auto byte = static_cast<unsigned char>(c);
    return std::isalpha(byte) || (byte >= 128 && byte <= 165);
}

// Strips spaces but leaves tabs and other blanks alone. Text made of nothing but spaces comes back
// empty, and that case returns early because substr would throw if it were given npos as its
// start.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int month_index(const std::string& name) {  // 1..12, 0 when it is no month
    // Both sides are lowered, so "August" and "AUGUST" give the same index although the table
    // holds a single spelling of each month.
    for (int m = 0; m < 12; ++m)
        if (lower_case(name) == lower_case(charts_month_names[m])) return m + 1;
    return 0;
}

std::string ordinal(int n) {
    // The last two digits are tested before the last one because the teens break the pattern: 112
    // has last_two 12 and becomes "112th", while 22 has last_two 22 and last 2 and becomes "22nd".
    const int last_two = n % 100, last = n % 10;
    const char* suffix = (last_two >= 11 && last_two <= 13) ? "th"
                         : last == 1                        ? "st"
                         : last == 2                        ? "nd"
                         : last == 3                        ? "rd"
                                                            : "th";
    return std::to_string(n) + suffix;
}

// ---- values of expressions ----

struct Value {
    // The printed form, which is also what a claim in the prose is compared with. Two values agree
    // when their texts are equal, whatever their tenths say.
    std::string text;
    int tenths = -1;  // for numbers: the value in tenths, so words can spell it
};

// Scales the number to tenths so that whole numbers and points share one unit: 7 is stored as 70,
// and the "words:" form divides by ten again to spell it.
Value whole(int n) { return Value{std::to_string(n), n * 10}; }
Value points(int tenths) { return Value{charts_points(tenths), tenths}; }
// The -1 marks a text that cannot be spelt, so "words:" refuses names, months, ordinals and the
// output of another "words:".
Value words(const std::string& text) { return Value{text, -1}; }

// Thrown by the evaluator without a file or position, which it does not know. text_fill catches it
// and adds the file, line and column of the placeholder.
struct EvalError {
    std::string message;
};

// Any kind other than the first two means the all-time chart, so the caller has to check the name
// beforehand. eval does this before it enters eval_chart.
const std::vector<ChartRow>& chart_of(const IssueCharts& charts, const std::string& kind) {
    if (kind == "monthly") return charts.monthly;
    if (kind == "yearly") return charts.yearly;
    return charts.alltime;
}

int total_releases(const HistoryIssue& month) { return static_cast<int>(month.releases.size()); }
int total_tenths(const HistoryIssue& month) {
    // Points are summed as whole tenths, so no rounding creeps in and totals can be compared
    // exactly.
    int sum = 0;
    for (const HistoryRelease& r : month.releases) sum += r.tenths;
    return sum;
}

// "@16", "@prev" or nothing: the index of the month in the almanac
std::size_t month_ref(const Almanac& almanac, const std::string& ref) {
    // The current issue is the last entry, because almanac_build appends it after the history.
    // There is thus at least one month, and the subtraction cannot wrap round below zero.
    const std::size_t current = almanac.months.size() - 1;
    if (ref.empty()) return current;
    if (ref == "prev") {
        if (current == 0) throw EvalError{"there is no issue before issue 1"};
        return current - 1;
    }
    if (ref == "next") throw EvalError{"the next issue has no charts yet"};
    // "@-12": twelve issues before this one, which stays true in every issue
    if (ref.size() > 1 && ref[0] == '-' && ref.find_first_not_of("0123456789", 1) == std::string::npos) {
        const std::size_t back = ref.size() > 7 ? current + 1 : std::stoul(ref.substr(1));
        if (back > current)
            throw EvalError{"there is no issue " + ref.substr(1) +
                            " before this one in the history (issues 1 to " +
                            std::to_string(almanac.months.size()) + ")"};
        // With 17 issues, current is 16, so "@-12" gives index 4, which is issue 5. "@-16" reaches
        // issue 1 and "@-17" is refused.
        return current - back;
    }
    int number = 0;
    for (char c : ref) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            throw EvalError{"\"@" + ref + "\" is no issue: write @N, @-N (N issues back) or @prev"};
        number = number * 10 + (c - '0');
        // Stops before a long row of digits can overflow the int. The loop leaves with a number
        // above 100000, which the range check then rejects for a history shorter than that.
        if (number > 100000) break;
    }
    if (number < 1 || number > static_cast<int>(almanac.months.size()))
        throw EvalError{"there is no issue " + ref + " in the history (issues 1 to " +
                        std::to_string(almanac.months.size()) + ")"};
    // Issue numbers count from 1 and the vector from 0, so "@16" reads months[15] and charts[15].
    return static_cast<std::size_t>(number - 1);
}

// Finds a row by place ("#3") or by name, ignoring case. The result refers into the chart that was
// passed in, not to a copy; the "lead" field depends on this when it works out the row's index
// from its address.
const ChartRow& chart_subject(const std::vector<ChartRow>& chart, const std::string& subject,
                              const std::string& what) {
    if (subject.empty())
        throw EvalError{"\"" + what + "\" needs a group or a place: " + what + ":#1 or " + what + ":NAME"};
    // A leading # means a place, so a group whose name starts with # cannot be asked for by name.
    if (subject[0] == '#') {
        // A place counts rows from the top, starting at 1, and is not the rank printed in the row.
        // A bare "#" leaves place at 0 and fails the range check.
        int place = 0;
        for (std::size_t i = 1; i < subject.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(subject[i])))
                throw EvalError{"\"" + subject + "\" is no place"};
            place = place * 10 + (subject[i] - '0');
            if (place > 100000) break;
        }
        if (place < 1 || place > static_cast<int>(chart.size()))
            throw EvalError{"the chart has no place " + subject + " (it has " + std::to_string(chart.size()) +
                            " rows)"};
        return chart[static_cast<std::size_t>(place - 1)];
    }
    for (const ChartRow& row : chart)
        if (lower_case(row.standing.name) == lower_case(subject)) return row;
    throw EvalError{"\"" + subject + "\" is not in that chart"};
}

// Declared ahead of its definition because the helpers for charts and groups come first and eval
// calls both of them.
Value eval(const Almanac& almanac, const std::string& expression);

// Answers one field of one chart of one issue. Fields about the whole chart are handled first and
// need no subject; those after the chart_subject call speak of a single row. A new field has to go
// on the right side of that call, or it will demand a subject it has no use for.
Value eval_chart(const Almanac& almanac, const std::string& kind, const std::string& ref,
                 const std::string& field, const std::string& subject) {
    const std::size_t k = month_ref(almanac, ref);
    const std::vector<ChartRow>& chart = chart_of(almanac.charts[k], kind);
    // Counts the rows the chart really has, which may be more than the page prints.
    if (field == "count") return whole(static_cast<int>(chart.size()));
    if (field == "count-back" || field == "count-new" || field == "count-kept") {
        int n = 0;
        for (const ChartRow& row : chart) {
            const bool back = row.movement == Movement::back, fresh = row.movement == Movement::new_entry;
            // Each comparison adds 0 or 1. Kept means neither back nor new, so up, down and same
            // all count, and the three counts add up to the number of rows.
            n += field == "count-back" ? back : field == "count-new" ? fresh : !back && !fresh;
        }
        return whole(n);
    }
    if (field == "most-releases") {
        // the group with the most releases in the chart (the higher placed of equals)
        const ChartRow* most = nullptr;
        // The strict comparison keeps the row met first, so of two groups with equal releases the
        // one higher in the chart wins.
        for (const ChartRow& row : chart)
            if (most == nullptr || row.standing.releases > most->standing.releases) most = &row;
        if (most == nullptr) throw EvalError{"the chart is empty"};
        return words(most->standing.name);
    }
    if (field == "release-total" || field == "points-total") {
        int releases = 0, tenths = 0;
        for (const ChartRow& row : chart) releases += row.standing.releases, tenths += row.standing.tenths;
        return field == "release-total" ? whole(releases) : points(tenths);
    }
    // Must come before chart_subject, which throws for a group that is not in the chart; here
    // absence is an ordinary answer. A claim such as {{?monthly.in:NAME=no}} relies on that.
    if (field == "in") {
        // whether a group stands in the chart at all: "yes" or "no"
        for (const ChartRow& r : chart)
            if (lower_case(r.standing.name) == lower_case(subject)) return words("yes");
        return words("no");
    }
    // From here on a row is needed. A missing subject, an unknown name or a place outside the
    // chart ends the evaluation here, before the field name itself has been checked.
    const ChartRow& row = chart_subject(chart, subject, kind + "." + field);
    if (field == "name") return words(row.standing.name);
    if (field == "points") return points(row.standing.tenths);
    if (field == "releases") return whole(row.standing.releases);
    if (field == "rank") return whole(row.rank);
    if (field == "ordinal") return words(ordinal(row.rank));
    if (field == "places") return whole(row.places);
    if (field == "move") {
        // The five movements each return. One added to the enum without a case here would drop out
        // of the switch and end as an unknown field.
        switch (row.movement) {
        case Movement::up: return words(std::to_string(row.places) + " UP");
        case Movement::down: return words(std::to_string(row.places) + " DOWN");
        case Movement::same: return words("SAME");
        case Movement::back: return words("BACK");
        case Movement::new_entry: return words("NEW");
        }
    }
    if (field == "lead") {
        // the points between this row and the next one down
        const auto at = static_cast<std::size_t>(&row - chart.data());
        // The last row has no neighbour below, so reading at + 1 would run past the end. In a
        // chart of ten rows, place 10 has at = 9 and is refused.
        if (at + 1 >= chart.size()) throw EvalError{"the last row of a chart leads nobody"};
        // The difference is taken in tenths: 125 against 110 gives 15, one and a half points,
        // which "words:" can still spell.
        return points(row.standing.tenths - chart[at + 1].standing.tenths);
    }
    throw EvalError{"unknown chart field \"" + field +
                    "\" (name, points, releases, rank, ordinal, move, places, lead, count, count-back, "
                    "count-new, count-kept, release-total, points-total)"};
}

// Answers from the monthly charts alone, mostly through almanac_group. The streak and the months
// of this year are counted here because the record does not hold them.
Value eval_group(const Almanac& almanac, const std::string& field, const std::string& name) {
    if (name.empty()) throw EvalError{"\"group." + field + "\" needs a group: group." + field + ":NAME"};
    const GroupRecord record = almanac_group(almanac, name);
    // Issue numbers start at 1, so a first_issue of 0 means the name was found in no monthly
    // chart. A misspelt group name ends here too, rather than giving zeros.
    if (record.first_issue == 0) throw EvalError{"\"" + name + "\" has never charted"};
    if (field == "first") return whole(record.first_issue);
    if (field == "streak" || field == "months-year") {
        // streak: monthly wins in a row up to this issue; months-year: charts of this year it stood in
        const std::string key = lower_case(name);
        int n = 0;
        // Runs from the newest issue back to the first. The test compares k before lowering it,
        // which lets an unsigned index visit 0 and still stop.
        for (std::size_t k = almanac.charts.size(); k-- > 0;) {
            const auto& monthly = almanac.charts[k].monthly;
            const auto row = std::find_if(monthly.begin(), monthly.end(), [&](const ChartRow& r) {
                return lower_case(r.standing.name) == key;
            });
            if (field == "streak") {
                // The first month without a win ends the streak, and so does a month in which the
                // group is missing. If this issue was not won, the answer is 0. The months-year
                // count has no such break and looks at every issue.
                if (row == monthly.end() || row->rank != 1) break;
                ++n;
            } else if (almanac.months[k].year == almanac.identity.year && row != monthly.end()) {
                ++n;
            }
        }
        return whole(n);
    }
    if (field == "first-month") return words(almanac_month_of(almanac, record.first_issue));
    if (field == "months") return whole(record.months);
    if (field == "wins") return whole(record.wins);
    if (field == "best") return points(record.best_tenths);
    if (field == "best-month") return words(almanac_month_of(almanac, record.best_issue));
    if (field == "away") {
        if (record.last_before == 0) throw EvalError{"\"" + name + "\" never charted before this issue"};
        // Counts the issues missed in between: charted last in issue 14 and now in issue 17 gives
        // 17 - 14 - 1 = 2. A group that also stood in issue 16 gives 0.
        return whole(almanac.identity.number - record.last_before - 1);
    }
    if (field == "last-month") {
        if (record.last_before == 0) throw EvalError{"\"" + name + "\" never charted before this issue"};
        return words(almanac_month_of(almanac, record.last_before));
    }
    throw EvalError{
        "unknown group field \"" + field +
        "\" (first, first-month, months, months-year, wins, streak, best, best-month, away, last-month)"};
}

// Turns one placeholder into a value or throws EvalError. The spelling prefix comes first and
// calls eval again on the rest; then names that must match in full; then the forms with a
// reference, field or subject. The order matters, since "words:" would otherwise be split at its
// colon like a subject. Apart from the prefix "Words:", case counts in the fixed names: "month"
// and "MONTH" print differently.
Value eval(const Almanac& almanac, const std::string& expression) {
    const IssueFile& id = almanac.identity;
    const std::string e = trim(expression);
    if (e.rfind("words:", 0) == 0 || e.rfind("Words:", 0) == 0) {
        const Value v = eval(almanac, e.substr(6));
        if (v.tenths < 0) throw EvalError{"\"" + e.substr(6) + "\" is no number to spell"};
        // Works on tenths: 25 gives "two" and then "two and a half", and 5 gives "half a", to be
        // followed by a noun. Other fractions have no wording, so 23 keeps the figures it would
        // have printed anyway.
        std::string text = number_words(v.tenths / 10);
        if (v.tenths % 10 == 5)
            text = v.tenths < 10 ? "half a" : text + " and a half";
        else if (v.tenths % 10 != 0)
            text = v.text;
        // "Words:" is for the start of a sentence. If the value stayed in figures the first
        // character is a digit, which toupper leaves unchanged.
        if (e[0] == 'W') text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        return words(text);
    }
    // These come from the identity alone, not from the list of months, so the names of the
    // previous month exist even in issue 1. In January 2025 they are 12 and 2024.
    const int prev_month = id.month == 1 ? 12 : id.month - 1,
              prev_year = id.month == 1 ? id.year - 1 : id.year;
    // The remainder turns December into 0 and the added 1 makes it January: 12 % 12 + 1 = 1, and
    // the year goes up with it. August gives 8 % 12 + 1 = 9.
    const int next_month = id.month % 12 + 1, next_year = id.month == 12 ? id.year + 1 : id.year;
    // marks for the claim check, printing nothing: a sentence about the
    // magazine itself, or a fact about a production that the record does not hold
    // each mark carries the issue it was written for ("house@17"), so that the
    // next issue's build names the paragraph to be rewritten or kept
    if (e == "house" || e == "seen")
        throw EvalError{"say which issue this paragraph was written for: {{?" + e + "@" +
                        std::to_string(id.number) + "}}, so that the next issue's build names it"};
    if (e.rfind("house@", 0) == 0 || e.rfind("seen@", 0) == 0) {
        const std::string kind = e.substr(0, e.find('@')), written = e.substr(e.find('@') + 1);
        // The empty text makes the mark vanish from the output. It is also a success, so text_fill
        // reports no fault for it.
        if (written == std::to_string(id.number)) return words("");
        // A number that is not plain digits is a typing mistake and gets its own message; without
        // this test it would be reported as a mark from another issue.
        if (written.empty() || written.find_first_not_of("0123456789") != std::string::npos)
            throw EvalError{"\"" + written + "\" is no issue: write {{?" + kind + "@" +
                            std::to_string(id.number) + "}}"};
        throw EvalError{"this paragraph was written for issue " + written +
                        (kind == "seen" ? " (what the desk saw then)" : " (the magazine's own doings then)") +
                        ": rewrite it for issue " + std::to_string(id.number) +
                        ", or keep it as it stands and mark it {{?" + kind + "@" + std::to_string(id.number) +
                        "}}"};
    }
    if (e == "issue") return whole(id.number);
    if (e == "month") return words(charts_month_name(id.month));
    if (e == "MONTH") return words(charts_month_names[id.month - 1]);
    if (e == "year") return whole(id.year);
    if (e == "day") return words(ordinal(almanac.issue->day));
    if (e == "prev.issue") return whole(id.number - 1);
    if (e == "prev.month") return words(charts_month_name(prev_month));
    if (e == "prev.year") return whole(prev_year);
    if (e == "next.issue") return whole(id.number + 1);
    if (e == "next.month") return words(charts_month_name(next_month));
    if (e == "next.year") return whole(next_year);
    if (e == "yearly-basis") {
        // January's yearly chart is a month old and moves against how the year before ended
        if (id.month == 1)
            return words(
                "the final yearly chart of " + std::to_string(prev_year) +
                ", since a yearly chart one month old is measured against how the year before ended");
        return words("the yearly chart of " + charts_month_name(prev_month));
    }
    if (e == "year-span")
        return words(id.month == 1
                         ? charts_month_name(1) + " " + std::to_string(id.year)
                         : "January to " + charts_month_name(id.month) + " " + std::to_string(id.year));
    if (e == "yearly-rows") return whole(almanac.issue->yearly_rows);
    if (e == "yearly-shown") {
        // what the yearly chart prints, phrased for however many groups it holds
        const int count = static_cast<int>(almanac.current().yearly.size()),
                  rows = almanac.issue->yearly_rows;
        // With 10 rows to print, 12 groups read "the first 10 of its 12 groups" and 10 groups read
        // "all of its 10 groups". A single group has its own wording because the plural would be
        // wrong.
        if (count == 1) return words("its one group");
        if (count <= rows) return words("all of its " + std::to_string(count) + " groups");
        return words("the first " + std::to_string(rows) + " of its " + std::to_string(count) + " groups");
    }
    if (e == "window") {
        // the days this issue counts, from the day after the issue before
        const std::size_t k = almanac.months.size() - 1;
        // The window depends on the issue before, so issue 1 passes a null pointer in its place.
        return words(voting_window_text(
            voting_window(k == 0 ? nullptr : &almanac.months[k - 1], id.year, id.month, almanac.issue->day)));
    }
    if (e == "releases") return whole(total_releases(almanac.months.back()));
    if (e == "points") return points(total_tenths(almanac.months.back()));
    if (e == "year.releases" || e == "year.groups" || e == "year.months") {
        int releases = 0, months = 0;
        std::vector<std::string> groups;
        // The three figures for the year are gathered in one pass and one of them is picked
        // afterwards. Names are kept in lower case, so a group written two ways counts once. This
        // issue's own releases are included, since it is the last month in the list.
        for (const HistoryIssue& m : almanac.months) {
            if (m.year != id.year) continue;
            ++months;
            releases += total_releases(m);
            for (const HistoryRelease& r : m.releases)
                if (std::find(groups.begin(), groups.end(), lower_case(r.group)) == groups.end())
                    groups.push_back(lower_case(r.group));
        }
        return whole(e == "year.releases" ? releases
                     : e == "year.groups" ? static_cast<int>(groups.size())
                                          : months);
    }
    if (e == "record.releases" || e == "record.points") {
        // The two records may come from different months: the most releases in one and the most
        // points in another. This month takes part, so a record set now is already the answer.
        int best = 0;
        for (const HistoryIssue& m : almanac.months)
            best = std::max(best, e == "record.releases" ? total_releases(m) : total_tenths(m));
        return e == "record.releases" ? whole(best) : points(best);
    }
    if (e == "record.month-points" || e == "record.month-group" || e == "record.month-when") {
        // the best monthly total of any group; the earlier month keeps a tied record
        const ChartRow* best = nullptr;
        std::size_t when = 0;
        // Looking at the first row is enough because it is the chart's best. The index k is kept
        // beside the row since the row does not say which issue it belongs to; issue k + 1 is
        // named at the end.
        for (std::size_t k = 0; k < almanac.charts.size(); ++k)
            if (!almanac.charts[k].monthly.empty() &&
                (best == nullptr || almanac.charts[k].monthly[0].standing.tenths > best->standing.tenths))
                best = &almanac.charts[k].monthly[0], when = k;
        if (best == nullptr) throw EvalError{"no monthly chart yet"};
        if (e == "record.month-points") return points(best->standing.tenths);
        if (e == "record.month-group") return words(best->standing.name);
        return words(almanac_month_of(almanac, static_cast<int>(when) + 1));
    }
    // the forms with a subject: WHAT[@REF].FIELD:SUBJECT
    const auto colon = e.find(':');
    // Cuts at the first colon, so a title or name may hold colons of its own. Without a colon,
    // find gives npos and substr takes the whole expression as the head.
    const std::string head = e.substr(0, colon);
    const std::string subject = colon == std::string::npos ? "" : trim(e.substr(colon + 1));
    const auto dot = head.find('.');
    std::string what = head.substr(0, dot), ref;
    const std::string field = dot == std::string::npos ? "" : head.substr(dot + 1);
    if (const auto at = what.find('@'); at != std::string::npos) ref = what.substr(at + 1), what.resize(at);
    // A group's record covers the whole history, so a reference such as "group@16" makes no sense
    // here and falls through to the unknown placeholder at the end.
    if (what == "group" && ref.empty()) return eval_group(almanac, field, subject);
    if (what == "release" && (field == "points" || field == "group" || field == "date" || field == "rank" ||
                              field == "ordinal" || field == "below")) {
        // a release of this month, found by its title; its rank among the
        // month's releases (ties share it), and how many releases scored less
        const auto& all = almanac.months.back().releases;
        // The first release with the title is taken. If two share a title, the later one cannot be
        // reached by this form.
        for (const HistoryRelease& r : all)
            if (lower_case(r.title) == lower_case(subject)) {
                // With scores 90, 80, 80 and 70, both releases at 80 have one above and so rank 2,
                // and the one at 70 has three above and ranks 4. The release also meets itself in
                // the loop, but equal scores add nothing to either count.
                int above = 0, below = 0;
                for (const HistoryRelease& other : all)
                    above += other.tenths > r.tenths, below += other.tenths < r.tenths;
                if (field == "rank") return whole(above + 1);
                if (field == "ordinal") return words(ordinal(above + 1));
                if (field == "below") return whole(below);
                return field == "points"  ? points(r.tenths)
                       : field == "group" ? words(r.group)
                                          : words(r.date);
            }
        throw EvalError{"no release of this month is called \"" + subject + "\""};
    }
    if (what == "releases" && (field == "since" || field == "until")) {
        // releases of this month dated from, or up to, a day of its window
        const int month = almanac.identity.month, day = voting_date_order(month, subject);
        if (subject.size() != 5 || day % 100 == 0)
            throw EvalError{"\"" + subject + "\" is no date: write MM-DD"};
        int n = 0;
        for (const HistoryRelease& r : almanac.months.back().releases) {
            const int at = voting_date_order(month, r.date);
            // The day itself counts in both directions, so "since" and "until" for the same date
            // overlap by the releases of that day and do not add up to the month's total.
            n += field == "since" ? at >= day : at <= day;
        }
        return whole(n);
    }
    if (what == "releases" && field == "best") {
        // the month's best-scoring release whose title holds the word: "intro", "music"
        const HistoryRelease* best = nullptr;
        // Matches a part of the title, not a whole word, and ignores case: "intro" also finds
        // "Introspection". Of equal scores the release listed first stays.
        for (const HistoryRelease& r : almanac.months.back().releases)
            if (lower_case(r.title).find(lower_case(subject)) != std::string::npos &&
                (best == nullptr || r.tenths > best->tenths))
                best = &r;
        if (best == nullptr) throw EvalError{"no release of this month has \"" + subject + "\" in its title"};
        return words(best->title);
    }
    if (what == "yearly" && field == "months-led") {
        // the issues of this year after which the group led the yearly chart
        int led = 0;
        // charts[k] and months[k] describe the same issue, which is why one index serves both. The
        // first row of the yearly chart is its leader after that issue.
        for (std::size_t k = 0; k < almanac.months.size(); ++k)
            if (almanac.months[k].year == id.year && !almanac.charts[k].yearly.empty() &&
                lower_case(almanac.charts[k].yearly[0].standing.name) == lower_case(subject))
                ++led;
        return whole(led);
    }
    if (what == "monthly" || what == "yearly" || what == "alltime") {
        if (field.empty()) throw EvalError{"\"" + e + "\" needs a field, as in " + what + ".name:#1"};
        return eval_chart(almanac, what, ref, field, subject);
    }
    // The same words without a reference were answered further up for the current issue. With "@"
    // they look up the month meant, so {{year@1}} is the year of the first issue.
    if ((what == "month" || what == "year" || what == "releases" || what == "points") && field.empty() &&
        subject.empty() && !ref.empty()) {
        const HistoryIssue& m = almanac.months[month_ref(almanac, ref)];
        if (what == "month") return words(charts_month_name(m.month));
        if (what == "year") return whole(m.year);
        if (what == "releases") return whole(total_releases(m));
        return points(total_tenths(m));
    }
    // Reached by misspelt names as well as by known ones in a form they do not have, for example a
    // reference on "group" or a field that "releases" lacks.
    throw EvalError{"unknown placeholder \"{{" + e + "}}\""};
}

}  // namespace

// ---- the issue's identity ----

IssueFile issue_read_identity(const SourceFile& file) {
    // The parser wants one text, so the lines are joined again with a newline after each. This
    // keeps the line numbers in its faults the same as those of the file.
    std::string text;  // the source's lines are numbered from 1 without gaps
    for (const SourceLine& line : file.lines) text += line.text + '\n';
    IssueFile id;
    id.path = file.path;
    ToolFault fault;
    if (!issue_identity_parse(text, id, fault))
        throw BuildError(file.path, fault.line, fault.column, fault.message);
    return id;
}

// ---- the almanac ----

Almanac almanac_build(const IssueFile& identity, const IssueData& issue, const History& history,
                      std::vector<TextFault>* faults) {
    // The history must end exactly one issue before this one, because a month's place in the list
    // is used as its issue number everywhere else. Issue 1 expects 0, which an empty history
    // gives. The error is thrown at once, as charts built on a wrong history would mean nothing.
    const int expected = identity.number - 1;
    const int last = history.issues.empty() ? 0 : history.issues.back().issue;
    if (last != expected) {
        const int line = history.issues.empty() ? 1 : history.issues.back().line;
        throw BuildError(history.path, line, 1,
                         "the history ends at issue " + std::to_string(last) + "; issue " +
                             std::to_string(identity.number) + " builds on issues 1 to " +
                             std::to_string(expected) +
                             " (copy next-history.txt of the last build over this file)");
    }
    if (!history.issues.empty()) {
        const HistoryIssue& prev = history.issues.back();
        // The comparison adds 1 for December and 0 otherwise: after December 2024 the next issue
        // has to be January 2025.
        const int next_month = prev.month % 12 + 1, next_year = prev.year + (prev.month == 12);
        if (identity.month != next_month || identity.year != next_year)
            throw BuildError(identity.path, 1, 1,
                             "issue " + std::to_string(identity.number) + " must be the month after issue " +
                                 std::to_string(prev.issue) + " (" + charts_month_name(prev.month) + " " +
                                 std::to_string(prev.year) + ")");
    }
    Almanac almanac;
    almanac.identity = identity;
    // Keeps the address, not a copy, so the IssueData passed in has to outlive the almanac. eval
    // reads the issue's day and row counts through it.
    almanac.issue = &issue;
    almanac.months = history.issues;
    // Once this issue is appended, months[n - 1] is issue n and the last entry is the one being
    // built. Lookups by issue number and each use of months.back() depend on it.
    almanac.months.push_back(history_of_issue(issue));
    // every release lies in the voting window of the issue that counts it
    for (std::size_t k = 0; k < almanac.months.size(); ++k) {
        const HistoryIssue& m = almanac.months[k];
        const bool current = k + 1 == almanac.months.size();
        // Each window starts from the issue before it, so the whole history is checked again with
        // every build. The current issue takes its day from the issue data, the others from their
        // history entries.
        const VotingWindow window = voting_window(k == 0 ? nullptr : &almanac.months[k - 1], m.year, m.month,
                                                  current ? issue.day : m.day);
        for (const HistoryRelease& r : m.releases) {
            // The result is 0 inside the window, positive after it and negative before it. The
            // sign chooses which explanation ends the message.
            const int place = voting_window_place(window, r.date);
            if (place == 0) continue;
            std::string message = "release \"" + r.title + "\" by " + r.group + ", dated " + r.date +
                                  ", is outside the voting window of issue " + std::to_string(m.issue) +
                                  " (" + voting_window_text(window) + ")";
            // every day belongs to exactly one issue: what reaches us after the
            // morning of an issue's day is dated the day after
            message += place > 0 ? ": it came out after that issue's day, so it counts in the next one"
                                 : ": its day belongs to an earlier issue, which counted it (a release that "
                                   "reached us after the morning of an issue's day is dated the day after)";
            fault_note(faults,
                       BuildError(current ? issue.path : history.path, r.line, current ? 9 : 1, message));
        }
    }
    // Charts are computed for past issues too, since streaks, records and "@N" read them. This
    // waits until the list of months is complete, and charts[k] then belongs to months[k].
    for (std::size_t k = 0; k < almanac.months.size(); ++k)
        almanac.charts.push_back(charts_compute(almanac.months, k));
    // the record's own words, for the spelling check of the prose
    auto add_words = [&](const std::string& name, const std::string& what) {
        // Splits a name at everything that is no letter, so each part is known by itself:
        // "Copperfield Nine" gives "copperfield" and "nine".
        std::size_t i = 0;
        while (i < name.size()) {
            while (i < name.size() && !name_letter(name[i])) ++i;
            std::size_t end = i;
            while (end < name.size() && name_letter(name[end])) ++end;
            // emplace leaves an existing entry alone, so a word shared by several names keeps the
            // description under which it was first seen. The end > i test drops the empty piece
            // after trailing punctuation.
            if (end > i) almanac.name_words.emplace(lower_case(name.substr(i, end - i)), name + ", " + what);
            i = end;
        }
    };
    for (const HistoryIssue& m : almanac.months)
        for (const HistoryRelease& r : m.releases) {
            add_words(r.group, "a group");
            add_words(r.title, "a release by " + r.group);
        }
    return almanac;
}

// Walks the monthly charts from first to last and gathers one group's career, ignoring case. A
// name that is found nowhere returns the record untouched, with first_issue at 0, and callers have
// to test for that.
GroupRecord almanac_group(const Almanac& almanac, const std::string& name) {
    GroupRecord record;
    const std::string key = lower_case(name);
    for (std::size_t k = 0; k < almanac.charts.size(); ++k) {
        const auto& monthly = almanac.charts[k].monthly;
        const auto row = std::find_if(monthly.begin(), monthly.end(),
                                      [&](const ChartRow& r) { return lower_case(r.standing.name) == key; });
        if (row == monthly.end()) continue;
        const int number = static_cast<int>(k) + 1;
        if (record.first_issue == 0) record.first_issue = number;
        ++record.months;
        if (row->rank == 1) ++record.wins;
        // The strict comparison leaves a tied best with the earlier issue, the same rule the
        // magazine-wide monthly record follows.
        if (row->standing.tenths > record.best_tenths)
            record.best_tenths = row->standing.tenths, record.best_issue = number;
        // Skips the current issue, so last_before tells when the group was last seen before now,
        // even if it charts again this month.
        if (k + 1 < almanac.charts.size()) record.last_before = number;
    }
    return record;
}

// Takes an issue number, not an index. A number outside the list throws out_of_range through at(),
// and 0 does as well, since it wraps to a huge index.
std::string almanac_month_of(const Almanac& almanac, int number) {
    const HistoryIssue& m = almanac.months.at(static_cast<std::size_t>(number - 1));
    return charts_month_name(m.month) + " " + std::to_string(m.year);
}

// ---- placeholders ----

std::string text_fill(const std::string& text, const std::string& file, int line, const Almanac& almanac,
                      std::vector<TextFault>& faults) {
    // Copies the text in pieces: what lies before a placeholder, then its value. Faults are
    // collected and the scan goes on, so one build can report every bad placeholder in a line.
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto open = text.find("{{", pos);
        if (open == std::string::npos) break;
        const auto close = text.find("}}", open + 2);
        out += text.substr(pos, open - pos);
        const int column = static_cast<int>(open) + 1;
        // Placeholders may not run over a line end. The rest of the line is kept as it stands,
        // because without the closing braces there is no telling where prose begins again.
        if (close == std::string::npos) {
            faults.push_back({file, line, column, "\"{{\" without \"}}\" on the same line"});
            out += text.substr(open);
            return out;
        }
        std::string inside = text.substr(open + 2, close - open - 2);
        // "{{?EXPR=VALUE}}" checks a claim and prints nothing
        const bool silent = !inside.empty() && inside[0] == '?';
        if (silent) inside.erase(0, 1);
        // Splits at the first equals sign. Without one, find gives npos and the whole inside is
        // the expression; with one and no leading question mark, the value is both checked and
        // printed.
        const auto equals = inside.find('=');
        const std::string expression = inside.substr(0, equals);
        try {
            const Value value = eval(almanac, expression);
            if (equals != std::string::npos) {
                // a claim: the expected side is an expression or a literal
                const std::string expected = trim(inside.substr(equals + 1));
                // Starts as the literal and is replaced if the expected side can be evaluated. Two
                // expressions can be compared this way, but a literal that happens to be an
                // expression, such as "year", is evaluated too and not taken as a word.
                std::string wanted = expected;
                try {
                    wanted = eval(almanac, expected).text;
                } catch (const EvalError&) {}
                if (wanted != value.text)
                    faults.push_back({file, line, column,
                                      "the text says \"" + expected + "\" but the data gives " +
                                          trim(expression) + " = \"" + value.text + "\""});
            }
            // What is printed is the value from the data even when the claim failed; the fault
            // alone records the difference.
            if (!silent) out += value.text;
        } catch (const EvalError& error) {
            faults.push_back({file, line, column, error.message});
            // A placeholder that cannot be filled stays in the text exactly as written, so the
            // output still shows where it stood.
            out += text.substr(open, close + 2 - open);
        }
        pos = close + 2;
    }
    return out + text.substr(pos);
}

// ---- the identity check ----

void text_check_identity(const std::string& raw, const std::string& file, int line, const Almanac& almanac,
                         std::vector<TextFault>& faults, const std::string& next_line) {
    // placeholders and tags are masked with the same number of characters, so columns stay true
    auto mask = [](std::string text) {
        // The # signs keep a placeholder from being read as part of a date or number around it,
        // whereas tags become spaces below: "issue {R}17" must still be read as issue 17.
        for (std::size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", open)) {
            const auto close = text.find("}}", open);
            const std::size_t end = close == std::string::npos ? text.size() : close + 2;
            std::fill(text.begin() + static_cast<std::ptrdiff_t>(open),
                      text.begin() + static_cast<std::ptrdiff_t>(end), '#');
            // The search goes on behind the masked part. If the braces were not closed, end is the
            // length of the text and the loop stops.
            open = end;
        }
        for (std::size_t i = 0; i + 2 < text.size(); ++i)
            if (text[i] == '{' && text[i + 2] == '}') text[i] = text[i + 1] = text[i + 2] = ' ';
        return text;
    };
    // the next line of the paragraph follows, so "August" at the end of this
    // line and "2025" at the start of the next still read as one date; what
    // lies in the next line is reported there
    std::string text = mask(raw);
    // Marks where this line ends in the joined text. It is taken before the next line is added,
    // because the last step uses it to drop the faults that lie beyond.
    const std::size_t own_length = text.size();
    if (const auto first = next_line.find_first_not_of(' '); first != std::string::npos)
        text += " " + mask(next_line.substr(first));
    // The caller's list may already hold faults of other lines, with any column. Remembering its
    // size keeps the clean-up at the end from touching them.
    const std::size_t faults_before = faults.size();

    const IssueFile& id = almanac.identity;
    const std::string own = "issue " + std::to_string(id.number) + " (" + charts_month_name(id.month) + " " +
                            std::to_string(id.year) + ")";
    static const std::string months =
        "January|February|March|April|May|June|July|August|September|October|November|December|"
        "JANUARY|FEBRUARY|MARCH|APRIL|MAY|JUNE|JULY|AUGUST|SEPTEMBER|OCTOBER|NOVEMBER|DECEMBER";
    // The first group takes the character before the word, since these expressions have no
    // look-behind; it stops "tissue 5" from matching. Columns are therefore taken from group 2.
    // The patterns are static so that they are built once and not for each line.
    static const std::regex issue_number(R"((^|[^A-Za-z])([Ii]ssue|ISSUE) +(\d+))");
    // Begins with the comma because it is tried on the text right after the issue number: for
    // "issue 12, August 2024" it sees ", August 2024".
    static const std::regex dated(", +(" + months + ") +(\\d{4})");
    static const std::regex count_of_issues(
        R"((^|[^A-Za-z-])(\d+|(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty)(?:-(?:one|two|three|four|five|six|seven|eight|nine))?) +(issues|ISSUES)\b)",
        std::regex::icase);
    static const std::regex month_name("(^|[^A-Za-z])(" + months + ")(?![A-Za-z])( +(\\d{4}))?");
    // Match positions count from 0 and fault columns from 1. The masks kept each character's
    // place, so the result also holds for the raw line.
    auto at = [&](const std::smatch& m, int group) { return static_cast<int>(m.position(group)) + 1; };

    for (auto it = std::sregex_iterator(text.begin(), text.end(), issue_number); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        // Six digits are enough to tell it is another issue and few enough for an int; stoi would
        // throw on a very long number.
        const int number = std::stoi(m.str(3).substr(0, 6));
        if (number == id.number) continue;
        // Kept in a variable because the match results point into this string and are read further
        // down.
        const std::string after = text.substr(static_cast<std::size_t>(m.position(3) + m.length(3)));
        std::smatch date;
        // match_continuous demands that the date follows the number directly. Otherwise a date
        // later in the sentence would excuse an undated issue number.
        if (std::regex_search(after, date, dated, std::regex_constants::match_continuous)) {
            if (number < 1 || number > id.number) {
                faults.push_back({file, line, at(m, 2),
                                  "names issue " + m.str(3) + ", which is not out yet; this is " + own});
            } else {
                // The range was checked just above, and the almanac holds one month for each issue
                // up to this one, so the lookup finds an entry.
                const std::string was = almanac_month_of(almanac, number);
                if (lower_case(date.str(1) + " " + date.str(2)) != lower_case(was))
                    faults.push_back({file, line, at(m, 2),
                                      "issue " + m.str(3) + " came out in " + was + ", not " + date.str(1) +
                                          " " + date.str(2)});
            }
            continue;
        }
        faults.push_back({file, line, at(m, 2),
                          "names issue " + m.str(3) + "; this is " + own +
                              ": write {{issue}}, {{prev.issue}} or {{next.issue}}, or date it (\"issue " +
                              m.str(3) + ", Month YYYY\")"});
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), count_of_issues);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // "the first five issues" stays true in every later issue
        const std::string before = lower_case(text.substr(0, static_cast<std::size_t>(m.position(2))));
        // Looks at the six characters just before the number. "first " with its space is what
        // makes the count a fixed one; "the five issues" still faults.
        if (before.size() >= 6 && before.compare(before.size() - 6, 6, "first ") == 0) continue;
        std::string message = "\"";
        message.append(m.str(2)).append(" ").append(m.str(3));
        message.append(
            "\" counts the issues and goes stale with the next one: write {{words:issue}} or "
            "{{words:prev.issue}}");
        faults.push_back({file, line, at(m, 2), message});
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), month_name); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        const int month = month_index(m.str(2));
        // Group 4 is the year. It may have come from the start of the next line, which was joined
        // on for this reason.
        if (m[4].matched) continue;  // a month with its year is a date: it stays true
        // The current month may be named without a year, as it is true for this issue. After the
        // next issue moves the month on, the same line will be reported.
        if (month == id.month) continue;
        faults.push_back({file, line, at(m, 2),
                          "names " + m.str(2) + "; this is " + own +
                              ": write {{month}}, {{prev.month}} or {{next.month}}, or give the year"});
    }
    // faults that start in the next line belong to its own check
    faults.erase(std::remove_if(faults.begin() + static_cast<std::ptrdiff_t>(faults_before), faults.end(),
                                [&](const TextFault& f) { return f.column > static_cast<int>(own_length); }),
                 faults.end());
}

namespace {

// Edits (a letter added, dropped, changed, or two swapped) from a to b, or
// limit + 1 once it is more than limit.
int edit_distance(const std::string& a, const std::string& b, int limit) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    // One edit changes the length by at most one, so a larger difference in length already rules
    // the pair out and saves filling the table.
    if (std::abs(n - m) > limit) return limit + 1;
    // d[i][j] is the number of edits from the first i letters of a to the first j letters of b.
    // Row 0 and column 0 stand for empty words, reached by adding or dropping letters one by one.
    std::vector<std::vector<int>> d(static_cast<std::size_t>(n + 1), std::vector<int>(m + 1));
    for (int i = 0; i <= n; ++i) d[i][0] = i;
    for (int j = 0; j <= m; ++j) d[0][j] = j;
    for (int i = 1; i <= n; ++i) {
        int row_best = limit + 1;
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbouring letters in the wrong order count as one edit instead of two:
            // "copperfeild" is one step from "copperfield". The cell two rows up and two columns
            // left is the cost before the swapped pair.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            row_best = std::min(row_best, d[i][j]);
        }
        // Costs do not fall from one row to the next, so once a whole row is over the limit the
        // final cell must be too.
        if (row_best > limit) return limit + 1;
    }
    return d[n][m];
}

}  // namespace

// Compares capitalised words of the prose with the words of the group names and titles in the
// almanac. It adds warnings and no faults, since a word that resembles a name may well be correct.
void text_warn_misspelt(const std::vector<SourceLine>& paragraph, const std::string& file,
                        std::vector<TextFault>& warnings, const Almanac& almanac) {
    for (const SourceLine& line : paragraph) {
        const std::string& text = line.text;
        for (std::size_t i = 0; i < text.size();) {
            // placeholders and colour tags hold no prose
            if (text.compare(i, 2, "{{") == 0) {
                // The search starts at the opening braces. If no closing ones follow on the line,
                // the rest of it is skipped.
                const auto close = text.find("}}", i);
                i = close == std::string::npos ? text.size() : close + 2;
                continue;
            }
            if (!name_letter(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && name_letter(text[end])) ++end;
            const std::string word = text.substr(i, end - i);
            // A letter run behind an apostrophe or hyphen is the tail of a longer word, such as
            // "Brien" in "O'Brien", and is not judged alone.
            const bool after_letter = i > 0 && (text[i - 1] == '\'' || text[i - 1] == '-');
            const std::size_t start = i;
            // Moved on before the tests below, as each of them may leave the loop early and the
            // scan would otherwise stand still.
            i = end;
            // a name is written with a capital; short words are too alike to tell
            if (after_letter || word.size() < 5 || !std::isupper(static_cast<unsigned char>(word[0])))
                continue;
            const std::string key = lower_case(word);
            if (almanac.name_words.count(key) != 0) continue;
            // a plural of a known word is no misspelling of it
            if (key.back() == 's' && almanac.name_words.count(key.substr(0, key.size() - 1)) != 0) continue;
            // Longer words leave more room for slips: from eight letters on two edits are allowed,
            // below that one. With two edits, short words would resemble far too many names.
            const int limit = key.size() >= 8 ? 2 : 1;
            const std::pair<const std::string, std::string>* nearest = nullptr;
            int best = limit + 1;
            for (const auto& entry : almanac.name_words) {
                // A different first letter rules an entry out, which saves most of the table work
                // and means a slip in the first letter goes unnoticed.
                if (entry.first.size() < 5 || entry.first[0] != key[0]) continue;
                // The limit shrinks as better matches are found, so later entries have to be
                // strictly nearer. Exact matches were dealt with above, so the distance is at
                // least 1, and equal distances keep the entry met first.
                const int distance = edit_distance(key, entry.first, std::min(limit, best - 1));
                if (distance < best) best = distance, nearest = &entry;
            }
            if (nearest == nullptr) continue;
            warnings.push_back({file, line.number, static_cast<int>(start) + 1,
                                "\"" + word + "\" is no name of the record, but it is close to one (" +
                                    nearest->second + "): is it misspelt?"});
        }
    }
}

// Warns about sentences that state a figure, a ranking word or a month without a placeholder or
// check. The lines are joined first, then cut into sentences, and each goes through check. Without
// an almanac the spelling check and the masking of names are left out, but the rest still runs.
void text_warn_unbacked(const std::vector<SourceLine>& paragraph, const std::string& file,
                        std::vector<TextFault>& warnings, const Almanac* almanac) {
    if (almanac != nullptr) text_warn_misspelt(paragraph, file, warnings, *almanac);
    // the paragraph as one text, each character with its line and column
    std::string text;
    std::vector<std::pair<int, int>> at;
    for (const SourceLine& line : paragraph) {
        // The joining space gets the position of the character before it. Text and at must stay
        // equally long, since check looks up a sentence's place by its offset in the text.
        if (!text.empty()) text += ' ', at.push_back(at.back());
        for (std::size_t i = 0; i < line.text.size(); ++i)
            text += line.text[i], at.emplace_back(line.number, static_cast<int>(i) + 1);
    }
    static const std::regex claim(
        R"(\b(\d+(st|nd|rd|th)?|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|)"
        R"(sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety|hundred|thousand|)"
        R"(twice|dozen|second|third|fourth|fifth|sixth|seventh|eighth|ninth|tenth|eleventh|twelfth|first|only|most|both|)"
        R"(never|debuts?|record)\b)",
        std::regex::icase);
    static const std::regex month(
        R"(\b(January|February|March|April|May|June|July|August|September|October|November|December)\b)");
    // "page 2", "pages 3 to 8": a place in the magazine, not a figure
    static const std::regex page_reference(R"(\b[Pp]ages? \d+((, \d+)* (to|and) \d+)?\b)");
    // names of groups and titles of releases may hold any word ("Copperfield Nine")
    std::vector<std::string> names;
    if (almanac != nullptr) {
        for (const ChartRow& row : almanac->current().alltime) names.push_back(row.standing.name);
        for (const HistoryRelease& r : almanac->months.back().releases) names.push_back(r.title);
    }
    auto check = [&](std::size_t from, std::size_t to) {
        const std::string sentence = text.substr(from, to - from);
        // A single placeholder or check clears the whole sentence, including other figures in it.
        if (sentence.find("{{") != std::string::npos) return;
        // the ticker's colour tags are no words
        std::string words = sentence;
        for (std::size_t i = 0; i + 2 < words.size(); ++i)
            if (words[i] == '{' && words[i + 2] == '}') words[i] = words[i + 1] = words[i + 2] = ' ';
        for (const std::string& name : names)
            for (auto at = words.find(name); at != std::string::npos; at = words.find(name, at + 1))
                std::fill(words.begin() + static_cast<std::ptrdiff_t>(at),
                          words.begin() + static_cast<std::ptrdiff_t>(at + name.size()), '_');
        // This changes the length of words, which does no harm: the position comes from the offset
        // in the full text, and the quotation from the untouched sentence.
        words = std::regex_replace(words, page_reference, "_");
        std::smatch m;
        // The second search runs when the first finds nothing and overwrites m. Both patterns keep
        // the found word in group 1, which the message reads whichever of them matched.
        if (!std::regex_search(words, m, claim) && !std::regex_search(words, m, month)) return;
        // The warning points at the start of the sentence, not at the word. The column belongs to
        // the line the sentence starts in, even if it runs over several.
        const auto [line, column] = at[from];
        // Forty-five characters and three dots make 48, the longest sentence shown in full.
        std::string shown = sentence.size() > 48 ? sentence.substr(0, 45) + "..." : sentence;
        warnings.push_back(
            {file, line, column,
             "\"" + shown + "\" states \"" + m.str(1) +
                 "\" with nothing behind it: fill it from the data, check it with {{?EXPR=VALUE}}, "
                 "or mark a sentence about the magazine itself with {{?house@" +
                 (almanac != nullptr ? std::to_string(almanac->identity.number) : std::string("N")) + "}}"});
    };
    // a paragraph marked as the magazine's own doings, or as what the desk
    // saw of a production, is left to the editor as a whole
    if (text.find("{{?house") != std::string::npos || text.find("{{?seen") != std::string::npos) return;
    std::size_t start = text.find_first_not_of(' ');
    // Depth is above 0 inside a placeholder, where a full stop separates fields, as in
    // "group.wins", and ends no sentence. A stray closing pair cannot take it below 0, which would
    // hide all later stops.
    int depth = 0;
    for (std::size_t i = 0; start != std::string::npos && i < text.size(); ++i) {
        if (text.compare(i, 2, "{{") == 0)
            ++depth, ++i;
        else if (text.compare(i, 2, "}}") == 0)
            depth = std::max(depth - 1, 0), ++i;
        else if (depth == 0 && (text[i] == '.' || text[i] == '!' || text[i] == '?') &&
                 (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '{' || text[i + 1] == '"' ||
                  text[i + 1] == ')')) {
            // the checks and closing quotes that follow the stop belong to the sentence
            std::size_t end = i + 1;
            // In a sentence such as "It won twice.{{?group.wins:NAME=2}}" the check stands behind
            // the stop. Taking it in lets check see the braces and stay silent. With a space
            // between them it would count for the next sentence instead.
            while (end < text.size()) {
                if (text.compare(end, 2, "{{") == 0) {
                    const auto close = text.find("}}", end);
                    end = close == std::string::npos ? text.size() : close + 2;
                } else if (text[end] == '"' || text[end] == ')' || text[end] == '\'') {
                    ++end;
                } else {
                    break;
                }
            }
            check(start, end);
            // The next sentence starts at the first character that is no space. At the end of the
            // paragraph this gives npos, which ends the loop and skips the last check.
            start = text.find_first_not_of(' ', end);
            i = end;
        }
    }
    // A heading or a ticker line may end without a stop; what is left over is checked as a
    // sentence of its own.
    if (start != std::string::npos && start < text.size()) check(start, text.size());
}

// Turns the collected faults into one BuildError, or returns quietly if there are none. Its text
// promises that nothing was written, so it has to be called before any output is.
void text_throw(const std::vector<TextFault>& faults) {
    if (faults.empty()) return;
    // the first fault is the error itself; the rest follow it, one line each
    std::string more;
    // A BuildError is made for each further fault just to borrow its formatting from what(), so
    // all lines of the report look alike.
    for (std::size_t i = 1; i < faults.size(); ++i)
        more += std::string("\n") +
                BuildError(faults[i].file, faults[i].line, faults[i].column, faults[i].message).what();
    more += "\n" + std::to_string(faults.size()) + (faults.size() == 1 ? " fault" : " faults") +
            " in the issue; nothing was written";
    // Position and message come from the first fault, with the other lines attached to its
    // message. For three faults the report has four lines: the three faults and the count.
    throw BuildError(faults[0].file, faults[0].line, faults[0].column, faults[0].message + more);
}
