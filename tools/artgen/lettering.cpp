// lettering.cpp -- the vector face, stroke by stroke
#include "tools/artgen/lettering.h"

#include <algorithm>
#include <cmath>

namespace {

// ---- distance primitives, in letter units (the capitals are 1 tall) ----

struct Radii {
    double top_left, top_right, bottom_left, bottom_right;
};

// A box centred on (cx, cy) with half sizes hx, hy and a radius per corner
// (y grows downwards).
double box_distance(double x, double y, double cx, double cy, double hx, double hy, Radii radii) {
    const double px = x - cx, py = y - cy;
    const double r = px > 0 ? (py > 0 ? radii.bottom_right : radii.top_right)
                            : (py > 0 ? radii.bottom_left : radii.top_left);
    const double qx = std::abs(px) - hx + r, qy = std::abs(py) - hy + r;
    return std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - r;
}

double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// The strokes of one letter at a point: every stroke follows a centre line
// and is `half` wide on either side of it.
struct Strokes {
    double x, y, half;
    // an upright or level bar between two points of a centre line
    double bar(double x0, double y0, double x1, double y1) const {
        return box_distance(x, y, (x0 + x1) / 2, (y0 + y1) / 2, std::abs(x1 - x0) / 2 + half,
                            std::abs(y1 - y0) / 2 + half, {0, 0, 0, 0});
    }
    // the outline of a rounded box whose centre line runs x0..x1, y0..y1
    double ring(double x0, double y0, double x1, double y1, Radii radii) const {
        return std::abs(
                   box_distance(x, y, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, radii)) -
               half;
    }
    double diagonal(double x0, double y0, double x1, double y1) const {
        return segment_distance(x, y, x0, y0, x1, y1) - half;
    }
    // regions that cut strokes: x < c, x > c, y < c, y > c
    double left_of(double c) const { return x - c; }
    double right_of(double c) const { return c - x; }
    double above(double c) const { return y - c; }
    double below(double c) const { return c - y; }
};

double join(double a, double b) { return std::min(a, b); }
double join(double a, double b, double c) { return std::min(a, std::min(b, c)); }
double join(double a, double b, double c, double d) { return std::min(std::min(a, b), std::min(c, d)); }
double cut(double shape, double region) { return std::max(shape, region); }

// The width of a letter's centre-line box.
double letter_width(char c) {
    switch (c) {
    case 'I': return 0.0;
    case '1': return 0.42;
    case 'M':
    case 'W': return 0.8;
    case ' ': return 0.3;
    default: return 0.62;
    }
}

constexpr double far_away = 1e9;

double letter_distance(char c, double x, double y, double stroke) {
    const Strokes s{x, y, stroke / 2};
    const double w = letter_width(c);
    const double r = 0.26;  // the corner radius of the round letters
    const Radii round{r, r, r, r};
    double d = far_away;
    switch (c) {
    case 'A':
        d = join(cut(s.ring(0, 0, w, 1, {r, r, 0, 0}), s.above(0.6)), s.bar(0, 0.3, 0, 1),
                 s.bar(w, 0.3, w, 1), s.bar(0, 0.56, w, 0.56));
        break;
    case 'B':
        d = join(s.ring(0, 0, w * 0.92, 0.5, {0, r * 0.8, 0, r * 0.8}),
                 s.ring(0, 0.5, w, 1, {0, r * 0.9, 0, r * 0.9}));
        break;
    case 'C':
        d = cut(s.ring(0, 0, w, 1, round), std::min({s.above(0.34), s.below(0.66), s.left_of(w / 2)}));
        break;
    case 'D': d = s.ring(0, 0, w, 1, {0, r * 1.3, 0, r * 1.3}); break;
    case 'E':
        d = join(s.bar(0, 0, 0, 1), s.bar(0, 0, w, 0), s.bar(0, 0.5, w * 0.82, 0.5), s.bar(0, 1, w, 1));
        break;
    case 'F': d = join(s.bar(0, 0, 0, 1), s.bar(0, 0, w, 0), s.bar(0, 0.5, w * 0.8, 0.5)); break;
    case 'G':
        d = join(cut(s.ring(0, 0, w, 1, round), std::min({s.above(0.34), s.below(0.55), s.left_of(w / 2)})),
                 s.bar(w * 0.5, 0.55, w, 0.55));
        break;
    case 'H': d = join(s.bar(0, 0, 0, 1), s.bar(w, 0, w, 1), s.bar(0, 0.5, w, 0.5)); break;
    case 'I': d = s.bar(0, 0, 0, 1); break;
    case 'J': d = join(s.bar(w, 0, w, 0.7), cut(s.ring(0, 0.3, w, 1, round), s.below(0.7))); break;
    case 'K': d = join(s.bar(0, 0, 0, 1), s.diagonal(0, 0.62, w, 0), s.diagonal(w * 0.3, 0.44, w, 1)); break;
    case 'L': d = join(s.bar(0, 0, 0, 1), s.bar(0, 1, w, 1)); break;
    case 'M':
        d = join(s.bar(0, 0, 0, 1), s.bar(w, 0, w, 1), s.diagonal(0, 0, w / 2, 0.62),
                 s.diagonal(w, 0, w / 2, 0.62));
        break;
    case 'N': d = join(s.bar(0, 0, 0, 1), s.bar(w, 0, w, 1), s.diagonal(0, 0, w, 1)); break;
    case 'O':
    case '0': d = s.ring(0, 0, w, 1, round); break;
    case 'P': d = join(s.bar(0, 0, 0, 1), s.ring(0, 0, w, 0.54, {0, r * 0.8, 0, r * 0.8})); break;
    case 'Q': return join(s.ring(0, 0, w, 1, round), s.diagonal(w * 0.52, 0.7, w + 0.06, 1.1));
    case 'R':
        d = join(s.bar(0, 0, 0, 1), s.ring(0, 0, w, 0.54, {0, r * 0.8, 0, r * 0.8}),
                 s.diagonal(w * 0.38, 0.54, w, 1));
        break;
    case 'S':
        d = join(cut(s.ring(0, 0, w, 0.5, round), std::min(s.left_of(w / 2), s.above(0.2))),
                 cut(s.ring(0, 0.5, w, 1, round), std::min(s.right_of(w / 2), s.below(0.8))));
        break;
    case 'T': d = join(s.bar(0, 0, w, 0), s.bar(w / 2, 0, w / 2, 1)); break;
    case 'U':
        d = join(cut(s.ring(0, 0, w, 1, {0, 0, r, r}), s.below(0.5)), s.bar(0, 0, 0, 0.6),
                 s.bar(w, 0, w, 0.6));
        break;
    case 'V': d = join(s.diagonal(0, 0, w / 2, 1), s.diagonal(w, 0, w / 2, 1)); break;
    case 'W':
        d = join(s.diagonal(0, 0, w * 0.25, 1), s.diagonal(w * 0.25, 1, w / 2, 0.38),
                 s.diagonal(w / 2, 0.38, w * 0.75, 1), s.diagonal(w * 0.75, 1, w, 0));
        break;
    case 'X': d = join(s.diagonal(0, 0, w, 1), s.diagonal(w, 0, 0, 1)); break;
    case 'Y':
        d = join(s.diagonal(0, 0, w / 2, 0.52), s.diagonal(w, 0, w / 2, 0.52), s.bar(w / 2, 0.52, w / 2, 1));
        break;
    case 'Z': d = join(s.bar(0, 0, w, 0), s.diagonal(w, 0, 0, 1), s.bar(0, 1, w, 1)); break;
    case '1': d = join(s.bar(w, 0, w, 1), s.diagonal(w, 0, 0, 0.3)); break;
    case '2':
        d = join(cut(s.ring(0, 0, w, 0.5, round), std::min(s.right_of(w / 2), s.above(0.2))),
                 cut(s.ring(0, 0.5, w, 1, {r, r, 0, 0}), std::min(s.left_of(w / 2), s.below(0.8))),
                 s.bar(0, 1, w, 1));
        break;
    case '3':
        d = join(cut(s.ring(0, 0, w, 0.52, round), std::min(s.right_of(w * 0.45), s.above(0.2))),
                 cut(s.ring(0, 0.48, w, 1, round), std::min(s.right_of(w * 0.45), s.below(0.8))));
        break;
    case '4':
        d = join(s.bar(w * 0.75, 0, w * 0.75, 1), s.diagonal(w * 0.75, 0, 0, 0.68), s.bar(0, 0.68, w, 0.68));
        break;
    case '5':
        d = join(s.bar(0, 0, w, 0), s.bar(0, 0, 0, 0.45),
                 cut(s.ring(0, 0.42, w, 1, {0, r, r, r}),
                     std::min({s.right_of(w / 2), s.above(0.6), s.below(0.82)})));
        break;
    case '6':
        d = join(s.ring(0, 0.42, w, 1, round),
                 cut(s.ring(0, 0, w, 1, round), std::min(s.left_of(w / 2), s.above(0.2))));
        break;
    case '7': d = join(s.bar(0, 0, w, 0), s.diagonal(w, 0, w * 0.3, 1)); break;
    case '8': d = join(s.ring(w * 0.06, 0, w * 0.94, 0.5, round), s.ring(0, 0.46, w, 1, round)); break;
    case '9':
        d = join(s.ring(0, 0, w, 0.58, round),
                 cut(s.ring(0, 0, w, 1, round), std::min(s.right_of(w / 2), s.below(0.8))));
        break;
    default: return far_away;
    }
    // flat tops and feet: the strokes end at the capital line and the baseline
    return cut(d, std::max(-s.half - y, y - 1 - s.half));
}

}  // namespace

float TextField::at(int x, int y) const {
    const int cx = std::clamp(x - x0, 0, width - 1), cy = std::clamp(y - y0, 0, height - 1);
    float d = distance[cy * width + cx];
    // outside the box the field is only known to be at least this far
    d += static_cast<float>(std::abs(x - x0 - cx) + std::abs(y - y0 - cy));
    return d;
}

float TextField::gradient_x(int x, int y) const { return (at(x + 1, y) - at(x - 1, y)) / 2; }
float TextField::gradient_y(int x, int y) const { return (at(x, y + 1) - at(x, y - 1)) / 2; }

// One letter unit in pixels: the centre lines of the capitals are one unit
// tall and the strokes add half their width above and below, so the ink is
// exactly `height` pixels tall.
double unit_pixels(float height, float stroke) { return height / (1.0 + stroke); }

float vector_text_width(const std::string& text, float height, float stroke, float spacing) {
    double units = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        units += letter_width(text[i]) + stroke + (i + 1 < text.size() ? spacing : 0);
    return static_cast<float>(units * unit_pixels(height, stroke));
}

TextField vector_text_field(const std::string& text, float x, float y, float height, float stroke,
                            float spacing, int margin) {
    TextField field;
    const double unit = unit_pixels(height, stroke);
    const float width = vector_text_width(text, height, stroke, spacing);
    field.x0 = static_cast<int>(std::floor(x)) - margin;
    field.y0 = static_cast<int>(std::floor(y)) - margin;
    field.width = static_cast<int>(std::ceil(width + 0.1 * unit)) + 2 * margin + 2;
    field.height = static_cast<int>(std::ceil(height + 0.15 * unit)) + 2 * margin + 2;
    field.top = y;
    field.bottom = y + height;
    field.distance.assign(static_cast<std::size_t>(field.width) * field.height, 1e9f);
    double left = 0;  // the letter's left ink edge, in units from x
    for (char c : text) {
        const double w = letter_width(c);
        // only the pixels near the letter need its distance
        const int px0 = std::max(field.x0, static_cast<int>(std::floor(x + left * unit)) - margin);
        const int px1 = std::min(field.x0 + field.width - 1,
                                 static_cast<int>(std::ceil(x + (left + w + stroke + 0.1) * unit)) + margin);
        for (int py = field.y0; py < field.y0 + field.height; ++py)
            for (int px = px0; px <= px1; ++px) {
                // sampled at the pixel's centre; the centre-line box starts half a stroke in
                const double ux = (px + 0.5 - x) / unit - left - stroke / 2;
                const double uy = (py + 0.5 - y) / unit - stroke / 2;
                const double d = letter_distance(c, ux, uy, stroke) * unit;
                float& slot = field.distance[(py - field.y0) * field.width + (px - field.x0)];
                slot = std::min(slot, static_cast<float>(d));
            }
        left += w + stroke + spacing;
    }
    return field;
}
