// ticker.cpp -- the ticker messages: what the viewer needs, no hidden text,
// and a warning for tags that leave a gap before punctuation
#include "pagebuild.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

bool is_tag(std::string_view three) {
    return three == "{R}" || three == "{G}" || three == "{B}" || three == "{W}" || three == "{D}";
}

// The ticker moves one pixel a frame and a character is 9 pixels wide: at 60
// frames a second 1000 characters take 150 seconds to pass, longer than any
// reader waits for the next message.
constexpr int longest_message = 1000;

}  // namespace

std::vector<std::string> ticker_check(const SourceFile& file, const Almanac* almanac,
                                      std::vector<TextFault>* faults, std::vector<TextFault>* claims) {
    std::vector<std::string> warnings;  // printed once the messages are read
    std::vector<std::string> messages;
    int last_line = 0;
    for (const SourceLine& line : file.lines) {
        last_line = line.number;
        if (line.text.empty() || line.text[0] == '#') continue;
        const int index = static_cast<int>(messages.size());
        if (index == ticker_message_count)
            throw BuildError(file.path, line.number, 1,
                             "a tenth message: the ticker carries " + std::to_string(ticker_message_count));
        const std::string which = "message " + std::to_string(index + 1);
        std::string text = line.text;
        const std::size_t faults_before = faults != nullptr ? faults->size() : 0;
        if (almanac != nullptr) {
            if (claims != nullptr) text_warn_unbacked({line}, file.path, *claims, almanac);
            text_check_identity(line.text, file.path, line.number, *almanac, *faults);
            text = text_fill(line.text, file.path, line.number, *almanac, *faults);
        } else if (const auto open = text.find("{{"); open != std::string::npos) {
            throw BuildError(file.path, line.number, static_cast<int>(open) + 1,
                             "a placeholder needs the chart data: build the whole issue");
        }
        const int length = static_cast<int>(text.size());
        if (text.find_first_not_of(' ') == std::string::npos)
            throw BuildError(file.path, line.number, 1,
                             which + " is blank: the ticker would scroll an empty stretch by");
        if (length > longest_message)
            throw BuildError(file.path, line.number, longest_message + 1,
                             which + " is " + std::to_string(length) + " characters long; at most " +
                                 std::to_string(longest_message) +
                                 " fit (the ticker shows about 7 a second, so that is over two minutes)");
        // a placeholder that could not be filled is named by its own fault,
        // not once more as loose braces
        const bool filled_whole = faults == nullptr || faults->size() == faults_before;
        // the viewer hides every "{x}" group, so one that is no tag would lose its letter
        for (int i = 0; i < length; ++i) {
            if (text[i] != '{' && text[i] != '}') continue;
            if (text[i] == '}' || i + 2 >= length || text[i + 2] != '}') {
                if (!filled_whole) continue;
                const std::size_t end = std::min(text.size(), static_cast<std::size_t>(i) + 8);
                throw BuildError(file.path, line.number, i + 1,
                                 "a brace that is no colour tag ({R} {G} {B} {W} {D}) at \"" +
                                     text.substr(i, end - i) +
                                     "\": the ticker would show it as it is (a placeholder is "
                                     "written {{name}})");
            }
            if (!is_tag(std::string_view(text).substr(i, 3)))
                throw BuildError(
                    file.path, line.number, i + 1,
                    "\"" + text.substr(i, 3) +
                        "\" is no colour tag ({R} {G} {B} {W} {D}) and the ticker would hide it");
            // a tag scrolls by as three blank cells: before punctuation they read as a hole
            const char after = i + 3 < length ? text[i + 3] : ' ';
            const char before = i > 0 ? text[i - 1] : ' ';
            const std::string where =
                file.path + ":" + std::to_string(line.number) + ":" + std::to_string(i + 1);
            if (std::strchr(",.;:!?)'\"", after) != nullptr || std::strchr("(\"'", before) != nullptr)
                warnings.push_back(where + ": warning: the tag " + text.substr(i, 3) +
                                   " sits next to punctuation and leaves a gap of three cells there; "
                                   "place it between phrases");
            else if (i > 0 &&
                     text.find_first_not_of(' ', static_cast<std::size_t>(i) + 3) != std::string::npos &&
                     (before == ' ' || after == ' '))
                // its three cells and the space read as a hole inside the line
                warnings.push_back(where + ": warning: the tag " + text.substr(i, 3) +
                                   " has a space beside it and leaves a gap of four cells or more; "
                                   "let it take the place of the space between two phrases");
            i += 2;
        }
        // the next message follows at once, so a message ends in a gap
        const bool ends_in_tag = length >= 3 && is_tag(std::string_view(text).substr(length - 3));
        if (length == 0 || (text.back() != ' ' && !ends_in_tag))
            throw BuildError(file.path, line.number, std::max(length, 1),
                             which + " must end with a space or a tag: the next message follows it directly");
        messages.push_back(text);
    }
    for (const std::string& warning : warnings) std::cerr << warning << '\n';
    if (static_cast<int>(messages.size()) < ticker_message_count)
        throw BuildError(file.path, last_line + 1, 1,
                         "the ticker has " + std::to_string(messages.size()) + " messages; it needs " +
                             std::to_string(ticker_message_count));
    return messages;
}

std::string ticker_encode(const std::vector<std::string>& messages) {
    std::string bytes;
    for (const std::string& m : messages) bytes += m + '\n';
    return bytes;
}
