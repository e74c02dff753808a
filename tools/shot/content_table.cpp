// content_table.cpp -- the build's resource table, linked straight into the
// programs that show the content
//
// The generated table defines its count and end pointers as plain `const`
// objects, which C++ gives internal linkage, so content.cpp cannot reach them
// from the library. Declaring them extern first and compiling the generated
// table here gives them external linkage; the library's own copy of the table
// is then never pulled in.
#include "content/content.h"

extern const int content_resource_count;
extern const unsigned char* const content_resource_ends[];

#include QV_CONTENT_TABLE
