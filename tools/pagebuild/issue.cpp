// issue.cpp -- the whole issue from its folder of sources
#include "pagebuild.h"

#include "tools/artgen/logo_art.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The ".txt" files of a folder, in name order.
std::vector<fs::path> text_files(const std::string& folder) {
    std::vector<fs::path> present;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.path().extension() == ".txt") present.push_back(entry.path());
    std::sort(present.begin(), present.end());
    return present;
}

// What the data lines at fault leave uncertain: the groups and releases they
// name, or everything when a line names none (the release day, say).
struct ShakyData {
    bool everything = false;
    std::set<std::string> names;  // lower case
    std::set<std::string> lines;  // "charts.txt:5", for the note
};

// The group and the title a line of the chart data or of the history names.
void note_shaky_line(ShakyData& shaky, const TextFault& fault, const SourceFile* source) {
    const SourceLine* line = nullptr;
    if (source != nullptr)
        for (const SourceLine& l : source->lines)
            if (l.number == fault.line) line = &l;
    shaky.lines.insert(fs::path(fault.file).filename().string() + ":" + std::to_string(fault.line));
    if (line == nullptr) {
        shaky.everything = true;
        return;
    }
    const std::string& text = line->text;
    if (text.rfind("group ", 0) == 0) {
        shaky.names.insert(lower_case(text.substr(6)));
        return;
    }
    if (text.rfind("release ", 0) == 0) {
        // release MM-DD POINTS TITLE, in the block of the "group" line above it
        const auto date_end = text.find(' ', 8);
        const auto points_end = date_end == std::string::npos ? date_end : text.find(' ', date_end + 1);
        if (points_end != std::string::npos) shaky.names.insert(lower_case(text.substr(points_end + 1)));
        for (const SourceLine& l : source->lines)
            if (l.number < fault.line && l.text.rfind("group ", 0) == 0) line = &l;
        if (line->text.rfind("group ", 0) == 0)
            shaky.names.insert(lower_case(line->text.substr(6)));
        else
            shaky.everything = true;
        return;
    }
    // MM-DD POINTS GROUP | TITLE of the history
    const auto bar = text.find(" | ");
    const auto date_end = text.find(' ');
    const auto points_end = date_end == std::string::npos ? date_end : text.find(' ', date_end + 1);
    if (bar == std::string::npos || points_end == std::string::npos || points_end >= bar) {
        shaky.everything = true;
        return;
    }
    shaky.names.insert(lower_case(text.substr(points_end + 1, bar - points_end - 1)));
    shaky.names.insert(lower_case(text.substr(bar + 3)));
}

// Whether a fault of the prose is a claim about the data, and if so whether
// it rests on what the data at fault leaves uncertain. A claim about one
// group's own points or releases stands on that group's lines alone; a place,
// a movement, a lead, a count or a sum stands on every line.
bool rests_on_shaky_data(const TextFault& fault, const ShakyData& shaky) {
    const std::string& m = fault.message;
    static const char* const not_found[] = {"no release of this month is called \"",
                                            "no release of this month has \"", "\" is not in that chart",
                                            "\" has never charted", "\" never charted before"};
    bool missing = false;
    for (const char* phrase : not_found) missing = missing || m.find(phrase) != std::string::npos;
    const std::string says = "the text says \"", gives = "\" but the data gives ";
    const auto gives_at = m.find(gives);
    if (!missing && (m.rfind(says, 0) != 0 || gives_at == std::string::npos)) return false;
    const std::string lowered = lower_case(m);
    for (const std::string& name : shaky.names)
        if (lowered.find("\"" + name + "\"") != std::string::npos ||
            lowered.find(":" + name + " = ") != std::string::npos)
            return true;
    if (missing) return shaky.everything;
    // the expression: "words:monthly.points:Fathom"
    std::string expression = m.substr(gives_at + gives.size());
    expression = expression.substr(0, expression.find(" = \""));
    if (expression.rfind("words:", 0) == 0 || expression.rfind("Words:", 0) == 0) expression.erase(0, 6);
    const auto colon = expression.find(':');
    std::string head = expression.substr(0, colon);
    head = head.substr(0, head.find('@'));
    const std::string field = head.substr(head.rfind('.') == std::string::npos ? 0 : head.rfind('.') + 1);
    static const std::set<std::string> identity = {"issue",     "month",      "MONTH",  "year",
                                                   "prev",      "next",       "window", "yearly-basis",
                                                   "year-span", "yearly-rows"};
    if (colon == std::string::npos)
        return identity.count(head.substr(0, head.find('.'))) == 0 && head != "day";
    if (expression.size() > colon + 1 && expression[colon + 1] == '#') return true;
    if (shaky.everything) return true;
    static const std::set<std::string> own = {"points", "releases",    "first", "first-month",
                                              "months", "months-year", "away",  "last-month",
                                              "best",   "best-month",  "date",  "group"};
    return own.count(field) == 0;
}

// A paragraph kept from an earlier issue is named from its first line, with
// its last, so the editor reads the whole of it again, not the line its mark
// stands on: prose lines of a page, or the "comment" lines of a group.
void name_whole_paragraph(TextFault& fault) {
    if (fault.message.rfind("this paragraph was written for issue ", 0) != 0) return;
    SourceFile source;
    try {
        source = source_read(fault.file);
    } catch (const BuildError&) {
        return;
    }
    auto in_paragraph = [&](int number) {
        if (number < 1 || number > static_cast<int>(source.lines.size())) return false;
        const std::string& text = source.lines[static_cast<std::size_t>(number - 1)].text;
        if (text.rfind("comment ", 0) == 0) return text.find_first_not_of(' ', 8) != std::string::npos;
        return text.size() > 2 && text[0] == ' ' && text[1] == ' ' && text[2] != ' ';
    };
    if (!in_paragraph(fault.line)) return;
    int first = fault.line, last = fault.line;
    while (in_paragraph(first - 1)) --first;
    while (in_paragraph(last + 1)) ++last;
    if (first == last) return;
    const std::string& text = source.lines[static_cast<std::size_t>(first - 1)].text;
    fault.message = "the paragraph of lines " + std::to_string(first) + " to " + std::to_string(last) +
                    fault.message.substr(std::string("this paragraph").size());
    fault.line = first;
    fault.column = static_cast<int>(text.find_first_not_of(' ', text.rfind("comment ", 0) == 0 ? 8 : 0)) + 1;
}

// "01" .. "99": how the pages' files are numbered.
std::string two_digits(int n) {
    const std::string digits = std::to_string(n);
    return n < 10 ? "0" + digits : digits;
}

}  // namespace

std::vector<std::string> pagebuild_warnings;

std::map<std::string, std::string> pagebuild_issue(const std::string& source_dir) {
    pagebuild_warnings.clear();
    const std::string dir = source_dir.empty() || source_dir.back() == '/' ? source_dir : source_dir + "/";
    // every source is read and checked whatever the others hold, and every
    // fault is gathered, so that one run lists them all
    std::vector<TextFault> faults;
    auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const BuildError& error) {
            faults.push_back({error.file, error.line, error.column, error.message});
            return false;
        }
    };

    // the issue's number and month: one file beside the folder of pages
    IssueFile identity;
    IssueData issue;
    History history;
    LogoBook logos;
    const bool have_identity =
        attempt([&] { identity = issue_read_identity(source_read(dir + "../issue.txt")); });
    bool have_data = false;
    SourceFile data_source, history_source;
    if (have_identity)
        have_data = attempt([&] {
            data_source = source_read(dir + "charts.txt");
            issue = charts_read_issue(data_source, identity, &faults);
        });
    else
        attempt([&] { source_read(dir + "charts.txt"); });
    const bool have_history = attempt([&] {
        history_source = source_read(dir + "history.txt");
        history = history_read(history_source, &faults);
    });
    // the logos are lettered from their designs at every build, so there is
    // one place to change a logo and nothing lettered can go stale
    // (designs at fault leave the pages to be checked without logos)
    if (!attempt([&] { logos = logos_letter(dir + "../art/logo-designs.txt"); })) logos.lettered = false;
    std::unique_ptr<Almanac> almanac;
    if (have_data && have_history)
        attempt(
            [&] { almanac = std::make_unique<Almanac>(almanac_build(identity, issue, history, &faults)); });
    // a release line at fault is left out of the sums, so the claims that
    // rest on it would fail with it: those wait until the data reads, and
    // every other claim is checked against the data as it reads now
    ShakyData shaky;
    for (const TextFault& f : faults) {
        const std::string file = fs::path(f.file).filename().string();
        if (f.message.find("logo") != std::string::npos) continue;  // a logo adds nothing up
        // an exact copy is left out: the sums are those the editor meant
        if (f.message.find("(this copy is left out)") != std::string::npos) continue;
        if (file == "charts.txt") note_shaky_line(shaky, f, &data_source);
        if (file == "history.txt") note_shaky_line(shaky, f, &history_source);
        if (file == "issue.txt") shaky.everything = true;
    }
    const bool data_whole = shaky.lines.empty() && !shaky.everything;
    std::vector<TextFault> warnings;
    const PageContext context{almanac.get(), &logos, &faults, &warnings};

    // every page and the ticker are filled and checked, so that one run lists
    // every line whose placeholders, names of issues and months or page rules
    // are wrong; without the chart data they are read for their characters
    // the menu says how many pages there are; when it does not read, the
    // pages present are checked all the same
    IssueShape shape;
    attempt([&] { shape = menu_read(source_read(dir + "menu.txt"), &faults); });
    int page_total = shape.page_count;
    if (page_total == 0)
        for (const fs::path& path : text_files(source_dir))
            if (path.filename().string() == "page" + two_digits(page_total + 1) + ".txt") ++page_total;
    std::vector<std::pair<std::string, std::vector<PageLine>>> pages;
    for (int n = 1; n <= page_total; ++n) {
        const std::string name = "page" + two_digits(n);
        const std::string path = dir + name + ".txt";
        attempt([&] {
            const SourceFile source = source_read(path);
            if (context.almanac == nullptr || context.logos == nullptr) return;
            std::vector<PageLine> page = pages_expand(source, context);
            pages_check(page, path, &faults);
            pages.emplace_back(name, std::move(page));
        });
    }
    std::vector<std::string> messages;
    attempt([&] {
        const SourceFile source = source_read(dir + "ticker.txt");
        if (almanac != nullptr) messages = ticker_check(source, almanac.get(), &faults, &warnings);
    });
    // printed by the tool after the faults, so that the faults lead
    for (const TextFault& w : warnings)
        pagebuild_warnings.push_back(w.file + ":" + std::to_string(w.line) + ":" + std::to_string(w.column) +
                                     ": warning: " + w.message);

    // a ".txt" file of the folder that the build does not read is a page
    // nobody would see
    std::vector<std::string> read;
    for (const std::string& path : source_paths_read) read.push_back(fs::path(path).filename().string());
    for (const fs::path& path : text_files(source_dir)) {
        if (std::find(read.begin(), read.end(), path.filename().string()) != read.end()) continue;
        std::string sources;
        for (const std::string& name : read)
            if (name != "issue.txt" && name != "logo-designs.txt")
                sources += (sources.empty() ? "" : ", ") + name;
        if (path.filename() == "logos.txt")
            faults.push_back(
                {path.string(), 0, 0,
                 "the build letters the logos from content/art/logo-designs.txt itself: change a "
                 "logo there and remove this file"});
        else
            faults.push_back({path.string(), 0, 0,
                              "the issue build does not read this file (its sources are " + sources +
                                  "): give it one of those names or move it out of the folder"});
    }
    if (!data_whole) {
        // each claim held back is named, so that none is forgotten once the data reads
        std::map<std::string, std::vector<int>> held;  // file -> lines
        const auto claims = std::stable_partition(faults.begin(), faults.end(), [&](const TextFault& f) {
            if (!rests_on_shaky_data(f, shaky)) return true;
            held[f.file].push_back(f.line);
            return false;
        });
        faults.erase(claims, faults.end());
        std::string at_fault;
        for (const std::string& line : shaky.lines) at_fault += (at_fault.empty() ? "" : ", ") + line;
        for (auto& [file, lines] : held) {
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
            std::string list;
            for (int line : lines) list += (list.empty() ? "" : ", ") + std::to_string(line);
            pagebuild_warnings.push_back(file + ": note: " + std::to_string(lines.size()) +
                                         (lines.size() == 1 ? " line's claim waits" : " lines' claims wait") +
                                         " until the data at fault reads (" + at_fault +
                                         "), as it rests on it: line" + (lines.size() == 1 ? " " : "s ") +
                                         list);
        }
    }
    for (TextFault& f : faults) name_whole_paragraph(f);
    text_throw(faults);

    std::map<std::string, std::string> outputs;
    for (const auto& [name, page] : pages) {
        const std::string bytes = pages_encode(page);
        outputs[name + ".cp437"] = bytes;
        outputs[name + ".txt"] = cp437_to_utf8(bytes);
        outputs[name + ".lines"] = pages_describe(page, logos, issue);
    }
    outputs["ticker.cp437"] = ticker_encode(messages);
    outputs["issue.shape"] = issue_shape_write(shape);
    outputs["next-history.txt"] = history_write(history, almanac->months.back());
    return outputs;
}
