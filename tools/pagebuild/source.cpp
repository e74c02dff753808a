// source.cpp -- reading UTF-8 sources into code page 437, and the errors
#include "pagebuild.h"

#include <cctype>
#include <sstream>

#include "content/cp437.h"
#include "tools/common/tool_error.h"
#include "tools/common/tool_file.h"

// Turns UTF-8 text into numbered lines of code page 437, one byte per character, and carries
// errors with their file, line and column. source_read logs the path, loads the bytes and hands
// them to source_decode, which throws a BuildError at the first character it can't accept. The log
// of paths is global and grows until source_reset empties it.
BuildError::BuildError(std::string file_, int line_, int column_, const std::string& message)
    : std::runtime_error(tool_error_text(file_, line_, column_, message)),
      file(std::move(file_)),
      line(line_),
      column(column_),
      message(message) {}

// With no list the first fault ends the work as an exception; with one, the fault is stored and
// the caller carries on.
void fault_note(std::vector<TextFault>* faults, const BuildError& error) {
    if (faults == nullptr) throw error;
    faults->push_back({error.file, error.line, error.column, error.message});
}

int cp437_from_unicode(char32_t c) {
    const int byte = cp437_byte(c);
    return byte == 127 ? -1 : byte;  // the house is DEL, a control code, in a text
}

std::string lower_case(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

SourceFile source_decode(const std::string& path, std::string_view utf8) {
    SourceFile file{path, {}};
    if (utf8.empty()) return file;
    SourceLine current{"", 1};
    int column = 1;
    std::size_t i = 0;
    auto fail = [&](const std::string& message) -> BuildError {
        return BuildError(path, current.number, column, message);
    };
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead == '\n') {
            file.lines.push_back(current);
            current = {"", current.number + 1};
            column = 1;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = lead;
        if (lead > 0xF4) throw fail("invalid UTF-8 byte");
        if (lead >= 0xF0)
            extra = 3, c = lead & 0x07;
        else if (lead >= 0xE0)
            extra = 2, c = lead & 0x0F;
        else if (lead >= 0xC2 && lead < 0xE0)
            extra = 1, c = lead & 0x1F;
        else if (lead >= 0x80)
            throw fail("invalid UTF-8 byte");
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size()) throw fail("UTF-8 sequence cut short");
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) throw fail("invalid UTF-8 sequence");
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, such as E0 80 AF for 0x2F, and values past U+10FFFF; two-byte
        // overlongs already fail because leads start at C2.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            throw fail("invalid UTF-8 sequence");
        if (c == '\t') throw fail("tab character: use spaces");
        if (c == '\r') throw fail("carriage return: lines must end with \"\\n\" alone");
        const int byte = cp437_from_unicode(c);
        if (byte < 0) {
            std::ostringstream message;
            message << "character U+" << std::hex << std::uppercase << static_cast<unsigned>(c)
                    << " is not in code page 437";
            throw fail(message.str());
        }
        current.text += static_cast<char>(byte);
        i += 1 + extra;
        // Columns count characters, not bytes, so they match positions in the decoded line.
        ++column;
    }
    // Keeps a last line that has no newline; a final newline adds no empty line.
    if (!current.text.empty()) file.lines.push_back(current);
    return file;
}

std::vector<std::string> source_paths_read;

void source_reset() { source_paths_read.clear(); }

SourceFile source_read(const std::string& path) {
    // Logged before the read, so a path that fails is listed too.
    source_paths_read.push_back(path);
    std::string bytes, reason;
    if (!tool_file_read(path, bytes, reason)) throw BuildError(path, 0, 0, reason);
    return source_decode(path, bytes);
}
