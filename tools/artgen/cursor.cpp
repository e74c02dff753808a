// cursor.cpp -- reads the cursor shape source
#include <algorithm>
#include <sstream>

#include "tools/artgen/artgen.h"

bool artgen_cursor_parse(const std::string& text, unsigned char (&codes)[196],
                         std::vector<ToolFault>& faults) {
    faults.clear();
    std::istringstream in(text);
    std::string line;
    int row = 0, number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (row == 14) {
            faults.push_back({number, 1, "a fifteenth row; the cursor has 14"});
            break;
        }
        bool well_formed = line.size() == 14;
        for (std::size_t column = 0; column < line.size() && column < 14; ++column)
            if (line[column] < '0' || line[column] > '3') {
                faults.push_back({number, static_cast<int>(column) + 1,
                                  "'" + line.substr(column, 1) +
                                      "' is not a cursor code (0 clear, 1 white, 2 outline, 3 grey)"});
                well_formed = false;
                break;
            }
        // Twelve codes point to column 13, the first gap; twenty point to column 15, the first one
        // too many.
        if (line.size() != 14)
            faults.push_back({number, static_cast<int>(std::min<std::size_t>(line.size(), 14)) + 1,
                              std::to_string(line.size()) + " codes, a cursor row has 14"});
        if (well_formed)
            for (int column = 0; column < 14; ++column)
                codes[row * 14 + column] = static_cast<unsigned char>(line[column] - '0');
        // A faulty row still counts, so later rows keep their places and it is not also reported
        // as missing.
        ++row;
    }
    if (row < 14)
        faults.push_back({number < 1 ? 1 : number, 1,
                          "end of file after " + std::to_string(row) + " rows; the cursor has 14"});
    return faults.empty();
}
