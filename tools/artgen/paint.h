// paint.h -- the painting steps the two pictures share
#pragma once

#include "tools/artgen/lettering.h"
#include "tools/artgen/picture.h"

// The opacity of a pixel whose centre lies d pixels from an edge (negative
// inside): a one-pixel ramp, which is what makes the edges anti-aliased.
float edge_coverage(float d);
float smooth_step(float edge0, float edge1, float x);

// A soft round light added over the picture: amount at the centre, falling
// off as a Gaussian of the given radius (the standard deviation).
void paint_glow(Picture& picture, float cx, float cy, float radius_x, float radius_y, Colour colour,
                float amount);

// A filled rounded rectangle x0..x1, y0..y1 (pixel edges) with anti-aliased
// edges, shaded from top to bottom.
void paint_rounded_box(Picture& picture, float x0, float y0, float x1, float y1, float radius, Colour top,
                       Colour bottom, float alpha);
// Its outline, `width` pixels wide, inside the box's edge.
void paint_rounded_outline(Picture& picture, float x0, float y0, float x1, float y1, float radius,
                           float width, Colour colour, float alpha);

// A level line of light from x0 to x1 at y (a Gaussian `thickness` high),
// fading towards both ends.
void paint_light_line(Picture& picture, float x0, float x1, float y, float thickness, Colour colour,
                      float amount);

// How a title of the vector face is dressed.
struct ChromeStyle {
    Colour top, upper, lower, bottom;  // the fill's gradient: top, just above and below the horizon, foot
    float horizon;                     // where the gradient breaks, 0 (top) .. 1 (foot)
    Colour outline;
    float outline_width;
    Colour glow;
    float glow_radius, glow_amount;
    float shadow_dx, shadow_dy, shadow_blur, shadow_alpha;
    float bevel_width, bevel_light;
};
void paint_chrome_text(Picture& picture, const TextField& field, const ChromeStyle& style);
