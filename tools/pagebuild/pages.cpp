// pages.cpp -- logos, the statistics sections, page directives and the page rules
#include "pagebuild.h"

#include "tools/artgen/logo_art.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Turns page sources, logo art and chart data into CP437 text lines that carry the file and line
// they came from, so a later fault can point back at its source. pages_expand walks a source,
// fills placeholders in ordinary lines, replaces "@@" directives with generated tables or group
// sections, and then rewraps filled prose. The logo book is read beforehand and reaches the group
// sections through the page context. pages_check then measures the expanded page, and pages_encode
// joins it into bytes with the end marker. Malformed logos and directives throw BuildError, while
// text faults are gathered in a shared list so the work can go on.
constexpr int page_width = 80;
constexpr int page_lines = 5000;
constexpr int rule_width = 76;   // the rules inside a section, indented by 2
constexpr int title_column = 9;  // 0-based: after "  MM-DD  "
// 9 + 60 ends a title at column 69 at the latest, so points of up to 8 characters still have a
// blank before them when they end at column 78.
constexpr int title_width = 60;  // the points follow in the last 9 columns
constexpr int comment_width = 76;

const std::string thin_rule = "  " + std::string(rule_width, '\xC4');  // ─
// The parentheses matter here: with braces this would be a string of two characters, not 80 copies
// of one.
const std::string full_rule(page_width, '\xCD');                       // ═

// True for an empty string as well; a tab counts as text.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string upper(std::string text) {
    // The step through unsigned char is needed because CP437 bytes above 127 may be negative as
    // char, and toupper is undefined for such values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Greedy word wrap; a word longer than the width stands alone on its line.
std::vector<std::string> wrap(const std::string& text, int width) {
    // Text that is empty or holds only spaces returns no lines at all, so a caller that reads the
    // first line needs a word in its text.
    std::vector<std::string> lines;
    std::string current;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Skipping to the next non-space collapses runs of spaces, leading ones included, so the
        // words come out one blank apart.
        const auto start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos) break;
        // The last word has no space after it; find then gives npos, and min brings that back to
        // the end of the text.
        const auto end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        // The 1 is the blank before the word. At width 10, "alpha beta gamma" keeps "alpha beta"
        // (5 + 1 + 4 = 10) and moves "gamma" down, since 10 + 1 + 5 is 16.
        if (!current.empty() && static_cast<int>(current.size() + 1 + word.size()) > width) {
            lines.push_back(current);
            current.clear();
        }
        current += (current.empty() ? "" : " ") + word;
        pos = end;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// text with `right` ending exactly at column `end` (1-based)
std::string with_right(std::string text, const std::string& right, int end) {
    // With end 78 and "12.5", at is 74: the text is padded to 74 characters and the number fills
    // columns 75 to 78. Text that already reaches at is not cut; it gets one blank and the result
    // runs past end.
    const int at = end - static_cast<int>(right.size());
    if (static_cast<int>(text.size()) < at)
        text.resize(static_cast<std::size_t>(at), ' ');
    else
        text += ' ';
    return text + right;
}

}  // namespace

// Splits the file at its "===" lines: the rest of such a line names a logo, and the lines up to
// the next one become its art, with their source positions kept.
LogoBook logos_read(const SourceFile& file) {
    LogoBook book{file.path, {}};
    // Points at a value inside book.art, so that container must leave its values in place while
    // further names are added.
    std::vector<SourceLine>* current = nullptr;
    for (const SourceLine& line : file.lines) {
        if (line.text.rfind("===", 0) == 0) {
            // The search starts behind the three signs. For "=== name" it gives 4, and the
            // duplicate error below reports that as column 5, counted from 1.
            const auto first = line.text.find_first_not_of(' ', 3);
            if (first == std::string::npos)
                throw BuildError(file.path, line.number, 4, "the logo needs a name");
            const std::string name = line.text.substr(first);
            if (book.art.count(name))
                throw BuildError(file.path, line.number, static_cast<int>(first) + 1,
                                 "logo \"" + name + "\" is drawn twice");
            // This creates the entry at once, so a heading with no art below it still counts as a
            // logo and still blocks a second one of that name.
            current = &book.art[name];
        } else if (current != nullptr) {
            // Once a heading has been seen, blank lines and lines that begin with '#' are art too.
            current->push_back(line);
        } else if (!blank(line.text) && line.text[0] != '#') {
            throw BuildError(file.path, line.number, 1, "art before the first \"=== name\" line");
        }
    }
    // Blank lines at the end of a drawing just separate it from the next heading, so they are
    // dropped; blank lines above or within the art stay.
    for (auto& [name, art] : book.art)
        while (!art.empty() && blank(art.back().text)) art.pop_back();
    return book;
}

// Sends the designs as UTF-8 through the logo builder, then reads the lettered result back with
// logos_read, so both ways of supplying logos end in the same kind of book.
LogoBook logos_letter(const std::string& designs_path) {
    const SourceFile designs = source_read(designs_path);
    std::string text, logos, error;
    for (const SourceLine& line : designs.lines) text += cp437_to_utf8(line.text) + '\n';
    if (!logo_art_build(text, logos, error)) {
        // "L:C: error: message", placed in the designs file
        int line = 0, column = 0, used = 0;
        // %n stores how many characters were consumed, which is where the bare message begins. For
        // "3:5: error: bad", line is 3, column 5 and used 12. If the text does not match the
        // pattern, used stays 0 and the whole message is kept.
        std::sscanf(error.c_str(), "%d:%d: error: %n", &line, &column, &used);
        throw BuildError(designs_path, line, column, error.substr(static_cast<std::size_t>(used)));
    }
    // The lettered text is decoded under the designs path, so the book names the file an editor
    // can change rather than a generated one.
    LogoBook book = logos_read(source_decode(designs_path, logos));
    // the art points back to the design it was lettered from
    int at = 0;
    std::map<std::string, int> design_line;
    for (const SourceLine& line : designs.lines)
        if (line.text.rfind("===", 0) == 0) {
            // The name is cut out just as logos_read does it; the two must agree or the lookup
            // below misses.
            const auto first = line.text.find_first_not_of(' ', 3);
            if (first != std::string::npos) design_line[line.text.substr(first)] = line.number;
        }
    for (auto& [name, art] : book.art) {
        // All art lines of a logo get the line number of its "===" heading, because the lettered
        // rows have no lines of their own in the designs. A name without a heading there would get
        // 0.
        at = design_line[name];
        for (SourceLine& line : art) line.number = at;
    }
    return book;
}

// Builds one section per group in name order: logo, release table, total, standings, history,
// recent places and comment. Faults in the text go to the list and do not stop the remaining
// sections.
std::vector<PageLine> stats_sections(const Almanac& almanac, const LogoBook& logos,
                                     std::vector<TextFault>& faults, std::vector<TextFault>* warnings) {
    const IssueData& issue = *almanac.issue;
    const IssueCharts& charts = almanac.current();
    // Sorting pointers gives the name order without copying the groups or disturbing their order
    // in the issue.
    std::vector<const Group*> groups;
    for (const Group& g : issue.groups) groups.push_back(&g);
    std::sort(groups.begin(), groups.end(),
              [](const Group* a, const Group* b) { return lower_case(a->name) < lower_case(b->name); });
    std::vector<PageLine> out;
    for (const Group* group : groups) {
        const auto logo = logos.art.find(group->logo);
        // The missing logo is noted and the section goes on without art. Books that are not marked
        // as lettered pass without this fault.
        if (logo == logos.art.end() && logos.lettered)
            faults.push_back({issue.path, group->logo_line, 6,
                              "there is no logo \"" + group->logo + "\" in " + logos.path +
                                  ": add a design \"=== " + group->logo + "\" there"});
        const auto chart_row =
            std::find_if(charts.monthly.begin(), charts.monthly.end(),
                         [&](const ChartRow& r) { return r.standing.name == group->name; });
        // a group left without a release is a fault of the data already
        if (chart_row == charts.monthly.end()) continue;
        // Lines added through here point into the issue file. Logo art is pushed directly below
        // because it belongs to the logo file.
        auto add = [&](std::string text, int line) {
            out.push_back(PageLine{std::move(text), issue.path, line});
        };
        if (logo != logos.art.end())
            for (const SourceLine& art : logo->second)
                out.push_back(PageLine{art.text, logos.path, art.number});
        add("", group->line);
        add(with_right("  DATE   RELEASE", "POINTS", 78), group->line);
        add(thin_rule, group->line);
        for (const Release& release : group->releases) {
            const auto lines = wrap(release.title, title_width);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // The first title line follows the date; the others are indented by 9 blanks so
                // they line up under it.
                std::string text = i == 0 ? "  " + release.date + "  " + lines[i]
                                          : std::string(title_column, ' ') + lines[i];
                // The points stand on the first line of a title, however many lines it takes.
                if (i == 0) text = with_right(text, charts_points(release.tenths), 78);
                add(text, release.line);
            }
        }
        add(thin_rule, group->line);
        // The count comes from the issue's releases, but the points of the total are taken from
        // the monthly chart row, so the section shows the same figure as the chart.
        const int count = static_cast<int>(group->releases.size());
        std::string total = std::string(title_column, ' ') + "TOTAL  " + std::to_string(count) +
                            (count == 1 ? " RELEASE" : " RELEASES");
        add(with_right(total, charts_points(chart_row->standing.tenths), 78), group->line);
        // Looks the group up by name in a chart and gives its rank with a full stop, or "-" when
        // it has no row there.
        auto rank_in = [&](const std::vector<ChartRow>& chart) {
            for (const ChartRow& r : chart)
                if (r.standing.name == group->name) return std::to_string(r.rank) + ".";
            return std::string("-");
        };
        add(std::string(title_column, ' ') + "STANDING  THIS MONTH " + rank_in(charts.monthly) +
                "  \xFA  THIS YEAR " + rank_in(charts.yearly) + "  \xFA  ALL TIME " + rank_in(charts.alltime),
            group->line);
        // the group's whole record in our charts, from the history
        const GroupRecord record = almanac_group(almanac, group->name);
        std::string since = record.first_issue == almanac.identity.number
                                ? std::string("FIRST CHART ENTRY")
                                : "SINCE " + upper(almanac_month_of(almanac, record.first_issue));
        // Both ends count: a first entry in issue 3 seen from issue 7 gives 7 - 3 + 1 = 5 months.
        // The plural follows this number and not the months on the chart, hence "1 OF 5 MONTHS".
        const int months_since = almanac.identity.number - record.first_issue + 1;
        std::string months = std::to_string(record.months) + " OF " + std::to_string(months_since) +
                             (months_since == 1 ? " MONTH" : " MONTHS");
        std::string best = "BEST " + charts_points(record.best_tenths);
        std::string wins = record.wins == 0   ? ""
                           : record.wins == 1 ? "1 WIN"
                                              : std::to_string(record.wins) + " WINS";
        std::string history =
            std::string(title_column, ' ') + since + "  \xFA  " + months + "  \xFA  " + best;
        // The 5 is the width of the dot with its two blanks on either side. When the wins would
        // pass column 78 they are left out rather than wrapped.
        if (!wins.empty() && history.size() + 5 + wins.size() <= 78) history += "  \xFA  " + wins;
        add(history, group->line);
        // its places in the last six monthly charts, this one last
        std::string recent = std::string(title_column, ' ') + "PLACES";
        const std::size_t count_months = almanac.charts.size();
        // The test avoids an unsigned wrap when there are fewer than six charts. With 8 charts k
        // runs from 2 to 7; with 3 it runs from 0 to 2.
        for (std::size_t k = count_months >= 6 ? count_months - 6 : 0; k < count_months; ++k) {
            const auto& monthly = almanac.charts[k].monthly;
            const auto row = std::find_if(monthly.begin(), monthly.end(),
                                          [&](const ChartRow& r) { return r.standing.name == group->name; });
            const std::string place = row == monthly.end() ? "-" : std::to_string(row->rank) + ".";
            char cell[32];
            // A cell takes 2 + 3 + 1 + 4 = 10 columns for ranks up to three digits. Six of them
            // after the 15 columns of the label end at 75, inside the section. charts and months
            // are read with the same index and must stay in step.
            std::snprintf(cell, sizeof cell, "  %.3s %-4s", charts_month_names[almanac.months[k].month - 1],
                          place.c_str());
            recent += cell;
        }
        while (!recent.empty() && recent.back() == ' ') recent.pop_back();
        add(recent, group->line);
        add("", group->line);
        add("  \xB0\xB1\xB2\xDB THE WORD ON " + upper(group->name), group->line);
        add("", group->line);
        // each paragraph as written, for the claim check
        if (warnings != nullptr) {
            std::vector<SourceLine> paragraph;
            // The loop runs one step past the last line so that a paragraph without a blank line
            // after it is passed on too. The size test must stand first, as it keeps that extra
            // step from reading the comment.
            for (std::size_t c = 0; c <= group->comment.size(); ++c) {
                if (c == group->comment.size() || blank(group->comment[c].text)) {
                    if (!paragraph.empty()) text_warn_unbacked(paragraph, issue.path, *warnings, &almanac);
                    paragraph.clear();
                } else {
                    paragraph.push_back(group->comment[c]);
                }
            }
        }
        // comment lines: placeholders filled, joined into paragraphs, wrapped
        std::vector<std::pair<std::string, int>> paragraphs;
        bool open_paragraph = false;
        for (std::size_t c = 0; c < group->comment.size(); ++c) {
            const SourceLine& line = group->comment[c];
            text_check_identity(line.text, issue.path, line.number, almanac, faults,
                                c + 1 < group->comment.size() ? group->comment[c + 1].text : "");
            const std::string filled = text_fill(line.text, issue.path, line.number, almanac, faults);
            // Blankness is judged after filling, so a line whose placeholders come out empty also
            // ends the paragraph. Several blank lines in a row make a single break.
            if (filled.find_first_not_of(' ') == std::string::npos) {
                open_paragraph = false;
                continue;
            }
            if (!open_paragraph) paragraphs.push_back({"", line.number});
            std::string& text = paragraphs.back().first;
            text += (text.empty() ? "" : " ") + filled;
            open_paragraph = true;
        }
        for (std::size_t p = 0; p < paragraphs.size(); ++p) {
            // The blank line goes between paragraphs, so a comment neither starts nor ends with
            // one from here.
            if (p > 0) add("", paragraphs[p].second);
            for (const std::string& text : wrap(paragraphs[p].first, comment_width))
                add("  " + text, paragraphs[p].second);
        }
        add("", group->line);
        add(full_rule, group->line);
        add("", group->line);
    }
    return out;
}

// Page 9's table: the winner and the runner-up of every monthly chart.
std::vector<std::string> stats_months_of_honour(const Almanac& almanac) {
    std::vector<std::string> out;
    // The inner call ends the winner's points at column 52 and the outer one ends the runner-up's
    // at 78; the rows below use the same two ends.
    out.push_back(
        with_right(with_right("  ISSUE  MONTH            GROUP OF THE MONTH", "POINTS", 52) + "  RUNNER-UP",
                   "POINTS", 78));
    out.push_back(thin_rule);
    bool any_tie = false;
    for (std::size_t k = 0; k < almanac.months.size(); ++k) {
        const auto& monthly = almanac.charts[k].monthly;
        // A month whose chart is empty gets no row, and since this comes before any access,
        // monthly[0] exists from here on.
        if (monthly.empty()) continue;
        char head[32];
        // The issue cell is 2 + 4 + 1 + 2 = 9 columns wide for numbers of up to four digits.
        std::snprintf(head, sizeof head, "  %4d.  ", almanac.months[k].issue);
        // The month lookup counts from 1, so index k is passed as k + 1.
        std::string text = head + upper(almanac_month_of(almanac, static_cast<int>(k) + 1));
        // Sets the start of the winner's name at 26, the same on all rows; a longer month text
        // would be cut here.
        text.resize(26, ' ');
        // a tie for the top is a shared win, marked on both names
        const bool tie = monthly.size() > 1 && monthly[1].rank == 1;
        any_tie = any_tie || tie;
        text = with_right(text + monthly[0].standing.name + (tie ? " =" : ""),
                          charts_points(monthly[0].standing.tenths), 52);
        if (monthly.size() > 1)
            text = with_right(text + "  " + monthly[1].standing.name + (tie ? " =" : ""),
                              charts_points(monthly[1].standing.tenths), 78);
        out.push_back(text);
    }
    // the tally of wins under the table, most first, worked out like the rest
    struct Tally {
        std::string name;
        int wins = 0;
    };
    std::vector<Tally> tally;
    for (const IssueCharts& charts : almanac.charts)
        for (const ChartRow& row : charts.monthly) {
            // Rows are in rank order, so the first one that is not rank 1 ends the winners. Groups
            // that share a first place are credited with a win apiece.
            if (row.rank != 1) break;
            auto it = std::find_if(tally.begin(), tally.end(),
                                   [&](const Tally& t) { return t.name == row.standing.name; });
            // push_back may move the elements and leave the old iterator invalid, so it is taken
            // again from the end.
            if (it == tally.end()) tally.push_back({row.standing.name, 0}), it = tally.end() - 1;
            ++it->wins;
        }
    // equal counts stand in name order, as ties do in every chart
    std::sort(tally.begin(), tally.end(), [](const Tally& a, const Tally& b) {
        const std::string la = lower_case(a.name), lb = lower_case(b.name);
        // Names that differ just in case fall through to the exact comparison, and names in the
        // tally are distinct, so the order is fully settled.
        return a.wins != b.wins ? a.wins > b.wins : la != lb ? la < lb : a.name < b.name;
    });
    std::string text = "Monthly wins:";
    for (std::size_t i = 0; i < tally.size(); ++i) {
        text += " " + tally[i].name + " " + std::to_string(tally[i].wins);
        text += i + 1 < tally.size() ? "," : ".";
    }
    // the current run of wins, when there is one of two or more
    const auto& latest = almanac.charts.back().monthly;
    if (!latest.empty()) {
        int streak = 0;
        // Testing k before lowering it lets the unsigned index run down to 0 and stop. The walk
        // goes from the newest chart back until a month the latest leader did not win.
        for (std::size_t k = almanac.charts.size(); k-- > 0;) {
            const auto& monthly = almanac.charts[k].monthly;
            // A shared first place counts as a win here too, so a tie does not break the run.
            const bool won = std::any_of(monthly.begin(), monthly.end(), [&](const ChartRow& r) {
                return r.rank == 1 && r.standing.name == latest[0].standing.name;
            });
            if (!won) break;
            ++streak;
        }
        // A run of one would say no more than the table does, so it goes unmentioned.
        if (streak > 1)
            text +=
                " " + latest[0].standing.name + " have won the last " + std::to_string(streak) + " in a row.";
    }
    if (any_tie) text += " A first place shared by two groups is marked \"=\" on both names.";
    out.push_back("");
    for (const std::string& line : wrap(text, comment_width)) out.push_back("  " + line);
    return out;
}

// The month's releases with the most points, ties in date order.
std::vector<std::string> stats_top_releases(const Almanac& almanac, std::size_t count) {
    // Works on a copy so the sort leaves the history as it was. count must be at least 1, because
    // the loop compares the row at count with the one before it.
    std::vector<HistoryRelease> releases = almanac.months.back().releases;
    std::stable_sort(releases.begin(), releases.end(),
                     [](const HistoryRelease& a, const HistoryRelease& b) { return a.tenths > b.tenths; });
    std::vector<std::string> out;
    out.push_back(with_right("  PLACE  RELEASE                            GROUP", "POINTS", 78));
    out.push_back(thin_rule);
    // a tie at the last place keeps every release of it
    for (std::size_t i = 0;
         i < releases.size() && (i < count || releases[i].tenths == releases[i - 1].tenths); ++i) {
        // With count 2 and points 90, 80, 80, 70 the loop writes three rows: the third equals the
        // second, and the fourth ends it.
        const bool tied = i > 0 && releases[i].tenths == releases[i - 1].tenths;
        char head[16];
        // A tied row has nine blanks in place of its number, the width of the numbered form.
        // Numbering follows the position, so the places run 1, 2, blank, 4 when the third row ties
        // with the second.
        std::snprintf(head, sizeof head, tied ? "         " : "  %4zu.  ", i + 1);
        // a long title wraps onto the next lines, as in the group sections
        const std::vector<std::string> title = wrap(releases[i].title, 33);
        std::string text = head + title[0];
        // The title fills at most columns 10 to 42 unless one word is longer, and the group starts
        // after 45, so the padding keeps the two apart.
        text.resize(45, ' ');
        out.push_back(with_right(text + releases[i].group, charts_points(releases[i].tenths), 78));
        for (std::size_t k = 1; k < title.size(); ++k) out.push_back("         " + title[k]);
    }
    out.push_back(thin_rule);
    return out;
}

// "ISSUE N" in the three-row lettering of page 1, centred.
std::vector<std::string> stats_issue_lettering(int number) {
    struct Glyph {
        char key;
        // The three rows of a glyph must have the same width, blanks included, or the letters
        // after it would be out of line from row to row.
        const char* rows[3];
    };
    // \xDB full block, \xDF upper half, \xDC lower half
    static const Glyph glyphs[] = {
        {'I', {"\xDF\xDB\xDF", " \xDB ", "\xDF\xDF\xDF"}},
        {'S', {"\xDC\xDF\xDF\xDF\xDF", " \xDF\xDF\xDF\xDC", "\xDF\xDF\xDF\xDF "}},
        {'U', {"\xDB   \xDB", "\xDB   \xDB", " \xDF\xDF\xDF "}},
        {'E', {"\xDB\xDF\xDF\xDF\xDF", "\xDB\xDF\xDF\xDF ", "\xDF\xDF\xDF\xDF\xDF"}},
        {'0', {"\xDB\xDF\xDF\xDF\xDB", "\xDB   \xDB", "\xDF\xDF\xDF\xDF\xDF"}},
        {'1', {" \xDC\xDB ", "  \xDB ", " \xDF\xDF\xDF"}},
        {'2', {"\xDF\xDF\xDF\xDF\xDB", "\xDC\xDF\xDF\xDF\xDF", "\xDF\xDF\xDF\xDF\xDF"}},
        {'3', {"\xDF\xDF\xDF\xDF\xDB", " \xDF\xDF\xDF\xDB", "\xDF\xDF\xDF\xDF\xDF"}},
        {'4', {"\xDB   \xDB", "\xDF\xDF\xDF\xDF\xDB", "    \xDF"}},
        {'5', {"\xDB\xDF\xDF\xDF\xDF", "\xDF\xDF\xDF\xDF\xDC", "\xDF\xDF\xDF\xDF "}},
        {'6', {"\xDB\xDF\xDF\xDF\xDF", "\xDB\xDF\xDF\xDF\xDB", "\xDF\xDF\xDF\xDF\xDF"}},
        {'7', {"\xDF\xDF\xDF\xDF\xDB", "   \xDC\xDF", "   \xDF "}},
        {'8', {"\xDB\xDF\xDF\xDF\xDB", "\xDB\xDF\xDF\xDF\xDB", "\xDF\xDF\xDF\xDF\xDF"}},
        {'9', {"\xDB\xDF\xDF\xDF\xDB", "\xDF\xDF\xDF\xDF\xDB", "\xDF\xDF\xDF\xDF\xDF"}},
    };
    const std::string text = "ISSUE " + std::to_string(number);
    std::vector<std::string> rows(3);
    // A space adds three columns and the digit after it adds its usual one, which makes the four.
    // The first letter gets no gap because the rows are still empty.
    for (char c : text) {
        // one column between letters, four between the words
        for (std::string& row : rows)
            if (!row.empty()) row += c == ' ' ? "   " : " ";
        if (c == ' ') continue;
        // A character without a glyph draws nothing, so the table has to cover the letters of
        // "ISSUE" and the ten digits.
        for (const Glyph& g : glyphs)
            if (g.key == c)
                for (int r = 0; r < 3; ++r) rows[static_cast<std::size_t>(r)] += g.rows[r];
    }
    const std::size_t width = rows[0].size();
    // "ISSUE 7" is 27 + 4 + 5 = 36 columns wide, so it is indented by (80 - 36) / 2 = 22. The min
    // keeps the unsigned subtraction from wrapping when the lettering is wider than the page.
    const std::string indent((page_width - std::min<std::size_t>(width, page_width)) / 2, ' ');
    for (std::string& row : rows) {
        // The shared indent goes on before the trailing blanks come off; trimming first would lose
        // the common width it was worked out from.
        row = indent + row;
        while (!row.empty() && row.back() == ' ') row.pop_back();
    }
    return rows;
}

// Page 10's table: the first two of every finished yearly chart.
std::vector<std::string> stats_years_of_honour(const Almanac& almanac) {
    std::vector<std::string> out;
    out.push_back(
        with_right(with_right("  YEAR   GROUP OF THE YEAR", "POINTS", 42) + "   RUNNER-UP", "POINTS", 78));
    out.push_back(thin_rule);
    for (std::size_t k = 0; k < almanac.months.size(); ++k) {
        // a year is decided by its December issue
        if (almanac.months[k].month != 12) continue;
        const auto& yearly = almanac.charts[k].yearly;
        std::string text = "  " + std::to_string(almanac.months[k].year) + "   " + yearly[0].standing.name;
        text = with_right(text, charts_points(yearly[0].standing.tenths), 42);
        if (yearly.size() > 1) {
            text += "   " + yearly[1].standing.name;
            text = with_right(text, charts_points(yearly[1].standing.tenths), 78);
        }
        out.push_back(text);
    }
    // what each year was: its issues and its margin
    std::string text;
    std::size_t first = 0;
    for (std::size_t k = 0; k < almanac.months.size(); ++k) {
        // first is the index of the year's earliest issue. It has to be updated before months
        // other than December are skipped. If issue 1 appeared in October, its year counts issues
        // 1 to 3.
        if (k > 0 && almanac.months[k].year != almanac.months[k - 1].year) first = k;
        if (almanac.months[k].month != 12) continue;
        const auto& yearly = almanac.charts[k].yearly;
        text += (text.empty() ? "" : " ") + std::to_string(almanac.months[k].year) + " counts issues " +
                std::to_string(almanac.months[first].issue) + " to " +
                std::to_string(almanac.months[k].issue) + " (" +
                charts_month_name(almanac.months[first].month) + " to December)";
        // With a single group in the yearly chart there is no margin to name, and the sentence
        // ends after the months.
        if (yearly.size() > 1)
            text +=
                (yearly[1].rank == 1
                     ? ", a shared first place"
                     : ", won by " + charts_points(yearly[0].standing.tenths - yearly[1].standing.tenths) +
                           " points");
        text += ".";
    }
    if (text.empty()) text = "No year has ended yet: the first is decided by its December issue.";
    out.push_back("");
    for (const std::string& line : wrap(text, comment_width)) out.push_back("  " + line);
    return out;
}

// Page 1's bars: the releases of every month of the issue's year so far.
std::vector<std::string> stats_releases_by_month(const Almanac& almanac) {
    std::vector<std::string> out;
    for (const HistoryIssue& m : almanac.months) {
        if (m.year != almanac.identity.year) continue;
        const int count = static_cast<int>(m.releases.size());
        char head[32];
        std::snprintf(head, sizeof head, "    %.3s  %4d  ", charts_month_names[m.month - 1], count);
        // a block stands for two releases, a half block for one
        std::string bar(static_cast<std::size_t>(std::min(count / 2, 62)), '\xDB');
        // 7 releases give three full blocks and a half one. The bar stops at 62 cells, so after
        // the 15 columns of the label it ends at column 77; the test keeps a half block from
        // making it 63.
        if (count % 2 == 1 && count / 2 < 62) bar += '\xDD';
        out.push_back(head + bar);
    }
    return out;
}

std::vector<PageLine> stats_calendar(const IssueData& issue) {
    struct Entry {
        const Release* release;
        const Group* group;
    };
    // The entries point into the issue, which therefore has to stay in place while the table is
    // built.
    std::vector<Entry> entries;
    for (const Group& g : issue.groups)
        for (const Release& r : g.releases) entries.push_back({&r, &g});
    // A stable sort keeps several releases of one group on the same day in the order the issue
    // lists them.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int da = voting_date_order(issue.month, a.release->date),
                  db = voting_date_order(issue.month, b.release->date);
        return da != db ? da < db : a.group->name < b.group->name;
    });
    // The title starts after 2 + 5 + 2 + 30 = 39 columns: blanks, date, blanks and group name.
    constexpr int group_width = 30, calendar_title = title_column + group_width;
    std::vector<PageLine> out;
    out.push_back(
        {with_right("  DATE   GROUP                         RELEASE", "POINTS", 78), issue.path, 0});
    out.push_back({thin_rule, issue.path, 0});
    std::string last_date;
    for (const Entry& e : entries) {
        // The width is 78 - 39 - 7 = 32, which ends a title at column 71 and leaves room for a
        // blank and six characters of points.
        const auto lines = wrap(e.release->title, 78 - calendar_title - 7);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string text(calendar_title, ' ');
            if (i == 0) {
                // A date equal to that of the entry before is replaced by five blanks, so a day is
                // printed once at the top of its entries.
                std::string lead = "  " +
                                   (e.release->date == last_date ? std::string(5, ' ') : e.release->date) +
                                   "  " + e.group->name;
                // Besides padding, this cuts a group name longer than 30 characters so that it
                // cannot push the title out of its column.
                lead.resize(calendar_title, ' ');
                text = with_right(lead + lines[i], charts_points(e.release->tenths), 78);
            } else {
                text += lines[i];
            }
            out.push_back({text, issue.path, e.release->line});
        }
        last_date = e.release->date;
    }
    out.push_back({thin_rule, issue.path, 0});
    return out;
}

namespace {

// A line of prose: two spaces, then text.
bool is_prose(const std::string& text) {
    // The size test guards text[2]. Deeper indentation fails the last blank test, which keeps
    // centred headings and indented tables out of the rewrapping.
    return text.size() > 2 && text[0] == ' ' && text[1] == ' ' && text[2] != ' ' && text.rfind("@@", 0) != 0;
}

// A paragraph of prose whose placeholders changed its line lengths is wrapped
// again, so the editor never counts the width of a filled-in number. Each
// new line points back to the source line of its first word.
void rewrap_filled_prose(std::vector<PageLine>& page, std::size_t from, const std::vector<bool>& filled) {
    // Lines before from are copied unchanged, and filled is indexed relative to from; it needs an
    // entry for every line from there on.
    std::vector<PageLine> out(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(from));
    std::size_t i = from;
    while (i < page.size()) {
        std::size_t end = i;
        bool any = false;
        while (end < page.size() && is_prose(page[end].text)) any = any || filled[end - from], ++end;
        // A lone line, or a run where nothing was filled, keeps its breaks as written. Just one
        // line is copied, and the next round judges what is left of the run in the same way.
        if (end - i < 2 || !any) {
            out.push_back(page[i]);
            ++i;
            continue;
        }
        std::string current;
        int current_line = 0;
        for (std::size_t k = i; k < end; ++k) {
            std::size_t pos = 0;
            const std::string& text = page[k].text;
            while ((pos = text.find_first_not_of(' ', pos)) != std::string::npos) {
                const auto stop = std::min(text.find(' ', pos), text.size());
                const std::string word = text.substr(pos, stop - pos);
                // current already holds the two blanks of indentation, so the limit of 78 leaves
                // two columns free at the right edge.
                if (!current.empty() &&
                    current.size() + 1 + word.size() > static_cast<std::size_t>(page_width - 2)) {
                    out.push_back(PageLine{current, page[i].file, current_line});
                    current.clear();
                }
                if (current.empty())
                    current = "  " + word, current_line = page[k].line;
                else
                    current += " " + word;
                pos = stop;
            }
        }
        if (!current.empty()) out.push_back(PageLine{current, page[i].file, current_line});
        i = end;
    }
    page = std::move(out);
}

}  // namespace

// Makes two passes: the first gives the raw prose to the claim check when warnings are wanted, the
// second builds the page. Rewrapping comes last because it needs to know which lines were filled.
std::vector<PageLine> pages_expand(const SourceFile& source, const PageContext& context) {
    if (context.warnings != nullptr) {
        // the prose paragraphs as written: lines of two spaces and a word, not
        // the art, the boxes and the headings of block and line characters
        std::vector<SourceLine> paragraph;
        // The step past the last line hands over a paragraph that runs to the end of the source;
        // the size test on the next line guards it.
        for (std::size_t i = 0; i <= source.lines.size(); ++i) {
            const bool prose = i < source.lines.size() && is_prose(source.lines[i].text) &&
                               static_cast<unsigned char>(source.lines[i].text[2]) < 128;
            if (prose) {
                paragraph.push_back(source.lines[i]);
            } else if (!paragraph.empty()) {
                text_warn_unbacked(paragraph, source.path, *context.warnings, context.almanac);
                paragraph.clear();
            }
        }
    }
    std::vector<PageLine> page;
    std::vector<bool> filled;  // per page line: did placeholders fill it
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        const SourceLine& line = source.lines[i];
        // Lines that a directive added in the round before get their false here, which keeps
        // filled in step with page.
        filled.resize(page.size(), false);
        if (line.text.rfind("@@", 0) != 0) {
            // Without chart data a page can still be built as long as it has neither placeholders
            // nor directives; the text is then taken over as it stands.
            if (context.almanac == nullptr) {
                if (line.text.find("{{") != std::string::npos)
                    throw BuildError(source.path, line.number, static_cast<int>(line.text.find("{{")) + 1,
                                     "a placeholder needs the chart data: build the whole issue");
                page.push_back(PageLine{line.text, source.path, line.number});
                continue;
            }
            text_check_identity(line.text, source.path, line.number, *context.almanac, *context.faults,
                                i + 1 < source.lines.size() ? source.lines[i + 1].text : "");
            page.push_back(
                PageLine{text_fill(line.text, source.path, line.number, *context.almanac, *context.faults),
                         source.path, line.number});
            filled.resize(page.size(), false);
            // Asked of the source line, since a placeholder that was filled can no longer be seen
            // in the page line.
            filled.back() = line.text.find("{{") != std::string::npos;
            continue;
        }
        std::string what = line.text.substr(2);
        // When nothing but blanks follows the "@@", find gives npos and the erase empties the
        // string, which ends as an unknown directive below.
        what.erase(0, what.find_first_not_of(' '));
        while (!what.empty() && what.back() == ' ') what.pop_back();
        // The name is checked before the chart data, so a misspelt directive is reported as such
        // even when a page is built alone. A new directive needs an entry here and a branch below:
        // without the branch it would fall into the last else and print the group sections.
        const bool known = what == "monthly-chart" || what == "yearly-chart" || what == "alltime-chart" ||
                           what == "group-sections" || what == "release-calendar" ||
                           what == "group-of-the-month" || what == "group-of-the-year" ||
                           what == "releases-by-month" || what == "top-releases" || what == "issue-lettering";
        if (!known) throw BuildError(source.path, line.number, 1, "unknown directive \"@@ " + what + "\"");
        if (context.almanac == nullptr || context.logos == nullptr)
            throw BuildError(source.path, line.number, 1,
                             "\"@@ " + what + "\" needs the chart data: build the whole issue");
        const Almanac& almanac = *context.almanac;
        const IssueData& issue = *almanac.issue;
        const IssueCharts& charts = almanac.current();
        std::vector<std::string> generated;
        if (what == "monthly-chart") {
            generated =
                charts_table("THE MONTHLY CHART  \xFA  " + std::string(charts_month_names[issue.month - 1]) +
                                 " " + std::to_string(issue.year),
                             charts.monthly, 0);
        } else if (what == "yearly-chart") {
            generated = charts_table("THE YEARLY CHART  \xFA  " + std::to_string(issue.year), charts.yearly,
                                     issue.yearly_rows);
        } else if (what == "alltime-chart") {
            generated = charts_table("THE ALL-TIME CHART  \xFA  ISSUES 1 TO " + std::to_string(issue.issue),
                                     charts.alltime, 0);
        } else if (what == "group-of-the-month") {
            generated = stats_months_of_honour(almanac);
        } else if (what == "group-of-the-year") {
            generated = stats_years_of_honour(almanac);
        } else if (what == "issue-lettering") {
            generated = stats_issue_lettering(almanac.identity.number);
        } else if (what == "top-releases") {
            generated = stats_top_releases(almanac, 12);
        } else if (what == "releases-by-month") {
            generated = stats_releases_by_month(almanac);
        } else if (what == "release-calendar") {
            for (PageLine& entry : stats_calendar(issue)) {
                // Entry lines keep their place in the issue file, so a fault in a long row leads
                // to the release and not to the directive.
                if (entry.line == 0) entry = PageLine{entry.text, source.path, line.number};  // its frame
                page.push_back(entry);
            }
            continue;
        } else {
            const auto sections = stats_sections(almanac, *context.logos, *context.faults, context.warnings);
            // The sections bring their own file and line numbers, so they skip the loop below that
            // stamps generated text with the directive's position.
            page.insert(page.end(), sections.begin(), sections.end());
            continue;
        }
        for (std::string& text : generated)
            page.push_back(PageLine{std::move(text), source.path, line.number});
    }
    // Covers the lines of a directive that ended the source; the rewrapping reads one flag per
    // page line.
    filled.resize(page.size(), false);
    rewrap_filled_prose(page, 0, filled);
    return page;
}

// Checks the finished page, after filling and wrapping, for its blank top and bottom, line width,
// length and a stray end marker, and notes the faults at the source lines the page lines came
// from.
void pages_check(const std::vector<PageLine>& page, const std::string& path, std::vector<TextFault>* faults) {
    // Gives a column counted from 1 and needs a line that holds text; a blank one would give 0.
    auto first_text_column = [](const std::string& text) {
        return static_cast<int>(text.find_first_not_of(' ')) + 1;
    };
    for (std::size_t i = 0; i < page.size() && i < 3; ++i)
        if (!blank(page[i].text)) {
            fault_note(faults, BuildError(page[i].file, page[i].line, first_text_column(page[i].text),
                                          "a page begins with three blank lines"));
            // One fault is enough for the top, so the other lines among the first three are not
            // looked at.
            break;
        }
    for (const PageLine& line : page) {
        if (line.text == pages_end_marker)
            fault_note(
                faults,
                BuildError(line.file, line.line, 1,
                           "a line \"<END>\" would end the page here; the build adds the end marker itself"));
        // a placeholder left as written was named by its own fault; its
        // length tells nothing of the filled line's
        if (static_cast<int>(line.text.size()) > page_width && line.text.find("{{") == std::string::npos)
            fault_note(faults,
                       BuildError(line.file, line.line, page_width + 1,
                                  "line is " + std::to_string(line.text.size()) +
                                      " characters long; at most " + std::to_string(page_width) + " fit"));
    }
    if (static_cast<int>(page.size()) > page_lines)
        fault_note(faults, BuildError(page[page_lines].file, page[page_lines].line, 1,
                                      "the page has " + std::to_string(page.size()) + " lines; at most " +
                                          std::to_string(page_lines) + " fit"));
    if (page.size() < 3) {
        const int next = page.empty() ? 1 : page.back().line + 1;
        fault_note(faults, BuildError(path, next, 1, "a page begins with three blank lines"));
        return;
    }
    // Counts blank lines from the end upwards; the size test comes first and stops the count on a
    // page with no text.
    std::size_t trailing = 0;
    while (trailing < page.size() && blank(page[page.size() - 1 - trailing].text)) ++trailing;
    if (trailing == page.size()) return;  // a page of blank lines: its top was the fault
    if (trailing < 2) {
        // point at the last line of text: the blank lines belong after it
        const PageLine& last = page[page.size() - 1 - trailing];
        fault_note(faults, BuildError(last.file, last.line, 1,
                                      "a page ends with two to four blank lines; this one has " +
                                          std::to_string(trailing)));
    }
    if (trailing > 4) {
        // In a page of 10 lines with 6 blank ones at the end, the index is 10 - 6 + 4 = 8: the
        // fifth blank line and the first one too many.
        const PageLine& fifth = page[page.size() - trailing + 4];
        fault_note(faults, BuildError(fifth.file, fifth.line, 1,
                                      "a page ends with two to four blank lines; this one has " +
                                          std::to_string(trailing)));
    }
}

// Writes the text bytes as they are, a newline after each line, and then the marker on a line of
// its own. Nothing is checked here, so pages_check has to come first to catch a text line that
// equals the marker.
std::string pages_encode(const std::vector<PageLine>& page) {
    std::string bytes;
    for (const PageLine& line : page) bytes += line.text + '\n';
    return bytes + pages_end_marker + '\n';
}
