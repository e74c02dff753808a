// cursor.cpp -- reads the cursor shape source
#include <sstream>

#include "tools/artgen/artgen.h"

bool artgen_cursor_parse(const std::string& text, unsigned char (&codes)[196], std::string& error) {
    std::istringstream in(text);
    std::string line;
    int row = 0, number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const std::string at = "line " + std::to_string(number);
        if (row == 14) {
            error = at + ": a fifteenth row; the cursor has 14";
            return false;
        }
        for (std::size_t column = 0; column < line.size() && column < 14; ++column)
            if (line[column] < '0' || line[column] > '3') {
                error = at + ", column " + std::to_string(column + 1) + ": '" + line.substr(column, 1) +
                        "' is not a cursor code (0 clear, 1 white, 2 outline, 3 grey)";
                return false;
            }
        if (line.size() != 14) {
            error = at + ": " + std::to_string(line.size()) + " codes, a cursor row has 14";
            return false;
        }
        for (int column = 0; column < 14; ++column) codes[row * 14 + column] = static_cast<unsigned char>(line[column] - '0');
        ++row;
    }
    if (row != 14) {
        error = "end of file after " + std::to_string(row) + " rows; the cursor has 14";
        return false;
    }
    return true;
}
