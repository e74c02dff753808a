// no_content.cpp -- an empty content table for the build-time music tool
//
// The player's engine looks resource names up in the program's content
// table; the tool that checks a module for the build runs before that table
// exists, and only hands the engine bytes, so it carries a table of none.
#include "content/content.h"

const ContentResource* content_find(const char*) { return nullptr; }
int content_count() { return 0; }
const ContentResource* content_at(int) { return nullptr; }
