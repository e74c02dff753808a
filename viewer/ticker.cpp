// ticker.cpp -- the colour-tagged news line in the status bar
//
// The line moves ticker_speed (one) pixel to the left per frame, so one
// character every 8 frames, unless the reader paused it. The text carries colour tags "{R}" "{G}" "{B}" "{W}"
// "{D}" that switch the colour of the characters after them; any "{x}" group, a tag or not, is drawn as three
// blank cells. Characters are 8 pixels apart in one flat colour and clipped to the text window's
// columns, 42..758.
#include "viewer/ticker.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "content/content.h"
#include "viewer/text.h"
#include "viewer/viewer.h"

TickerStateRecord TickerState = {0, 0, ticker_start_colour, ticker_start_colour, false};

namespace {

constexpr int ticker_top = 587;         // inside the status bar's dark rows 585..598
constexpr int max_visible_chars = 103;  // enough to cross the bar from one advance left of it
constexpr int char_advance = 8;
constexpr int ticker_speed = 1;  // pixels per frame

struct Tag {
    char letter;
    uint32_t colour;
};
constexpr Tag tags[] = {
    {'R', 0xFF5555}, {'G', 0x55FF55}, {'B', 0x5555FF}, {'W', 0xFFFFFF}, {'D', 0xBBBBBB},
};

// The colour of the tag that starts at text[0], if the three characters
// there are one of the five tags.
bool tag_colour(std::string_view text, uint32_t* colour) {
    if (text.size() < 3 || text[0] != '{' || text[2] != '}') return false;
    for (const Tag& tag : tags)
        if (text[1] == tag.letter) {
            *colour = tag.colour;
            return true;
        }
    return false;
}

int glyph_column(unsigned char code) { return font_glyph_width * font_glyph_index(code); }

}  // namespace

void ticker_reset() { TickerState = {0, 0, ticker_start_colour, ticker_start_colour, false}; }

void ticker_build_text() {
    // Without the resource the ticker runs its lead spaces alone.
    const ContentResource* messages = content_find("ticker");
    const std::string_view text =
        messages != nullptr ? std::string_view(reinterpret_cast<const char*>(messages->data), messages->size)
                            : std::string_view();
    viewer_set_ticker_text(text, ticker_lead_spaces);
}

// The lead spaces, then the messages, each a "\n"-terminated line; the
// ticker starts again from its first message.
void viewer_set_ticker_text(std::string_view text, int lead) {
    ticker_text.assign(static_cast<std::size_t>(std::max(lead, 0)), ' ');
    for (int m = 0; m < content_ticker_message_count && !text.empty(); ++m) {
        const std::size_t newline = text.find('\n');
        ticker_text.append(text.substr(0, newline));
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    ticker_reset();
}

void draw_flat_glyph(int x, int y, int atlas_column) {
    // The ticker's row is fixed inside the frame; other rows are cut at the
    // frame's edges rather than written outside it.
    const int first_column = TextWindow.left, end_column = TextWindow.right - 6;
    for (int i = 0; i < font_rows; ++i) {
        const int yy = y + i;
        if (yy < 0 || yy >= frame_height) continue;
        const uint16_t ink = font_ink_row(atlas_column, i);
        for (int k = 0; k < font_glyph_width; ++k) {
            const int xx = x + k;
            if (xx < first_column || xx >= end_column) continue;
            if (ink & (1u << k)) FrameBuffer[yy * frame_width + xx] = TickerState.colour;
        }
    }
}

void draw_tagged_text(int x, int y, const char* text) {
    if (text == nullptr) return;
    const std::string_view all(text, std::strlen(text));
    const std::size_t n = all.size();
    int skip = 0;
    for (std::size_t i = 0; i < n; ++i, x += char_advance) {
        // The colour switches at the tag's first character, so everything
        // after it takes the new colour; a tag that ends the text changes none.
        if (i + 3 < n) tag_colour(all.substr(i), &TickerState.colour);
        if (i + 2 < n && all[i] == '{' && all[i + 2] == '}') skip = 3;
        if (skip <= 0) draw_flat_glyph(x, y, glyph_column(static_cast<unsigned char>(all[i])));
        if (skip > 0) --skip;
    }
}

void draw_ticker() {
    TickerState.colour = TickerState.pending_colour;
    const std::string_view text = ticker_text;
    char visible[max_visible_chars + 1] = {};
    if (TickerState.index >= 1 && static_cast<std::size_t>(TickerState.index) <= text.size()) {
        const std::string_view part = text.substr(TickerState.index - 1, max_visible_chars);
        std::memcpy(visible, part.data(), part.size());
    }
    draw_tagged_text(TickerState.x, ticker_top, visible);

    // Paused, the line is drawn where it stands and moves on from there later.
    if (TickerState.paused) return;
    TickerState.x -= ticker_speed;
    if (TickerState.x < -char_advance) {
        // The character that just scrolled out at the left: a tag there
        // keeps its colour in force for the text behind it.
        if (TickerState.index >= 1 && static_cast<std::size_t>(TickerState.index) <= text.size())
            tag_colour(text.substr(TickerState.index - 1), &TickerState.pending_colour);
        ++TickerState.index;
        if (static_cast<std::size_t>(TickerState.index) > text.size()) TickerState.index = 0;
        TickerState.x += char_advance;
    }
}

void viewer_toggle_ticker_pause() { TickerState.paused = !TickerState.paused; }
int viewer_ticker_paused() { return TickerState.paused ? 1 : 0; }
