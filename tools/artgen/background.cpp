// background.cpp -- the interface picture
//
// Where things lie is fixed by the viewer: the text window (42..765 x
// 185..579) stays pure black because the page text fades assume black; the
// menu titles sit on the rows whose tops the menu's hot zones use (the
// issue's shape gives them), 199 pixels wide from x = 583; the quit mark fills the 10 x 10 corner;
// the two arrows fill their 17 x 16 zones, hanging into the window's top
// rows (text scrolled up there passes behind them); the status bar (38..762
// x 584..599) is the viewer's own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/artgen/artgen.h"
#include "tools/artgen/paint.h"

namespace {

// ---- the palette: night blues, ice white and one warm accent ----
const Colour deep = colour_hex(0x04061A);
const Colour navy = colour_hex(0x0B1242);
const Colour indigo = colour_hex(0x1D2A7E);
const Colour blue = colour_hex(0x2F5BD8);
const Colour cyan = colour_hex(0x6FD6FF);
const Colour ice = colour_hex(0xE4EEF5);
const Colour amber = colour_hex(0xFFB648);
const Colour violet = colour_hex(0x5A36C0);
const Colour steel_light = colour_hex(0x8DA2D8);
const Colour steel_dark = colour_hex(0x1A2350);

constexpr int window_left = 42, window_right = 765, window_top = 185, window_bottom = 579;
constexpr int menu_left = 583, menu_right = 781;

// A small deterministic generator for the stars, so every build draws the same sky.
struct Random {
    std::uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0f;
    }
};

void paint_sky(Picture& picture) {
    // the night sky behind the title, lightest at the horizon just above the window
    for (int y = 0; y < window_top; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const float t = y / float(window_top);
            Colour c = colour_mix(deep, navy, smooth_step(0, 0.75f, t));
            c = colour_mix(c, indigo, smooth_step(0.55f, 1.0f, t) * 0.8f);
            picture.at(x, y) = c;
        }
    paint_glow(picture, 170, 70, 150, 55, violet, 0.22f);
    paint_glow(picture, 430, 40, 120, 45, blue, 0.16f);
    paint_glow(picture, 300, 178, 330, 16, cyan, 0.22f);
    Random random{17};
    for (int i = 0; i < 170; ++i) {
        const float x = 4 + random.next() * 792, y = 4 + random.next() * 168;
        const float size = 0.35f + random.next() * random.next() * 0.9f;
        const float bright = 0.25f + 0.75f * random.next() * random.next();
        const Colour tint = colour_mix(ice, cyan, random.next() * 0.6f);
        paint_glow(picture, x, y, size, size, tint, bright * 1.6f);
    }
}

// Two ridges of distant hills on the horizon, the far one lit from behind.
void paint_hills(Picture& picture) {
    struct Ridge {
        float base, swell, phase;
        Colour top, foot, rim;
    };
    const Ridge ridges[2] = {
        {160, 14, 0.7f, colour_hex(0x131B56), colour_hex(0x0C1240), colour_hex(0x7FD0FF)},
        {170, 9, 2.9f, colour_hex(0x0B1038), colour_hex(0x080C2C), colour_hex(0x3F6FE0)},
    };
    for (const Ridge& ridge : ridges)
        for (int x = 0; x < picture_width; ++x) {
            const float fx = x + 0.5f;
            const float crest =
                ridge.base - ridge.swell * (0.55f * std::sin(fx * 0.011f + ridge.phase) +
                                            0.3f * std::sin(fx * 0.027f + 2 * ridge.phase) +
                                            0.15f * std::sin(fx * 0.063f + 3 * ridge.phase) + 0.6f);
            for (int y = static_cast<int>(crest) - 2; y < window_top; ++y) {
                const float d = crest - (y + 0.5f);  // negative below the crest
                const float t = std::clamp((y - crest) / (window_top - crest), 0.0f, 1.0f);
                picture_blend(picture, x, y, colour_mix(ridge.top, ridge.foot, t), edge_coverage(d));
                picture_add(picture, x, y, ridge.rim, 0.35f * std::exp(-std::abs(d + 0.5f) * 0.9f));
            }
        }
}

void paint_frame(Picture& picture) {
    // the body below the sky: dark brushed metal on both sides of the window
    for (int y = window_top - 6; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const float t = (y - window_top + 6) / float(picture_height - window_top + 6);
            const float brush = 0.012f * std::sin(x * 0.9f + std::sin(y * 0.05f) * 3);
            Colour c = colour_mix(colour_hex(0x111A4A), colour_hex(0x070A22), t);
            picture.at(x, y) = {c.r + brush, c.g + brush, c.b + brush * 1.5f};
        }
    // a thin light where the sky meets the body
    paint_light_line(picture, 10, 790, window_top - 6.5f, 0.8f, cyan, 0.6f);
    // accents down the side panels
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? 20.5f : 783.5f;
        for (int y = window_top + 10; y < picture_height - 12; ++y) {
            const float t = (y - window_top - 10) / float(picture_height - 22 - window_top);
            const float fade = std::sin(3.14159265f * t);
            for (int dx = -3; dx <= 3; ++dx) {
                const float d = (std::floor(x) + dx + 0.5f - x);
                picture_add(picture, static_cast<int>(std::floor(x)) + dx, y, blue,
                            0.5f * fade * std::exp(-d * d / 1.2f));
            }
        }
        for (int k = 0; k < 4; ++k) {
            const float cy = window_top + 40 + k * 110;
            paint_rounded_box(picture, x - 4.5f, cy - 4.5f, x + 4.5f, cy + 4.5f, 4.5f, steel_light,
                              steel_dark, 0.9f);
            paint_glow(picture, x - 1.2f, cy - 1.5f, 1.4f, 1.4f, ice, 0.5f);
        }
    }
    // the raised rim around the text window
    paint_rounded_box(picture, window_left - 7, window_top - 5, window_right + 8, window_bottom + 5, 5,
                      steel_light, steel_dark, 1);
    paint_rounded_box(picture, window_left - 3, window_top - 2, window_right + 4, window_bottom + 3, 2,
                      colour_hex(0x05071A), colour_hex(0x2A3A80), 1);
    // the outer edge of the whole picture
    paint_rounded_outline(picture, 0, 0, picture_width, picture_height, 6, 2, steel_light, 0.55f);
}

void paint_logo(Picture& picture) {
    const float height = 64, stroke = 0.22f, spacing = 0.14f;
    const float width = vector_text_width("QUORVANE", height, stroke, spacing);
    const float x = 262 - width / 2, y = 26;
    const TextField field = vector_text_field("QUORVANE", x, y, height, stroke, spacing, 24);
    ChromeStyle chrome;
    chrome.top = colour_hex(0xFFFFFF);
    chrome.upper = colour_hex(0x9ED8FF);
    chrome.lower = colour_hex(0x1A2F8E);
    chrome.bottom = colour_hex(0x8FD4FF);
    chrome.horizon = 0.52f;
    chrome.outline = colour_hex(0x03051A);
    chrome.outline_width = 2.2f;
    chrome.glow = cyan;
    chrome.glow_radius = 7;
    chrome.glow_amount = 0.28f;
    chrome.shadow_dx = 5;
    chrome.shadow_dy = 6;
    chrome.shadow_blur = 5;
    chrome.shadow_alpha = 0.65f;
    chrome.bevel_width = 4;
    chrome.bevel_light = 0.9f;
    paint_chrome_text(picture, field, chrome);
}

// The issue badge: an amber ring with the number, to the right of the logo.
void paint_badge(Picture& picture, const IssueIdentity& issue) {
    const float cx = 522, cy = 62, radius = 36;
    paint_glow(picture, cx, cy, 40, 40, amber, 0.12f);
    for (int y = static_cast<int>(cy - radius - 3); y <= cy + radius + 3; ++y)
        for (int x = static_cast<int>(cx - radius - 3); x <= cx + radius + 3; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            const float t = (y + 0.5f - (cy - radius)) / (2 * radius);
            picture_blend(picture, x, y, colour_mix(colour_hex(0x0A0E30), colour_hex(0x1B1440), t),
                          edge_coverage(d) * 0.9f);
            const float ring = std::abs(d + 2.5f) - 2;
            picture_blend(picture, x, y, colour_mix(colour_hex(0xFFE2A0), colour_hex(0xC0602A), t),
                          edge_coverage(ring));
        }
    // two digits at full size; a three-digit number shrinks to keep inside the ring
    const std::string number = std::to_string(issue.number);
    const float stroke = 0.24f, spacing = 0.16f;
    float height = 38;
    const float room = 2 * (radius - 9);
    if (vector_text_width(number, height, stroke, spacing) > room)
        height *= room / vector_text_width(number, height, stroke, spacing);
    const float width = vector_text_width(number, height, stroke, spacing);
    const TextField field =
        vector_text_field(number, cx - width / 2 - 1, cy - height / 2 - 2, height, stroke, spacing, 10);
    ChromeStyle gold;
    gold.top = colour_hex(0xFFF4C8);
    gold.upper = colour_hex(0xFFC45A);
    gold.lower = colour_hex(0xB0481C);
    gold.bottom = colour_hex(0xFFB648);
    gold.horizon = 0.55f;
    gold.outline = colour_hex(0x1A0A08);
    gold.outline_width = 1.5f;
    gold.glow = amber;
    gold.glow_radius = 4;
    gold.glow_amount = 0.2f;
    gold.shadow_dx = 2;
    gold.shadow_dy = 3;
    gold.shadow_blur = 2.5f;
    gold.shadow_alpha = 0.6f;
    gold.bevel_width = 2.5f;
    gold.bevel_light = 0.8f;
    paint_chrome_text(picture, field, gold);
}

// Small print in the pages' font: a soft dark shadow, then the letters shaded
// from bright at the top of each glyph to a little darker at its foot, like
// ink that catches the light.
void paint_print(Picture& picture, const GlyphArt& font, const std::string& text, int x, int y, int advance,
                 Colour light, Colour dark) {
    bitmap_text(font, text, x + 1, y + 1, advance, [&](int px, int py, int) {
        picture_blend(picture, px, py, Colour{0, 0, 0.03f}, 0.7f);
    });
    bitmap_text(font, text, x, y, advance, [&](int px, int py, int row) {
        picture_blend(picture, px, py, colour_mix(light, dark, row / 11.0f), 1);
    });
}

void paint_tagline(Picture& picture, const GlyphArt& font, const IssueIdentity& issue) {
    const std::string text = "the monthly charts of the scene";
    const int advance = 8;
    const int width = static_cast<int>(text.size()) * advance;
    const int x = 262 - width / 2, y = 108;
    paint_light_line(picture, 40, x - 8, y + 6.5f, 0.7f, cyan, 0.8f);
    paint_light_line(picture, x + width + 8, 484, y + 6.5f, 0.7f, cyan, 0.8f);
    paint_print(picture, font, text, x, y, advance, ice, colour_hex(0x9FB8E0));
    const std::string caption = issue_caption(issue);
    const int caption_width = static_cast<int>(caption.size()) * advance;
    paint_print(picture, font, caption, 262 - caption_width / 2, 128, advance, colour_hex(0xFFD89A),
                colour_hex(0xE09A48));
}

// The menu's lettering: the font's rows 0 and 1 share the first pixel row
// (only the dots of i and j and the marks live in row 0), so a title with
// ascenders and descenders fits the 11 rows of its zone at the font's own size.
void paint_menu_row(Picture& picture, const GlyphArt& font, const IssueMenuRow& row, int row_height) {
    const int top = row.top;
    const int key_x = 590, title_x = key_x + 4 * 8;
    // the row's plate: a faint band that shows the zone without competing with the title
    paint_rounded_box(picture, menu_left + 1, top, menu_right, top + row_height, 3, colour_hex(0x10194A),
                      colour_hex(0x080C2A), 0.8f);
    const std::string key = issue_key_name(row.function_key);
    const std::string& title = row.title;
    // shadow first, one pixel to the right
    for (int pass = 0; pass < 2; ++pass) {
        auto ink = [&](const std::string& text, int x, Colour light, Colour dark) {
            bitmap_text(font, text, x + (pass == 0 ? 1 : 0), top, 8, [&](int px, int, int glyph_row) {
                const int y = top + (glyph_row == 0 ? 0 : glyph_row - 1);
                if (pass == 0)
                    picture_blend(picture, px, y, Colour{0, 0, 0.02f}, 0.85f);
                else
                    picture_blend(picture, px, y, colour_mix(light, dark, glyph_row / 11.0f), 1);
            });
        };
        ink(key, key_x, colour_hex(0xFFDDA0), colour_hex(0xF0A040));
        ink(title, title_x, ice, colour_hex(0xA8C0E8));
    }
}

void paint_menu(Picture& picture, const GlyphArt& font, const IssueShape& shape) {
    paint_glow(picture, 684, 70, 110, 70, blue, 0.10f);
    // the plate reaches 6 pixels below the last row
    const float bottom = shape.rows.empty() ? 140 : shape.rows.back().top + shape.row_height + 6;
    paint_rounded_box(picture, 576, 2, 790, bottom, 7, colour_hex(0x070B2A), colour_hex(0x0A1036), 0.88f);
    paint_rounded_outline(picture, 576, 2, 790, bottom, 7, 1.2f, colour_hex(0x3F5FD8), 0.7f);
    for (const IssueMenuRow& row : shape.rows) paint_menu_row(picture, font, row, shape.row_height);
}

// The quit mark: a small red button with a white cross in the 10 x 10 corner.
void paint_quit_mark(Picture& picture) {
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const float t = y / 9.0f;
            picture.at(x, y) = colour_mix(colour_hex(0xE04848), colour_hex(0x7A1020), t);
        }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = std::min(std::abs(px - py), std::abs(px + py - 10)) / std::sqrt(2.0f);
            const bool inside = px > 2 && px < 8 && py > 2 && py < 8;
            if (inside) picture_blend(picture, x, y, colour_hex(0xFFF0F0), edge_coverage(d - 0.7f));
        }
}

// A scroll arrow in its 17 x 16 zone: a steel button with a triangle.
void paint_arrow(Picture& picture, int left, int top, bool down) {
    const float x0 = left, y0 = top, x1 = left + 17, y1 = top + 16;
    paint_rounded_box(picture, x0, y0, x1, y1, 3.5f, steel_light, steel_dark, 1);
    paint_rounded_box(picture, x0 + 1.2f, y0 + 1.2f, x1 - 1.2f, y1 - 1.2f, 2.5f, colour_hex(0x2A3C8C),
                      colour_hex(0x0C1240), 1);
    const float cx = x0 + 8.5f, cy = y0 + 8.0f;
    const float tip = down ? cy + 3.5f : cy - 3.5f, base = down ? cy - 3.0f : cy + 3.0f;
    for (int y = top; y < top + 16; ++y)
        for (int x = left; x < left + 17; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // the triangle as the largest of three edge distances
            const float along = (py - base) / (tip - base);  // 0 at the base, 1 at the tip
            const float half = 4.6f * (1 - along);
            const float side = (std::abs(px - cx) - half) * 0.8f;
            const float ends = std::max(-along, along - 1) * std::abs(tip - base);
            const float d = std::max(side, ends);
            const float t = (py - (cy - 4)) / 8;
            picture_blend(picture, x, y, colour_mix(ice, cyan, std::clamp(t, 0.0f, 1.0f)), edge_coverage(d));
        }
}

}  // namespace

Picture artgen_background(const GlyphArt& font, const IssueIdentity& issue, const IssueShape& shape) {
    Picture picture;
    paint_sky(picture);
    paint_hills(picture);
    paint_frame(picture);
    paint_logo(picture);
    paint_badge(picture, issue);
    paint_tagline(picture, font, issue);
    paint_menu(picture, font, shape);
    // the window is pure black: the page text and its fades are drawn on black
    picture_fill(picture, window_left, window_top, window_right, window_bottom, Colour{0, 0, 0});
    paint_arrow(picture, 712, 182, true);
    paint_arrow(picture, 739, 182, false);
    paint_quit_mark(picture);
    return picture;
}
