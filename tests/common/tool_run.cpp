// tool_run.cpp -- running a command-line tool from a test, in folders of its own
#include "tests/common/tool_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// Runs a command through the shell and hands back its exit status and what it wrote to standard
// error, with helpers that quote paths and read and write files. Folders handed to tests are made
// under a single root named once per process, which a googletest environment deletes after the
// last test. The shell has finished before the error file is read, so the captured text is
// complete.
ToolRun tool_run(const std::string& command, const std::filesystem::path& errors_file) {
    const int raw = std::system((command + " 2>" + shell_quoted(errors_file)).c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_read(errors_file), {}};
    std::istringstream in(run.errors);
    for (std::string line; std::getline(in, line);) run.error_lines.push_back(line);
    return run;
}

std::string shell_quoted(const std::filesystem::path& path) {
    // built step by step: g++ 12 warns of an overlap in "'" + text + "'"
    std::string text(1, '\'');
    // The quotes keep spaces and characters such as $ or * from being expanded by the shell.
    text += path.string();
    text += '\'';
    return text;
}

const std::filesystem::path& scratch_root() {
    // The process id keeps test programs running side by side in separate roots.
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        (std::string(program_invocation_short_name) + "_" + std::to_string(::getpid()));
    return root;
}

namespace {
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(scratch_root()); }
};
// Registered during static initialisation, before the tests run; googletest owns the environment
// and deletes it.
const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
}  // namespace

std::filesystem::path scratch_folder(const std::string& name) {
    static int count = 0;
    // The counter is shared by all names, so two calls with "a" give a_1 and a_2.
    const std::filesystem::path dir = scratch_root() / (name + "_" + std::to_string(++count));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string file_read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that can't be opened leaves this empty, so the caller gets an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void file_write(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}
