// arguments.h -- the reader's command line: what it asks for, or what is
// wrong with it
//
//   quorvane                               the reader, at page 1's top
//   quorvane --page PAGE [--line LINE]     the reader, opening at that view
//   quorvane --text PAGE | --help | --version
//
// PAGE is 1 to page_count. LINE is a line of the page counted from 0 (the first line
// of what `--text PAGE` prints), stood at the top of the text window: the
// view the web edition's link #pPAGE-lLINE opens, and what view_set_start
// takes. A line past the page's end opens its end, as the link does.
#pragma once

#include <string>

struct ReaderArguments {
    enum Action { read, text, help, version } action = read;
    int page = 0;  // --text's page; --page's, or 0 when not given
    int line = 0;  // --line's, 0 when not given
};

// Reads argv[1] .. argv[argc - 1]. False, with a message that names the
// argument and the rule (without the program's name), for anything not
// understood.
bool read_arguments(int argc, const char* const* argv, ReaderArguments* arguments, std::string* error);
