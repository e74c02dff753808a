// find.h -- find in the issue: the find line in the status bar
#pragma once

// True while the find line is open: it takes the typed characters, so the
// single-character keys of the reader (the digits, n, N) do not act then.
bool find_line_open();
