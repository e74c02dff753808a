// logo_art.h -- the group logos of the statistics page, lettered from designs
//
// The logos are text art in the pages' font: block letters made of the block
// and shade characters, in a frame. One alphabet of block letters five pixels
// tall (with real diagonals: M, N, W, V, K, X, Y, Z, A, a smooth S) is set in
// one of several styles, each pixel one or two characters wide:
//
//   half    half blocks, two pixel rows to a line: three lines tall
//   solid   one full block per pixel
//   shadow  full blocks casting a medium shade one pixel down and to the right
//   double  two full blocks per pixel; a ramp may shade the rows (never lighter
//           than a medium shade, so no row of a letter fades away)
//   edge    two characters per pixel, each run ending in a dark shade
//   pair    a full block and a dark shade per pixel, a striped face
//
// The designs file has one block per logo:
//
//   === NAME                  the logo's name in the logo file
//   style half|solid|shadow|double|edge|pair
//   ramp CCCCC                (double only) the shade of each pixel row: █ ▓ ▒,
//                             the top row █
//   frame KIND [TEXT]         box-double, box-single, bars, underline,
//                             rule-single, rule-double, blocks, none; TEXT is the
//                             box's title or the tagline
//   word TEXT                 a line of block letters; several words stack
//
// Lines that start with '#' and blank lines are ignored.
#pragma once

#include <string>

// Letters the block alphabet has: A-Z, 0-9, '-', '.', '!', '\'' and the space.
bool logo_art_has_letter(char c);

// Builds the logo file from the designs text. On success fills `logos` (the
// whole file, a comment header first); otherwise sets error to
// "L:C: error: ..." and returns false. Every line of art is at most 80
// characters.
bool logo_art_build(const std::string& designs, std::string& logos, std::string& error);
