// tool_file.h -- reading a source and writing an output, for the content tools
//
// An output is written beside its target under a temporary name and renamed
// into place once it is whole, so a build that fails (a full disk, a missing
// or read-only folder) leaves the earlier output as it was and no partial or
// temporary file behind. Every failure names the file and the system's reason.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads a whole file. On failure returns false and sets reason to what is
// wrong with it, without the path ("cannot read the file: <system reason>",
// "is a folder, not a file"), for the caller's own error line.
bool tool_file_read(const std::string& path, std::string& bytes, std::string& reason);

// Writes bytes to path through a temporary file and a rename. On failure
// returns false, sets error to "path: error: cannot write the file: <reason>"
// and removes the temporary file.
bool tool_file_write(const std::string& path, std::string_view bytes, std::string& error);

// Writes a set of files that belong together: every one is written under its
// temporary name first and only when all were written are they renamed into
// place, so a failure leaves the old set whole. Errors are as above.
bool tool_file_write_all(const std::vector<std::pair<std::string, std::string_view>>& files,
                         std::string& error);
