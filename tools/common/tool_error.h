// tool_error.h -- the one form of every content tool's error line
//
//     path:line:column: error: what is wrong
//
// Lines and columns count from 1; columns count characters. An error about a
// file as a whole (it cannot be read, it is a folder) has no line and column:
//     path: error: what is wrong
// Editors and build logs jump to the place from this form alone.
#pragma once

#include <string>

// A fault in a source, before it is given its file: where it is (both
// 1-based) and what is wrong.
struct ToolFault {
    int line;
    int column;
    std::string message;
};

// The error line without its "\n"; line 0 names the file as a whole.
std::string tool_error_text(const std::string& path, int line, int column, const std::string& message);

// The system's reason for the last failed call (errno), e.g. "Permission denied".
std::string tool_system_reason();
