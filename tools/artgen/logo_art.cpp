// logo_art.cpp -- the block alphabet, its styles and the logos' frames
#include "tools/artgen/logo_art.h"
#include "content/cp437.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace {

// ---- the block alphabet: five pixel rows, '#' is ink ----

struct BlockLetter {
    char c;
    // The rows of one letter share one length. set_word takes a letter's width from the first row,
    // and word_grid appends row by row, so a shorter row would shift the letters after it on that
    // row alone.
    const char* rows[5];
};

// Most letters are four pixels wide; the ones whose diagonals need room (A M
// N Q T V W X Y Z) are five, I and 1 three. O is round where 0 is slashed, so
// they differ in a name.
constexpr BlockLetter block_alphabet[] = {
    {'A', {"..#..", ".#.#.", "#...#", "#####", "#...#"}},
    {'B', {"###.", "#..#", "###.", "#..#", "###."}},
    {'C', {".###", "#...", "#...", "#...", ".###"}},
    {'D', {"###.", "#..#", "#..#", "#..#", "###."}},
    {'E', {"####", "#...", "###.", "#...", "####"}},
    {'F', {"####", "#...", "###.", "#...", "#..."}},
    {'G', {".###", "#...", "#.##", "#..#", ".###"}},
    {'H', {"#..#", "#..#", "####", "#..#", "#..#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'J', {"...#", "...#", "...#", "#..#", ".##."}},
    {'K', {"#..#", "#.#.", "##..", "#.#.", "#..#"}},
    {'L', {"#...", "#...", "#...", "#...", "####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#"}},
    {'O', {".##.", "#..#", "#..#", "#..#", ".##."}},
    // P's bowl is square: a rounded one, set off the bar by a shade in some
    // styles, reads as F
    {'P', {"####", "#..#", "####", "#...", "#..."}},
    {'Q', {".###.", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"###.", "#..#", "###.", "#.#.", "#..#"}},
    {'S', {".###", "#...", ".##.", "...#", "###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#..#", "#..#", "#..#", "#..#", ".##."}},
    {'V', {"#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    // W's middle stroke stands up to the baseline and the outer strokes meet
    // it there, so that in half blocks it is no notched H
    {'W', {"#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'Y', {"#...#", ".#.#.", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "...#.", "..#..", ".#...", "#####"}},
    {'0', {".##.", "#.##", "##.#", "#..#", ".##."}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {".##.", "#..#", "..#.", ".#..", "####"}},
    {'3', {"###.", "...#", ".##.", "...#", "###."}},
    {'4', {"#..#", "#..#", "####", "...#", "...#"}},
    {'5', {"####", "#...", "###.", "...#", "###."}},
    {'6', {".##.", "#...", "###.", "#..#", ".##."}},
    {'7', {"####", "...#", "..#.", ".#..", ".#.."}},
    {'8', {".##.", "#..#", ".##.", "#..#", ".##."}},
    {'9', {".##.", "#..#", ".###", "...#", ".##."}},
    {'-', {"...", "...", "###", "...", "..."}},
    {'.', {".", ".", ".", ".", "#"}},
    {'!', {"#", "#", "#", ".", "#"}},
    {'\'', {"#", "#", ".", ".", "."}},
    {' ', {"..", "..", "..", "..", ".."}},
};

// Matches exactly, so a lowercase letter gives a null pointer. word_grid and set_word use the
// result unchecked: they rely on logo_art_build having tested each character of a word before it
// is stored.
const BlockLetter* find_letter(char c) {
    for (const BlockLetter& letter : block_alphabet)
        if (letter.c == c) return &letter;
    return nullptr;
}

// ---- characters of the pages' font, as code points ----

constexpr char32_t full_block = U'\u2588', upper_half = U'\u2580', lower_half = U'\u2584';
constexpr char32_t medium_shade = U'\u2592', dark_shade = U'\u2593';

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) cp437_append_utf8(out, c);
    return out;
}

// Decodes UTF-8 text; false when it is not well formed.
bool decode(const std::string& text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes, from the lead's top bits. A stray continuation byte
        // and the lead of a four-byte sequence both give -1, which is tested before it takes part
        // in the length check.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : -1;
        if (extra < 0 || i + extra >= text.size()) return false;
        // Keeps the lead's payload bits; each continuation byte then adds six. For the full block
        // E2 96 88, 0xE2 & 0x0F is 2, the next byte makes it 0x96 and the last 0x2588.
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : (b & 0x0F);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            c = (c << 6) | (next & 0x3F);
        }
        out += c;
        i += 1 + extra;
    }
    return true;
}

// ---- a word as a pixel grid, then in a style ----

using Grid = std::vector<std::string>;  // five rows of '#' and '.'

// Sets the letters side by side with gap blank columns between them and none after the last: "HI"
// with a gap of 1 is 4 + 1 + 3 = 8 columns. An empty word gives five empty rows.
Grid word_grid(const std::string& word, int gap) {
    Grid grid(5);
    for (std::size_t i = 0; i < word.size(); ++i) {
        const BlockLetter* letter = find_letter(word[i]);
        for (int r = 0; r < 5; ++r) {
            if (i > 0) grid[r].append(gap, '.');
            grid[r] += letter->rows[r];
        }
    }
    return grid;
}

// A place outside the grid counts as blank. The styles depend on this: half reads a sixth row,
// shadow reads a sixth row and one more column, and edge looks at the pixel to the right of the
// last.
bool ink(const Grid& grid, int r, int c) {
    return r >= 0 && r < static_cast<int>(grid.size()) && c >= 0 && c < static_cast<int>(grid[r].size()) &&
           grid[r][c] == '#';
}

struct Design {
    std::string name;
    // The number of the "===" line, kept for faults that show only once the whole logo is known,
    // such as a missing word or too wide a line.
    int line = 0;
    std::string style = "solid";
    // Indexed by pixel row, so it must hold five shades. Only the double style reads it; a ramp
    // given with another style is checked and then has no effect.
    std::u32string ramp = std::u32string(5, full_block);
    std::string frame = "none";
    // Held as code points, so that its size is the number of characters it takes on the line,
    // which the frame arithmetic in draw needs.
    std::u32string frame_text;
    std::vector<std::string> words;
};

// Gives three rows for half, six for shadow and five for the others. With a grid of W columns a
// row is W characters in half and solid, W + 1 in shadow and 2W in double, edge and pair. The word
// must hold only letters of the alphabet.
std::vector<std::u32string> set_word(const Design& design, const std::string& word) {
    // Shadow needs two columns between letters: one takes the shade of the left letter, the other
    // stays blank so that the shade does not touch the next letter.
    const Grid grid = word_grid(word, design.style == "shadow" ? 2 : 1);
    const int width = static_cast<int>(grid[0].size());
    std::vector<std::u32string> rows;
    if (design.style == "half") {
        // Pairs the pixel rows 0-1, 2-3 and 4-5. Row 5 does not exist and reads as blank, so the
        // last line holds upper halves and spaces only: L gives a full block on the first two
        // lines and four upper halves on the third.
        for (int r = 0; r < 5; r += 2) {
            std::u32string row;
            for (int c = 0; c < width; ++c) {
                const bool top = ink(grid, r, c), bottom = ink(grid, r + 1, c);
                row += top && bottom ? full_block : top ? upper_half : bottom ? lower_half : U' ';
            }
            rows.push_back(row);
        }
    } else if (design.style == "shadow") {
        // Each letter casts its shade one pixel down and to the right, but
        // only beyond its own box: on the column after it and the row below
        // it. Inside the box the shade would fill O's counter (an O like Q
        // or 0) and the bays of R and S.
        std::vector<std::u32string> shade(6, std::u32string(static_cast<std::size_t>(width + 1), U' '));
        // The current letter's left column in the word's grid.
        int x0 = 0;
        for (char c : word) {
            const int w = static_cast<int>(std::string(find_letter(c)->rows[0]).size());
            // A cell is shaded when the pixel up and left of it is ink. For I, three wide at
            // column 0, the bottom bar shades columns 1 to 3 of row 5, and the right end of the
            // top bar shades column 3 of row 1.
            for (int r = 1; r < 6; ++r)
                for (int x = x0 + 1; x <= x0 + w; ++x)
                    if ((x == x0 + w || r == 5) && ink(grid, r - 1, x - 1)) shade[r][x] = medium_shade;
            // The 2 is the gap given to word_grid above; the two must change together, or the
            // shade drifts away from its letters.
            x0 += w + 2;
        }
        for (int r = 0; r < 6; ++r) {
            std::u32string row;
            // Ink and shade do not compete for a cell, as shade falls only in the gap column after
            // a letter or in the row below the grid.
            for (int c = 0; c <= width; ++c) row += ink(grid, r, c) ? full_block : shade[r][c];
            rows.push_back(row);
        }
    } else {
        for (int r = 0; r < 5; ++r) {
            std::u32string row;
            for (int c = 0; c < width; ++c) {
                if (!ink(grid, r, c)) {
                    // A blank pixel is as wide as an inked one in the same style, which keeps the
                    // columns aligned.
                    row += design.style == "solid" ? U" " : U"  ";
                } else if (design.style == "solid") {
                    row += full_block;
                } else if (design.style == "double") {
                    row.append(2, design.ramp[r]);
                } else if (design.style == "edge") {
                    row += full_block;
                    // The second half of a pixel is solid while the run goes on and shaded at its
                    // end: two inked pixels and a blank become three full blocks, a dark shade and
                    // two spaces.
                    row += ink(grid, r, c + 1) ? full_block : dark_shade;
                } else {  // pair
                    row += full_block;
                    row += dark_shade;
                }
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// A negative count gives an empty string. Without the clamp it would turn into a huge size, and
// draw does pass negative counts when a tagline is longer than the art.
std::u32string repeat(char32_t c, int n) {
    return std::u32string(static_cast<std::size_t>(std::max(n, 0)), c);
}

std::u32string trim_right(std::u32string text) {
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return text;
}

// The art of one logo: its words stacked (a blank line between them) and
// padded to one width, then framed.
std::vector<std::u32string> draw(const Design& design) {
    std::vector<std::u32string> art;
    for (std::size_t i = 0; i < design.words.size(); ++i) {
        if (i > 0) art.push_back(U"");
        // Trimmed first, so that the common width below is measured to the last visible character
        // and not to blank columns of the grid.
        for (const std::u32string& row : set_word(design, design.words[i])) art.push_back(trim_right(row));
    }
    int width = 0;
    for (const std::u32string& row : art) width = std::max(width, static_cast<int>(row.size()));
    const std::u32string& text = design.frame_text;
    const int text_width = static_cast<int>(text.size());
    const bool boxed = design.frame == "box-double" || design.frame == "box-single";
    if (boxed) width = std::max(width, text_width + 4);  // the title and its tabs fit on the top edge
    if (design.frame == "rule-single" || design.frame == "rule-double")
        width = std::max(width, text_width + 6);
    // Must follow the widening for the frame's text, since the right-hand frame parts are placed
    // straight after each padded row.
    for (std::u32string& row : art) row += repeat(U' ', width - static_cast<int>(row.size()));

    std::vector<std::u32string> out;
    const std::u32string indent = U"  ";
    if (boxed) {
        const bool heavy = design.frame == "box-double";
        const char32_t level = heavy ? U'\u2550' : U'\u2500', upright = heavy ? U'\u2551' : U'\u2502';
        const std::u32string tab_left = heavy ? U"\u2561" : U"\u2524",
                             tab_right = heavy ? U"\u255E" : U"\u251C";
        // The art with two spaces on either side; both edges and the rows between must come to
        // this width.
        const int inner = width + 4;
        // The top edge spends 6 characters besides the title: two of line, two tabs and two
        // spaces. With a title of 5 and a width of 9, inner is 13 and 13 - 6 - 5 = 2 characters of
        // line remain on the right.
        out.push_back(indent + (heavy ? U"\u2554" : U"\u250C") + repeat(level, 2) + tab_left + U" " + text +
                      U" " + tab_right + repeat(level, inner - 6 - text_width) +
                      (heavy ? U"\u2557" : U"\u2510"));
        for (const std::u32string& row : art) out.push_back(indent + upright + U"  " + row + U"  " + upright);
        out.push_back(indent + (heavy ? U"\u255A" : U"\u2514") + repeat(level, inner) +
                      (heavy ? U"\u255D" : U"\u2518"));
    } else if (design.frame == "bars") {
        const std::u32string left = U"\u2591\u2592\u2593\u2588 ", right = U" \u2588\u2593\u2592\u2591";
        for (const std::u32string& row : art) out.push_back(indent + left + row + right);
        // The shaded bars and their spaces add five characters on each side. The tagline is
        // centred under the whole: for a width of 30 and a text of 10 it is set in by (40 - 10) /
        // 2 = 15. A text longer than the total starts at the indent.
        const int total = width + 10;
        out.push_back(trim_right(indent + repeat(U' ', (total - text_width) / 2) + text));
    } else {
        for (const std::u32string& row : art) out.push_back(trim_right(indent + row));
        if (design.frame == "underline") {
            out.push_back(indent + repeat(upper_half, width));
            // Sets the tagline flush with the right end of the line above; one longer than the art
            // starts at the indent and runs past it.
            out.push_back(indent + repeat(U' ', width - text_width) + text);
        } else if (design.frame == "rule-single" || design.frame == "rule-double") {
            const char32_t rule = design.frame == "rule-single" ? U'\u2500' : U'\u2550';
            // An odd remainder goes to the right: a width of 20 and a text of 5 leave 13, split
            // into 6 and 7. The widening above leaves at least two characters of rule on each
            // side.
            const int left = (width - text_width - 2) / 2, right = width - text_width - 2 - left;
            out.push_back(indent + repeat(rule, left) + U" " + text + U" " + repeat(rule, right));
        } else if (design.frame == "blocks") {
            // This frame has a fixed form of four blocks on each side of the text, whatever the
            // width of the art.
            out.push_back(indent + repeat(lower_half, 4) + U" " + text + U" " + repeat(lower_half, 4));
        }
    }
    return out;
}

// Leaves out the file's name, which the caller puts in front together with a colon.
std::string where(int line, int column) {
    return std::to_string(line) + ":" + std::to_string(column) + ": error: ";
}

// The bytes of the UTF-8 character at text[i]: its whole sequence, or one
// byte where the sequence is broken.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    // The result is at least 1, so a loop that steps by it moves on even over broken bytes. Unlike
    // decode, this also takes four-byte sequences, so that such a character can be quoted whole in
    // a message.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return length;
}

// A character for a message: in quotes when it prints, its code otherwise
// (a control code, or a byte that is no UTF-8).
std::string character_named(const std::string& character) {
    // The argument must not be empty. More than one byte means utf8_length found a whole sequence,
    // so it can be quoted as it is.
    const unsigned char lead = static_cast<unsigned char>(character[0]);
    if (character.size() > 1 || (lead >= 0x20 && lead < 0x7F)) return "\"" + character + "\"";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", lead);
    return std::string("byte ") + code;
}

}  // namespace

bool logo_art_has_letter(char c) { return find_letter(c) != nullptr; }

// Works in two passes: all designs are parsed and checked, then drawn. It stops at the first
// fault, and logos is assigned only at the very end, so a failed call leaves it as it was.
bool logo_art_build(const std::string& designs, std::string& logos, std::string& error) {
    static const char* const styles[] = {"half", "solid", "shadow", "double", "edge", "pair"};
    static const char* const frames[] = {"box-double",  "box-single",  "bars",   "underline",
                                         "rule-single", "rule-double", "blocks", "none"};
    std::vector<Design> list;
    std::istringstream in(designs);
    std::string text;
    int number = 0;
    // Reads number at the time of the call. The drawing pass therefore sets number back to the
    // logo's own line before it fails, as by then it stands at the last line read.
    auto fail = [&](int column, const std::string& message) {
        error = where(number, column) + message;
        return false;
    };
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // The blank test comes first, so text[0] is read only when the line has a character.
        if (text.find_first_not_of(' ') == std::string::npos || text[0] == '#') continue;
        if (text.rfind("===", 0) == 0) {
            const auto first = text.find_first_not_of(' ', 3);
            if (first == std::string::npos) return fail(4, "the logo needs a name");
            Design design;
            design.name = text.substr(first);
            design.line = number;
            for (const Design& other : list)
                if (other.name == design.name)
                    return fail(static_cast<int>(first) + 1,
                                "logo \"" + design.name + "\" is designed twice");
            list.push_back(design);
            continue;
        }
        if (list.empty()) return fail(1, "a design line before the first \"=== name\" line");
        // Later lines apply to the newest logo, and a repeated style, ramp or frame replaces the
        // earlier one. The reference lasts for this line only, since the next push_back may move
        // the list's elements.
        Design& design = list.back();
        const auto space = text.find(' ');
        const std::string keyword = text.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
        // Columns count from 1 and one space follows the keyword: for "ramp" the value starts at
        // column 4 + 2 = 6.
        const int rest_column = static_cast<int>(keyword.size()) + 2;
        if (keyword == "style") {
            if (std::find(std::begin(styles), std::end(styles), rest) == std::end(styles))
                return fail(rest_column,
                            "unknown style \"" + rest + "\" (half, solid, shadow, double, edge or pair)");
            design.style = rest;
        } else if (keyword == "ramp") {
            std::u32string ramp;
            // Counts characters and not bytes: five shades are 15 bytes of UTF-8.
            if (!decode(rest, ramp) || ramp.size() != 5)
                return fail(rest_column, "a ramp is five shades, one for each pixel row");
            for (std::size_t r = 0; r < ramp.size(); ++r)
                if (ramp[r] != full_block && ramp[r] != dark_shade && ramp[r] != medium_shade)
                    return fail(
                        rest_column + static_cast<int>(r),
                        "a ramp's shades are \u2588, \u2593 and \u2592 (lighter ones fade the letters away)");
            if (ramp[0] != full_block)
                return fail(rest_column,
                            "a ramp starts with \u2588: a lighter top row fades the letters' tops away");
            design.ramp = ramp;
        } else if (keyword == "frame") {
            // Only the first space splits the line, so the text may hold spaces itself. Without a
            // space the whole rest is the kind and the text is empty.
            const auto cut = rest.find(' ');
            const std::string kind = rest.substr(0, cut);
            if (std::find(std::begin(frames), std::end(frames), kind) == std::end(frames))
                return fail(rest_column, "unknown frame \"" + kind +
                                             "\" (box-double, box-single, bars, underline, rule-single, "
                                             "rule-double, blocks or none)");
            design.frame = kind;
            if (!decode(cut == std::string::npos ? "" : rest.substr(cut + 1), design.frame_text))
                return fail(rest_column, "the frame's text is not UTF-8");
        } else if (keyword == "word") {
            if (rest.empty()) return fail(rest_column, "the word needs letters");
            // a character beyond ASCII is named whole, at its column in characters
            int column = rest_column;
            // The index moves by bytes and the column by characters. The letters are ASCII, so the
            // lead byte alone decides whether a character is refused.
            for (std::size_t i = 0; i < rest.size(); ++column) {
                const std::size_t length = utf8_length(rest, i);
                if (!logo_art_has_letter(rest[i]))
                    return fail(column, "the block alphabet has no " +
                                            character_named(rest.substr(i, length)) +
                                            " (it has A-Z, 0-9, - . ! ' and the space)");
                i += length;
            }
            design.words.push_back(rest);
        } else {
            return fail(1, "unknown design line \"" + keyword + "\" (style, ramp, frame or word)");
        }
    }
    std::ostringstream out;
    out << "# The logos of the statistics page, one block per group: a line \"=== name\"\n"
           "# and the art below it, placed as it stands (at most 80 characters a line).\n"
           "# Lettered from content/art/logo-designs.txt, as the page build letters them\n"
           "# at every build: change a logo there.\n";
    for (const Design& design : list) {
        if (design.words.empty()) {
            number = design.line;
            return fail(1, "logo \"" + design.name + "\" has no word");
        }
        out << "\n=== " << design.name << "\n";
        for (const std::u32string& row : draw(design)) {
            // Counts characters of the finished row, with indent and frame. A box adds 8, so its
            // art may be 72 wide; bars add 12, which leaves 68.
            if (row.size() > 80) {
                number = design.line;
                return fail(1, "logo \"" + design.name + "\" is " + std::to_string(row.size()) +
                                   " characters wide; a line holds at most 80");
            }
            out << utf8(row) << "\n";
        }
    }
    logos = out.str();
    return true;
}
