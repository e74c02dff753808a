// main.cpp -- pagebuild: checks the issue's text and writes its resources
//
//   pagebuild issue SOURCE_DIR OUTPUT_DIR   every page, the ticker, previews
//                                           and the next issue's previous charts
//   pagebuild page PAGE.txt OUTPUT          one page without chart directives
//   pagebuild ticker TICKER.txt OUTPUT      the ticker messages
//
// On the first fault it prints one error line (file:line:column) to stderr,
// writes nothing and exits with 1; for a whole issue it then also reads every
// other source of the folder, so that the faults of their characters show
// in the same run. In the issue folder every ".txt" file is a source the
// build reads: any other one is a fault too, so that a page added or renamed
// by hand cannot be left out of the issue unseen.
#include "pagebuild.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "tools/common/tool_error.h"
#include "tools/common/tool_file.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::cerr << "usage: pagebuild issue SOURCE_DIR OUTPUT_DIR\n"
                 "       pagebuild page PAGE.txt OUTPUT\n"
                 "       pagebuild ticker TICKER.txt OUTPUT\n";
    return 2;
}

// The ".txt" files of a folder, in name order.
std::vector<fs::path> text_files(const std::string& folder) {
    std::vector<fs::path> present;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.path().extension() == ".txt") present.push_back(entry.path());
    std::sort(present.begin(), present.end());
    return present;
}

// The first ".txt" file of the folder that the build did not read, as an
// error; the error names the sources it did read.
void check_every_source_read(const std::string& source_dir) {
    std::vector<std::string> read;
    for (const std::string& path : source_paths_read) read.push_back(fs::path(path).filename().string());
    for (const fs::path& path : text_files(source_dir)) {
        if (std::find(read.begin(), read.end(), path.filename().string()) != read.end()) continue;
        std::string sources;
        for (const std::string& name : read) sources += (sources.empty() ? "" : ", ") + name;
        throw BuildError(path.string(), 0, 0,
                         "the issue build does not read this file (its sources are " + sources +
                             "): give it one of those names or move it out of the folder");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string command = argv[1];
    std::vector<std::pair<std::string, std::string>> files;
    try {
        if (command == "issue") {
            source_reset();
            std::map<std::string, std::string> outputs;
            try {
                outputs = pagebuild_issue(argv[2]);
            } catch (const BuildError& first) {
                std::cerr << first.what() << '\n';
                for (const fs::path& path : text_files(argv[2])) {
                    if (fs::path(first.file) == path) continue;
                    try {
                        source_read(path.string());
                    } catch (const BuildError& error) {
                        std::cerr << error.what() << '\n';
                    }
                }
                return 1;
            }
            check_every_source_read(argv[2]);
            std::error_code failure;
            fs::create_directories(argv[3], failure);
            if (failure) throw BuildError(argv[3], 0, 0, "cannot make the folder: " + failure.message());
            for (auto& [name, bytes] : outputs)
                files.emplace_back((fs::path(argv[3]) / name).string(), std::move(bytes));
        } else if (command == "page") {
            const std::vector<PageLine> page = pages_expand(source_read(argv[2]), PageContext{});
            pages_check(page, argv[2]);
            files.emplace_back(argv[3], pages_encode(page));
        } else if (command == "ticker") {
            files.emplace_back(argv[3], ticker_encode(ticker_check(source_read(argv[2]))));
        } else {
            return usage();
        }
    } catch (const BuildError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    // the outputs appear together or not at all
    std::vector<std::pair<std::string, std::string_view>> views(files.begin(), files.end());
    std::string error;
    if (!tool_file_write_all(views, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}
