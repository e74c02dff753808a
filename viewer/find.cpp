// find.cpp -- find in the issue: the find line in the status bar
#include "viewer/find.h"

bool find_line_open() { return false; }
