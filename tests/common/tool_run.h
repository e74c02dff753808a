// tool_run.h -- running a command-line tool from a test, in folders of its own
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status;                            // the exit status, -1 when a signal ended it
    std::string errors;                    // what it wrote on standard error
    std::vector<std::string> error_lines;  // the same, line by line
};

// Runs a shell command with its standard error caught in errors_file (one
// file per caller: ctest runs tests side by side).
ToolRun tool_run(const std::string& command, const std::filesystem::path& errors_file);

// A path in single quotes, as one word of a shell command.
std::string shell_quoted(const std::filesystem::path& path);

// Every folder a test process makes lives under one root of its own in the
// system's temporary folder, removed when the tests end.
const std::filesystem::path& scratch_root();
// A fresh, empty folder for one case, under that root.
std::filesystem::path scratch_folder(const std::string& name);

std::string file_read(const std::filesystem::path& path);
void file_write(const std::filesystem::path& path, const std::string& bytes);
