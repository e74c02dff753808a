// artgen.h -- the issue's pictures and cursor, made from readable sources
//
// Every picture is computed, not drawn by hand: the same sources give the
// same bytes on every build.
#pragma once

#include <string>
#include <vector>

#include "content/issue_shape.h"
#include "tools/artgen/picture.h"
#include "tools/common/issue_identity.h"
#include "tools/fontbuild/glyph_art.h"

// Which issue the pictures name (content/issue.txt): "issue 17 · december
// 2026" in the font's codes, and "DECEMBER 2026".
std::string issue_caption(const IssueIdentity& issue);
std::string issue_date_title(const IssueIdentity& issue);

// The interface background: the frame, the title artwork and the issue's
// badge and caption across the top, the printed menu, the quit mark, the two
// scroll arrows and the black text window. The menu's rows, keys and titles
// come from the issue's shape; their lettering from the pages' font.
Picture artgen_background(const GlyphArt& font, const IssueIdentity& issue, const IssueShape& shape);

// The splash: the title piece on black, large soft shapes that still read
// when only every n-th pixel of them is shown.
Picture artgen_splash(const GlyphArt& font, const IssueIdentity& issue);

// The cursor shape source: 14 rows of 14 codes 0..3 (lines that start with
// ';' and blank lines are ignored). On success fills the 196 codes, row by
// row; otherwise returns false with every fault found.
bool artgen_cursor_parse(const std::string& text, unsigned char (&codes)[196],
                         std::vector<ToolFault>& faults);
