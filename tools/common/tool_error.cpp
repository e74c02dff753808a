// tool_error.cpp -- the content tools' error lines
#include "tools/common/tool_error.h"

#include <cerrno>
#include <cstring>

// Formats error lines: without a positive line number the position is left out, and a column below
// 1 is printed as 1.
std::string tool_error_text(const std::string& path, int line, int column, const std::string& message) {
    std::string text = path;
    if (line > 0) text += ":" + std::to_string(line) + ":" + std::to_string(column < 1 ? 1 : column);
    return text + ": error: " + message;
}

std::string tool_system_reason() { return std::strerror(errno); }
