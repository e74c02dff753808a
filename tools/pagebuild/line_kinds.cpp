// line_kinds.cpp -- what each line of a finished page is, for the web
// edition's reading text on narrow screens
//
// The page is 80 columns of code page 437 made for the text window; a
// reader on a phone gets it as a document instead: prose that wraps, tables
// as tables, each logo as one picture, rules as rules and headings as
// headings. The build knows where every line came from (a logo's art points
// into the logo file) and how its tables are laid out, so it says what each
// line is here, once, rather than leaving the browser to guess.
#include "pagebuild.h"

#include <algorithm>
#include <cstddef>

namespace {

// Code page 437 bytes of the block and shade characters and the box's lines.
constexpr unsigned char light_shade = 176, full_block = 219, lower_half = 220, upper_half = 223;
constexpr unsigned char box_vertical = 179, single_rule = 196, double_rule = 205;

bool is_block(unsigned char c) {
    return (c >= light_shade && c <= 178) || (c >= full_block && c <= upper_half);
}
// The single and double box-drawing characters of the code page.
bool is_box(unsigned char c) { return c >= box_vertical && c <= 218 && !is_block(c); }

std::size_t indent_of(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? text.size() : first;
}

bool blank(const std::string& text) { return indent_of(text) == text.size(); }

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool all_of_text(const std::string& text, bool (*test)(unsigned char)) {
    bool any = false;
    for (const char c : text) {
        if (c == ' ') continue;
        if (!test(static_cast<unsigned char>(c))) return false;
        any = true;
    }
    return any;
}

// A line across the page: only rule or box-drawing characters (or dashes).
bool rule_line(const std::string& text) {
    return trimmed(text).size() >= 10 && all_of_text(text, [](unsigned char c) {
               return c == single_rule || c == double_rule || c == '-' || is_box(c);
           });
}

// Block letters: only block and shade characters.
bool art_line(const std::string& text) { return all_of_text(text, is_block); }

// Only `byte`, and at least one of it.
bool all_byte(const std::string& text, unsigned char byte) {
    bool any = false;
    for (const char c : text) {
        if (c == ' ') continue;
        if (static_cast<unsigned char>(c) != byte) return false;
        any = true;
    }
    return any;
}

// A table's column header: two or more words of capitals, after the page's
// margin.
bool header_line(const std::string& text) {
    if (indent_of(text) < 2 || blank(text)) return false;
    int words = 0;
    bool in_word = false;
    for (const char c : trimmed(text)) {
        if (c == ' ') {
            in_word = false;
            continue;
        }
        if (!((c >= 'A' && c <= 'Z') || c == '-' || c == '\'')) return false;
        if (!in_word) ++words;
        in_word = true;
    }
    return words >= 2;
}

// "░▒▓█ THE WORD ON FATHOM": a heading after the shade ramp.
bool ramp_heading(const std::string& text, std::string* title) {
    const std::string body = trimmed(text);
    static const std::string ramp = {char(176), char(177), char(178), char(219), ' '};
    if (body.rfind(ramp, 0) != 0) return false;
    const std::string rest = trimmed(body.substr(ramp.size()));
    if (rest.empty() || !all_of_text(rest, [](unsigned char c) { return !is_block(c) && !is_box(c); }))
        return false;
    *title = rest;
    return true;
}

// "█ WELCOME █" between a line of lower halves and one of upper halves.
bool boxed_heading(const std::vector<PageLine>& page, std::size_t i, std::string* title) {
    if (i == 0 || i + 1 >= page.size()) return false;
    const std::string body = trimmed(page[i].text);
    if (body.size() < 5 || static_cast<unsigned char>(body.front()) != full_block ||
        static_cast<unsigned char>(body.back()) != full_block)
        return false;
    if (!all_byte(page[i - 1].text, lower_half) || !all_byte(page[i + 1].text, upper_half)) return false;
    *title = trimmed(body.substr(1, body.size() - 2));
    return true;
}

// Where the columns of a table start: positions where some line of the
// table (header or row, dot leaders taken as space) has a character after a
// gap that every line leaves blank. A gap of one column splits only where a
// word of the header starts right after it and some row has something under
// that word ("POINTS RELEASES", a name as long as its column), so neither a
// title's spaces nor a header of several words ("GROUP OF THE YEAR" over
// short names) split a column.
std::vector<int> column_starts(const std::vector<PageLine>& page, std::size_t header, std::size_t end) {
    std::vector<bool> used(81, false);
    std::vector<std::string> rows;  // the rows under the header, without their dot leaders
    for (std::size_t i = header; i < end; ++i) {
        std::string text = page[i].text;
        for (std::size_t p = 0; p + 1 < text.size(); ++p)
            if (text[p] == '.' && text[p + 1] == '.') {
                std::size_t q = p;
                while (q < text.size() && text[q] == '.') text[q++] = ' ';
            }
        if (rule_line(text)) continue;
        for (std::size_t p = 0; p < text.size() && p < used.size(); ++p)
            if (text[p] != ' ') used[p] = true;
        if (i != header) rows.push_back(text);
    }
    const std::string& head = page[header].text;
    auto head_at = [&](int p) { return p >= 0 && p < int(head.size()) ? head[std::size_t(p)] : ' '; };
    auto under_word = [&](int p) {
        int word_end = p;
        while (head_at(word_end) != ' ') ++word_end;
        for (const std::string& row : rows)
            for (int q = p; q < word_end && q < int(row.size()); ++q)
                if (row[std::size_t(q)] != ' ') return true;
        return false;
    };
    std::vector<int> starts;
    for (int p = 0; p < int(used.size()); ++p) {
        if (!used[std::size_t(p)] || (p > 0 && used[std::size_t(p) - 1])) continue;
        int gap = 0;
        while (p - gap - 1 >= 0 && !used[std::size_t(p - gap - 1)]) ++gap;
        const bool first = starts.empty();
        const bool split = gap >= 2 || (gap == 1 && head_at(p) != ' ' && under_word(p));
        if (first || split) starts.push_back(p);
    }
    return starts;
}

// A line inside a drawn box: its text without the box's sides.
bool in_box(const std::string& text) {
    return !blank(text) && static_cast<unsigned char>(trimmed(text).front()) == box_vertical;
}
std::string inside_box(const std::string& text) {
    std::string inside = trimmed(text).substr(1);
    if (!inside.empty() && static_cast<unsigned char>(inside.back()) == box_vertical) inside.pop_back();
    return inside.substr(0, inside.find_last_not_of(' ') + 1);
}

// A box of keys and what they do ("F11   switch the music off"): where its
// descriptions start (the indent of a line that goes on under one), and how
// long its longest description is.
struct BoxColumns {
    std::size_t description = std::string::npos;
    std::size_t width = 0;
};

BoxColumns box_columns(const std::vector<PageLine>& page) {
    BoxColumns box;
    for (const PageLine& line : page)
        if (in_box(line.text) && !rule_line(line.text)) {
            const std::string inside = inside_box(line.text);
            if (!blank(inside) && indent_of(inside) > 2)
                box.description = std::min(box.description, indent_of(inside));
        }
    if (box.description == std::string::npos) return box;
    for (const PageLine& line : page)
        if (in_box(line.text) && !rule_line(line.text)) {
            const std::string inside = inside_box(line.text);
            if (inside.size() > box.description)
                box.width = std::max(box.width, inside.size() - box.description);
        }
    return box;
}

// "k\tKEY\tWHAT IT DOES" for a key's line, "k\t\tTEXT" for a line of its own
// under it, "j\t\tTEXT" for one that goes on with the line before: that
// line was full, its next word would not have fitted (a character or two of
// slack, as a writer breaks a line by eye). Any other line of a box is a line
// of its own.
// `before` holds the description of the box's line before.
std::string box_kind(const BoxColumns& box, bool after_box_line, const std::string& inside,
                     std::string* before) {
    const std::size_t at = box.description;
    if (at == std::string::npos || inside.size() <= at || inside[at - 1] != ' ') {
        before->clear();
        return "l\t" + cp437_to_utf8(trimmed(inside));
    }
    const std::string key = trimmed(inside.substr(0, at)), text = trimmed(inside.substr(at));
    std::string code = "k";
    if (key.empty() && after_box_line && !before->empty()) {
        const std::size_t first_word = std::min(text.find(' '), text.size());
        if (before->size() + 1 + first_word + 2 > box.width) code = "j";
    }
    *before = text;
    return code + "\t" + cp437_to_utf8(key) + "\t" + cp437_to_utf8(text);
}

}  // namespace

std::string pages_describe(const std::vector<PageLine>& page, const LogoBook& logos, const IssueData& issue) {
    // The group each logo of the logo file belongs to, by the line its art points to.
    std::map<int, std::string> logo_group;
    for (const auto& [name, art] : logos.art) {
        if (art.empty()) continue;
        for (const Group& group : issue.groups)
            if (group.logo == name) logo_group[art.front().number] = group.name;
    }

    std::vector<std::string> kinds(page.size());
    const BoxColumns box = box_columns(page);
    std::string described_key;  // what the key of the box's last line does
    int blocks = 0;
    int art_block = -1;  // the art block the line before belonged to
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (!kinds[i].empty()) continue;
        const std::string& text = page[i].text;
        std::string title;
        const bool from_logo_file = !logos.path.empty() && page[i].file == logos.path;
        if (from_logo_file || (art_line(text) && !rule_line(text))) {
            if (art_block < 0) art_block = blocks++;
            std::string name;
            if (from_logo_file) {
                const auto group = logo_group.find(page[i].line);
                if (group != logo_group.end()) name = group->second;
            }
            kinds[i] = "a" + std::to_string(art_block) + "\t" + cp437_to_utf8(name);
            continue;
        }
        art_block = -1;
        if (blank(text)) {
            kinds[i] = "-";
        } else if (boxed_heading(page, i, &title)) {
            kinds[i - 1] = "s";
            kinds[i] = "h2\t" + cp437_to_utf8(title);
            kinds[i + 1] = "s";
        } else if (ramp_heading(text, &title)) {
            kinds[i] = "h3\t" + cp437_to_utf8(title);
        } else if (header_line(text) && i + 1 < page.size() &&
                   (rule_line(page[i + 1].text) || (i > 0 && rule_line(page[i - 1].text)))) {
            const int table = blocks++;
            // A rule and a title line above the header make the table's caption.
            if (i >= 2 && kinds[i - 1] == "r" && !blank(page[i - 2].text) &&
                kinds[i - 2].rfind("l", 0) == 0) {
                kinds[i - 2] = "c" + std::to_string(table) + "\t" + cp437_to_utf8(trimmed(page[i - 2].text));
                kinds[i - 1] = "q" + std::to_string(table);
            }
            std::size_t end = i + 1;
            if (end < page.size() && rule_line(page[end].text)) kinds[end++] = "q" + std::to_string(table);
            while (end < page.size() && !blank(page[end].text) && !rule_line(page[end].text))
                kinds[end++] = "d" + std::to_string(table);
            if (end < page.size() && rule_line(page[end].text)) kinds[end++] = "q" + std::to_string(table);
            std::string starts;
            for (const int start : column_starts(page, i, end))
                starts += (starts.empty() ? "" : ",") + std::to_string(start);
            kinds[i] = "t" + std::to_string(table) + "\t" + starts;
            i = end - 1;
        } else if (rule_line(text)) {
            kinds[i] = "r";
        } else if (in_box(text)) {
            kinds[i] = box_kind(box, i > 0 && in_box(page[i - 1].text), inside_box(text), &described_key);
        } else if (indent_of(text) == 2 && trimmed(text).find("   ") == std::string::npos &&
                   std::none_of(text.begin(), text.end(),
                                [](char c) { return is_block(static_cast<unsigned char>(c)); })) {
            kinds[i] = "p";
        } else {
            kinds[i] = "l";
        }
    }
    std::string out;
    for (const std::string& kind : kinds) out += kind + "\n";
    return out;
}
