// paint.cpp -- soft lights, rounded boxes and chrome titles
#include "tools/artgen/paint.h"

#include <algorithm>
#include <cmath>

// Paints by turning distances into light or opacity. Each painter walks a rectangle of pixels,
// measures from the pixel centre (index + 0.5) to its shape, and hands the result to
// picture_blend, which covers what is there, or picture_add, which brightens it; both ignore
// pixels outside the picture. The order of calls therefore shows: whatever is blended later hides
// earlier light. Distances are in pixels and negative inside a shape, so a centre 0.5 inside an
// edge is fully covered, one on the edge half, and one 0.5 outside not at all.
float edge_coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// The two edges must differ, since their distance is the divisor. The curve is flat at both ends,
// so ramps join without a crease: a quarter of the way in, t = 0.25 gives 0.0625 * 2.5 = 0.156.
float smooth_step(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

void paint_glow(Picture& picture, float cx, float cy, float radius_x, float radius_y, Colour colour,
                float amount) {
    // three standard deviations hold all of it that shows
    const int x0 = std::max(0, static_cast<int>(cx - 3 * radius_x)),
              x1 = std::min(picture_width - 1, static_cast<int>(cx + 3 * radius_x));
    const int y0 = std::max(0, static_cast<int>(cy - 3 * radius_y)),
              y1 = std::min(picture_height - 1, static_cast<int>(cy + 3 * radius_y));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Each axis is scaled by its own radius, so neither may be 0. One radius out along
            // either axis leaves exp(-0.5), about 61 percent of the amount.
            const float dx = (x + 0.5f - cx) / radius_x, dy = (y + 0.5f - cy) / radius_y;
            picture_add(picture, x, y, colour, amount * std::exp(-0.5f * (dx * dx + dy * dy)));
        }
}

namespace {

float rounded_box_distance(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // qx and qy count from the inner box whose corners are the centres of the rounding arcs; both
    // are positive only in a corner region.
    const float qx = std::abs(x - cx) - (x1 - x0) / 2 + radius,
                qy = std::abs(y - cy) - (y1 - y0) / 2 + radius;
    // The first term serves points within the inner box, the second the rest. For a box 100 x 40
    // with radius 10, the middle has q = (-40, -10) and gives -20, the way to the nearest side;
    // the sharp corner has q = (10, 10) and gives 14.14 - 10 = 4.14, which is outside.
    return std::min(std::max(qx, qy), 0.0f) + std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) - radius;
}

}  // namespace

void paint_rounded_box(Picture& picture, float x0, float y0, float x1, float y1, float radius, Colour top,
                       Colour bottom, float alpha) {
    for (int y = static_cast<int>(std::floor(y0)); y <= static_cast<int>(std::ceil(y1)); ++y)
        for (int x = static_cast<int>(std::floor(x0)); x <= static_cast<int>(std::ceil(x1)); ++x) {
            const float d = rounded_box_distance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius);
            const float t = std::clamp((y + 0.5f - y0) / (y1 - y0), 0.0f, 1.0f);
            picture_blend(picture, x, y, colour_mix(top, bottom, t), alpha * edge_coverage(d));
        }
}

void paint_rounded_outline(Picture& picture, float x0, float y0, float x1, float y1, float radius,
                           float width, Colour colour, float alpha) {
    for (int y = static_cast<int>(std::floor(y0)); y <= static_cast<int>(std::ceil(y1)); ++y)
        for (int x = static_cast<int>(std::floor(x0)); x <= static_cast<int>(std::ceil(x1)); ++x) {
            const float d = rounded_box_distance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius);
            // Folds the distance around the middle of the band, so that both of its sides become
            // edges. With width 4, d = -2 gives -2 (solid), while d = 0 and d = -4 both give 0
            // (half covered).
            const float ring = std::abs(d + width / 2) - width / 2;
            picture_blend(picture, x, y, colour, alpha * edge_coverage(ring));
        }
}

void paint_light_line(Picture& picture, float x0, float x1, float y, float thickness, Colour colour,
                      float amount) {
    for (int py = static_cast<int>(y - 3 * thickness); py <= static_cast<int>(y + 3 * thickness); ++py)
        for (int px = static_cast<int>(x0); px <= static_cast<int>(x1); ++px) {
            const float along = (px + 0.5f - x0) / (x1 - x0);
            // The squared sine is 0 at both ends and 1 in the middle; a quarter of the way along
            // it is 0.5.
            const float fade = std::sin(3.14159265f * std::clamp(along, 0.0f, 1.0f));
            const float dy = (py + 0.5f - y) / thickness;
            picture_add(picture, px, py, colour, amount * fade * fade * std::exp(-0.5f * dy * dy));
        }
}

void paint_chrome_text(Picture& picture, const TextField& field, const ChromeStyle& style) {
    const int x_end = field.x0 + field.width, y_end = field.y0 + field.height;
    // shadow, then glow, then the letters with their outline
    if (style.shadow_alpha > 0)
        for (int y = field.y0; y < y_end; ++y)
            for (int x = field.x0; x < x_end; ++x) {
                const float d =
                    field.at(static_cast<int>(x - style.shadow_dx), static_cast<int>(y - style.shadow_dy));
                // The blur reaches equally far to both sides of the edge, where the shadow has
                // half its strength. It must be above 0 when a shadow is drawn.
                const float a = 1 - smooth_step(-style.shadow_blur, style.shadow_blur, d);
                picture_blend(picture, x, y, Colour{0, 0, 0.02f}, style.shadow_alpha * a);
            }
    if (style.glow_amount > 0)
        for (int y = field.y0; y < y_end; ++y)
            for (int x = field.x0; x < x_end; ++x) {
                // Inside the letters the distance counts as 0, so the glow is at full strength
                // there until the outline and fill cover it.
                const float d = std::max(field.at(x, y), 0.0f);
                picture_add(picture, x, y, style.glow, style.glow_amount * std::exp(-d / style.glow_radius));
            }
    const float light_x = -0.55f, light_y = -0.83f;  // light from the upper left
    for (int y = field.y0; y < y_end; ++y)
        for (int x = field.x0; x < x_end; ++x) {
            const float d = field.at(x, y);
            // Subtracting the width moves the edge outwards. The outline is laid under the whole
            // letter, so the soft edge of the fill mixes with the outline colour and not with the
            // glow.
            const float outer = edge_coverage(d - style.outline_width);
            if (outer <= 0) continue;
            picture_blend(picture, x, y, style.outline, outer);
            const float inner = edge_coverage(d);
            if (inner <= 0) continue;
            // Rows above top or below bottom give t outside 0..1, which smooth_step clamps to the
            // end colours.
            const float t = (y + 0.5f - field.top) / (field.bottom - field.top);
            Colour fill;
            if (t < style.horizon)
                fill = colour_mix(style.top, style.upper, smooth_step(0, style.horizon, t));
            else
                fill = colour_mix(style.lower, style.bottom, smooth_step(style.horizon, 1, t));
            // the rim catches the light on the edges that face it
            const float gx = field.gradient_x(x, y), gy = field.gradient_y(x, y);
            const float length = std::hypot(gx, gy);
            // Where the gradient vanishes there is no direction to light, and dividing by its
            // length would fail.
            if (length > 1e-4f && style.bevel_width > 0) {
                // The gradient points out of the letter and y grows downwards. A top edge (0, -1)
                // gives 0.83 and is mixed towards white; a bottom edge gives -0.83 and at the very
                // rim is darkened to 1 - 0.83 * 0.45 = 0.63.
                const float facing = (gx * light_x + gy * light_y) / length;
                const float rim = 1 - smooth_step(0, style.bevel_width, -d);
                if (facing > 0)
                    fill =
                        colour_mix(fill, Colour{1, 1, 1}, std::min(1.0f, rim * facing * style.bevel_light));
                else
                    fill = colour_scale(fill, 1 + rim * facing * 0.45f);
            }
            picture_blend(picture, x, y, fill, inner);
        }
}
