// find.cpp -- find in the issue, and copying the lines in view
//
// The find looks through the page store's table (every page, not only the one
// shown) each time the text changes; a match is a run of the page line equal
// to the text once both are folded to lower case. Matches do not overlap and
// are kept in reading order: page, line, column.
#include "viewer/find.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/cp437.h"
#include "display/display.h"
#include "viewer/draw.h"
#include "viewer/pages.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

namespace {

constexpr int line_height = font_rows;
constexpr int cell_width = font_glyph_width;
// A match the view goes to stands this many lines below the window's top,
// clear of the fade there.
constexpr int context_lines = 6;
// Rows at the window's top and bottom where the text fades: a match there
// counts as out of view.
constexpr int faded_top_rows = 50;
constexpr int faded_bottom_rows = 25;
// Backspace held: the first repeat after this many frames, then one every few.
constexpr int repeat_delay_frames = 30;
constexpr int repeat_every_frames = 3;

struct FindRecord {
    bool open = false;
    std::string text;                // code page 437 bytes
    std::vector<FindMatch> matches;  // in reading order
    int current = -1;                // index into matches, -1 for none
    const char* refusal = nullptr;   // why the last typed character was not taken
    int back_held_frames = 0;
};
FindRecord Find;

// Lower case for the code page's letters that have both cases: ASCII, the
// accented pairs of the upper half, and sigma.
constexpr std::array<unsigned char, 256> make_fold() {
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b) fold[b] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b) fold[b] = static_cast<unsigned char>(b + 32);
    constexpr unsigned char pairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82},
                                          {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91},
                                          {0x99, 0x94}, {0xA5, 0xA4}, {0xE4, 0xE5}};
    for (const auto& pair : pairs) fold[pair[0]] = pair[1];
    return fold;
}
constexpr std::array<unsigned char, 256> fold = make_fold();

unsigned char folded(char c) { return fold[static_cast<unsigned char>(c)]; }

void search() {
    Find.matches.clear();
    Find.current = -1;
    if (Find.text.empty()) return;
    std::string needle;
    for (char c : Find.text) needle += static_cast<char>(folded(c));
    std::string line;
    for (int page = 1; page <= page_count; ++page) {
        const int end = page_end_line(page);
        for (int i = 0; i < end; ++i) {
            const std::string& row = PageTable[i][page];
            line.resize(row.size());
            std::transform(row.begin(), row.end(), line.begin(), [](char c) { return char(folded(c)); });
            for (std::size_t at = line.find(needle); at != std::string::npos;
                 at = line.find(needle, at + needle.size()))
                Find.matches.push_back({page, i, int(at)});
        }
    }
}

bool before(const FindMatch& a, const FindMatch& b) {
    if (a.page != b.page) return a.page < b.page;
    if (a.line != b.line) return a.line < b.line;
    return a.column < b.column;
}

// The screen row of a page line's top, for the page shown.
int line_y(int line) {
    return TextWindow.top + ScrollState.pixel_offset - line_height +
           line_height * (line - ScrollState.top_line);
}

bool in_view(const FindMatch& match) {
    if (match.page != view_page()) return false;
    const int y = line_y(match.line);
    return y >= TextWindow.top + faded_top_rows &&
           y + line_height - 1 <= TextWindow.bottom - faded_bottom_rows;
}

// The current match into view: where it is out of view, its page opens with
// it a few lines below the window's top (or as far down as the page's end
// lets it stand).
void show_current() {
    if (Find.current < 0) return;
    const FindMatch& match = Find.matches[Find.current];
    if (!in_view(match)) view_open(match.page, match.line - context_lines);
}

// After the text changed: the first match at or after the one shown, or
// after the view's top when none is, round to the start.
void find_from_here() {
    FindMatch from{view_page(), view_top_line(), 0};
    if (Find.current >= 0) from = Find.matches[Find.current];
    search();
    if (Find.matches.empty()) return;
    const auto at = std::lower_bound(Find.matches.begin(), Find.matches.end(), from, before);
    Find.current = at == Find.matches.end() ? 0 : int(at - Find.matches.begin());
    show_current();
}

void step(int direction) {
    Find.refusal = nullptr;
    if (Find.matches.empty()) return;
    const int count = int(Find.matches.size());
    Find.current = Find.current < 0 ? 0 : (Find.current + direction + count) % count;
    show_current();
}

void open_line() {
    Find = FindRecord{};
    Find.open = true;
}

// A glyph that draws nothing cannot be found by eye: only the space (and the
// code page's blank at 255) may be blank.
bool font_has(int byte) {
    if (byte == ' ' || byte == 0xFF) return true;
    const int glyph = font_glyph_index(static_cast<unsigned char>(byte));
    for (int row = 0; row < font_rows; ++row)
        if (GlyphInkMask[glyph][row] != 0) return true;
    return false;
}

// The code page byte of a typed character; a capital the code page lacks
// (Latin-1's capitals) is taken as its small letter, which the find matches
// alike. -1 when there is none.
int typed_byte(char32_t code) {
    int byte = cp437_byte(code);
    if (byte < 0 && code >= 0xC0 && code <= 0xDE && code != 0xD7) byte = cp437_byte(code + 0x20);
    return byte;
}

// The next character of well-formed UTF-8 (display_text_input gives only that).
char32_t next_character(std::string_view& text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && i < text.size(); ++i) code = code << 6 | (text[i] & 0x3F);
    text.remove_prefix(std::min(length, text.size()));
    return code;
}

void type_character(char32_t code) {
    const int byte = typed_byte(code);
    if (byte < 32 || !font_has(byte)) {
        Find.refusal = "not in the font";
        return;
    }
    if (int(Find.text.size()) >= find_max_length) {
        Find.refusal = "line full";
        return;
    }
    Find.refusal = nullptr;
    Find.text += static_cast<char>(byte);
    find_from_here();
}

void erase_character() {
    Find.refusal = nullptr;
    if (Find.text.empty()) return;
    Find.text.pop_back();
    find_from_here();
}

// ---- drawing ----

void draw_highlights() {
    if (Find.matches.empty()) return;
    const int page = view_page();
    const auto first =
        std::lower_bound(Find.matches.begin(), Find.matches.end(), FindMatch{page, 0, 0}, before);
    const int length = int(Find.text.size());
    for (auto m = first; m != Find.matches.end() && m->page == page; ++m) {
        if (m->line < ScrollState.top_line - 1 || m->line >= ScrollState.page_length) continue;
        const int y = line_y(m->line);
        if (y > TextWindow.bottom) break;
        const int x = TextWindow.left + cell_width * m->column;
        const bool current = m - Find.matches.begin() == Find.current;
        blend_text_cells(x, y, x + cell_width * length - 1, y + line_height - 1,
                         current ? find_current_colour : find_match_colour);
    }
}

void draw_line() {
    const std::string status = find_status();
    const bool found = Find.refusal == nullptr && Find.current >= 0;
    draw_find_line(Find.text, status, found ? find_found_colour : find_missing_colour);
}

// ---- input ----

// Ctrl held now, or pressed and let go since the last frame.
bool control_held() {
    return (display_key_state(vk_control) & (display_key_down | display_key_pressed)) != 0;
}

void read_input() {
    std::string typed;
    char chunk[256];
    while (display_text_input(chunk, sizeof chunk) > 0) typed += chunk;
    const bool control = control_held();
    const bool shift = InputState.shift != 0;
    const int16_t f_key = display_key_state(vk_f);
    const int16_t c_key = display_key_state(vk_c);
    const int16_t enter = display_key_state(vk_return);
    const int16_t back = display_key_state(vk_back);

    if (control && (c_key & display_key_pressed)) {
        const std::string lines = find_lines_in_view();
        display_copy_text(lines.c_str());
    }
    if (control && (f_key & display_key_pressed) && !Find.open) open_line();

    if (Find.open) {
        // Backspace repeats while held, as a text field's does.
        Find.back_held_frames = (back & display_key_down) ? Find.back_held_frames + 1 : 0;
        const int held = Find.back_held_frames - repeat_delay_frames;
        if ((back & display_key_pressed) || (held >= 0 && held % repeat_every_frames == 0)) erase_character();
        if (enter & display_key_pressed) step(shift ? -1 : 1);
    }
    for (std::string_view rest = typed; !rest.empty();) {
        const char32_t code = next_character(rest);
        if (Find.open)
            type_character(code);
        else if (code == '/')
            open_line();
        else if (code == 'n')
            step(1);
        else if (code == 'N')
            step(-1);
    }
}

}  // namespace

bool find_line_open() { return Find.open; }

void find_frame() {
    draw_highlights();
    if (Find.open) draw_line();
    read_input();
}

bool find_escape() {
    if (!Find.open) return false;
    Find.open = false;
    Find.refusal = nullptr;
    return true;
}

std::string find_status() {
    if (Find.refusal != nullptr) return Find.refusal;
    if (Find.text.empty()) return "";
    if (Find.current < 0) return "not found";
    return std::to_string(Find.current + 1) + " of " + std::to_string(Find.matches.size());
}

const std::string& find_text() { return Find.text; }

bool find_current_match(FindMatch* match) {
    if (Find.current < 0) return false;
    if (match != nullptr) *match = Find.matches[Find.current];
    return true;
}

std::string find_lines_in_view() {
    std::string text;
    for (int line = std::max(ScrollState.top_line - 1, 0);
         line < ScrollState.page_length && line < page_line_count; ++line) {
        const int y = line_y(line);
        const int shown = std::min(y + line_height - 1, TextWindow.bottom) - std::max(y, TextWindow.top) + 1;
        if (y > TextWindow.bottom) break;
        if (2 * shown < line_height) continue;
        text += cp437_to_utf8(current_page[line]);
        text += '\n';
    }
    return text;
}

void find_set_text(std::string_view utf8) {
    Find.text.clear();
    Find.refusal = nullptr;
    // Each character as if typed, so what the font cannot show is refused as
    // the find line refuses it.
    for (std::string_view rest = utf8; !rest.empty();) type_character(next_character(rest));
    if (Find.text.empty()) {
        Find.matches.clear();
        Find.current = -1;
    }
}

void find_step(int direction) { step(direction < 0 ? -1 : 1); }

void find_reset() { Find = FindRecord{}; }
