// no_content.cpp -- an empty content table, for programs that carry no issue
//
// The XM engine looks resource names up in the program's content table.
// Programs that only hand the engine bytes or files (quorvane-xm, and the
// build-time tool that checks a musician's module before the table exists)
// link this table of none instead of the issue's.
#include "content/content.h"

const ContentResource* content_find(const char*) { return nullptr; }
int content_count() { return 0; }
const ContentResource* content_at(int) { return nullptr; }
