// main.cpp -- pagebuild: checks the issue's text and writes its resources
//
//   pagebuild issue SOURCE_DIR OUTPUT_DIR   every page, the ticker, previews
//                                           and the next issue's previous charts
//   pagebuild page PAGE.txt OUTPUT          one page without chart directives
//   pagebuild ticker TICKER.txt OUTPUT      the ticker messages
//
// A page or the ticker alone stops at its first fault; a whole issue lists
// every fault of every source, one line each (file:line:column), then their
// count. Either way it writes nothing and exits with 1. In the issue folder
// every ".txt" file is a source the build reads: any other one is a fault
// too, so that a page added or renamed by hand cannot be left out unseen.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string command = argv[1];
    std::vector<std::pair<std::string, std::string>> files;
    try {
        if (command == "issue") {
            source_reset();
            const std::map<std::string, std::string> outputs = pagebuild_issue(argv[2]);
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
        for (const std::string& warning : pagebuild_warnings) std::cerr << warning << '\n';
        return 1;
    }
    for (const std::string& warning : pagebuild_warnings) std::cerr << warning << '\n';
    // the outputs appear together or not at all
    std::vector<std::pair<std::string, std::string_view>> views(files.begin(), files.end());
    std::string error;
    if (!tool_file_write_all(views, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}
