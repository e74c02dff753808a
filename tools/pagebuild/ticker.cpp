// ticker.cpp -- the ticker messages: their lengths, their tags, no hidden text
#include "pagebuild.h"

#include <string_view>

namespace {

bool is_tag(std::string_view three) {
    return three == "{R}" || three == "{G}" || three == "{B}" || three == "{W}" || three == "{D}";
}

}  // namespace

std::vector<std::string> ticker_check(const SourceFile& file) {
    std::vector<std::string> messages;
    int last_line = 0;
    for (const SourceLine& line : file.lines) {
        last_line = line.number;
        if (line.text.empty() || line.text[0] == '#') continue;
        const int index = static_cast<int>(messages.size());
        if (index == ticker_message_count)
            throw BuildError(file.path, line.number, 1,
                             "a tenth message: the ticker carries " + std::to_string(ticker_message_count));
        const std::string& text = line.text;
        const int length = static_cast<int>(text.size());
        const int wanted = ticker_lengths[index];
        const std::string which = "message " + std::to_string(index + 1);
        if (length != wanted)
            throw BuildError(file.path, line.number, std::min(length, wanted) + 1,
                             which + " has " + std::to_string(length) + " characters; it must have " +
                                 std::to_string(wanted));
        // the viewer hides every "{x}" group, so one that is no tag would lose its letter
        int tags = 0;
        for (int i = 0; i + 2 < length; ++i) {
            if (text[i] != '{' || text[i + 2] != '}') continue;
            if (!is_tag(std::string_view(text).substr(i, 3)))
                throw BuildError(file.path, line.number, i + 1,
                                 "\"" + text.substr(i, 3) +
                                     "\" is no colour tag ({R} {G} {B} {W} {D}) and the ticker would hide it");
            ++tags;
        }
        // the next message follows at once, so a message ends in a gap
        const bool ends_in_tag = length >= 3 && is_tag(std::string_view(text).substr(length - 3));
        if (text.back() != ' ' && !ends_in_tag)
            throw BuildError(file.path, line.number, length,
                             which + " must end with a space or a tag: the next message follows it directly");
        if (tags != ticker_tags[index])
            throw BuildError(file.path, line.number, 1,
                             which + " has " + std::to_string(tags) + " colour tags; it must have " +
                                 std::to_string(ticker_tags[index]));
        messages.push_back(text);
    }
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
