// splash.cpp -- the title piece
//
// The viewer shows the splash through a sieve first: every n-th pixel, n
// falling from 100 to 1, and rising again to 150 when it leaves. What reads
// through a sieve is large, bright and smooth: big letters with wide soft
// glows and gradients, on black. Thin lines and fine print would vanish.
#include <cmath>

#include "tools/artgen/artgen.h"
#include "tools/artgen/paint.h"

namespace {

ChromeStyle ice_chrome() {
    ChromeStyle chrome;
    chrome.top = colour_hex(0xFFFFFF);
    chrome.upper = colour_hex(0x9ED8FF);
    chrome.lower = colour_hex(0x1B3296);
    chrome.bottom = colour_hex(0x9AD8FF);
    chrome.horizon = 0.52f;
    chrome.outline = colour_hex(0x02030F);
    chrome.outline_width = 3;
    chrome.glow = colour_hex(0x4FA8FF);
    chrome.glow_radius = 16;
    chrome.glow_amount = 0.45f;
    chrome.shadow_dx = 0;
    chrome.shadow_dy = 0;
    chrome.shadow_blur = 1;
    chrome.shadow_alpha = 0;
    chrome.bevel_width = 6;
    chrome.bevel_light = 0.9f;
    return chrome;
}

ChromeStyle gold_chrome() {
    ChromeStyle gold;
    gold.top = colour_hex(0xFFF6D0);
    gold.upper = colour_hex(0xFFC050);
    gold.lower = colour_hex(0xA83C14);
    gold.bottom = colour_hex(0xFFBE50);
    gold.horizon = 0.54f;
    gold.outline = colour_hex(0x140604);
    gold.outline_width = 4;
    gold.glow = colour_hex(0xFF9A30);
    gold.glow_radius = 26;
    gold.glow_amount = 0.5f;
    gold.shadow_dx = 0;
    gold.shadow_dy = 0;
    gold.shadow_blur = 1;
    gold.shadow_alpha = 0;
    gold.bevel_width = 10;
    gold.bevel_light = 0.85f;
    return gold;
}

// A line of the vector face centred on cx.
void paint_title(Picture& picture, const std::string& text, float cx, float y, float height, float stroke,
                 float spacing, const ChromeStyle& style) {
    const float width = vector_text_width(text, height, stroke, spacing);
    const int margin = static_cast<int>(style.glow_radius * 4);
    paint_chrome_text(picture, vector_text_field(text, cx - width / 2, y, height, stroke, spacing, margin),
                      style);
}

}  // namespace

Picture artgen_splash(const GlyphArt&, const IssueIdentity& issue) {
    Picture picture;
    // wide soft light behind the title and the number
    paint_glow(picture, 400, 180, 300, 120, colour_hex(0x1A2C9A), 0.55f);
    paint_glow(picture, 400, 400, 200, 150, colour_hex(0x4A1E80), 0.35f);
    paint_glow(picture, 400, 168, 360, 10, colour_hex(0x7FD0FF), 0.5f);
    paint_glow(picture, 400, 168, 90, 3, colour_hex(0xFFFFFF), 0.5f);

    paint_title(picture, "QUORVANE", 400, 118, 100, 0.24f, 0.14f, ice_chrome());

    ChromeStyle small = ice_chrome();
    small.outline_width = 2;
    small.glow_radius = 9;
    small.glow_amount = 0.35f;
    small.bevel_width = 3;
    paint_title(picture, "ISSUE", 400, 258, 30, 0.3f, 0.45f, small);
    // the number as large as two digits stand; three shrink to the same width
    const std::string number = std::to_string(issue.number);
    float height = 180;
    const float widest = vector_text_width("00", height, 0.26f, 0.16f);
    if (vector_text_width(number, height, 0.26f, 0.16f) > widest)
        height *= widest / vector_text_width(number, height, 0.26f, 0.16f);
    paint_title(picture, number, 400, 305 + (180 - height) / 2, height, 0.26f, 0.16f, gold_chrome());
    paint_title(picture, issue_date_title(issue), 400, 512, 30, 0.3f, 0.3f, small);
    return picture;
}
