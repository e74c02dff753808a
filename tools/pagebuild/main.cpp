// main.cpp -- pagebuild: checks the issue's text and writes its resources
//
//   pagebuild issue SOURCE_DIR OUTPUT_DIR   every page, the ticker, previews
//                                           and the next issue's previous charts
//   pagebuild page PAGE.txt OUTPUT          one page without chart directives
//   pagebuild ticker TICKER.txt OUTPUT      the ticker messages
//
// On the first fault it prints one error line (file:line:column) to stderr,
// writes nothing and exits with 1.
#include "pagebuild.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

int usage() {
    std::cerr << "usage: pagebuild issue SOURCE_DIR OUTPUT_DIR\n"
                 "       pagebuild page PAGE.txt OUTPUT\n"
                 "       pagebuild ticker TICKER.txt OUTPUT\n";
    return 2;
}

// Every file is written beside its target first and renamed into place only
// when all of them were written, so a failed build leaves the old set whole.
bool write_all(const std::map<std::filesystem::path, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        std::ofstream out(path.string() + ".part", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << path.string() << ": error: cannot write the file\n";
            return false;
        }
    }
    for (const auto& [path, bytes] : files) std::filesystem::rename(path.string() + ".part", path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string command = argv[1];
    std::map<std::filesystem::path, std::string> files;
    try {
        if (command == "issue") {
            std::filesystem::create_directories(argv[3]);
            for (auto& [name, bytes] : pagebuild_issue(argv[2]))
                files[std::filesystem::path(argv[3]) / name] = std::move(bytes);
        } else if (command == "page") {
            const std::vector<PageLine> page = pages_expand(source_read(argv[2]), PageContext{});
            pages_check(page, argv[2]);
            files[argv[3]] = pages_encode(page);
        } else if (command == "ticker") {
            files[argv[3]] = ticker_encode(ticker_check(source_read(argv[2])));
        } else {
            return usage();
        }
    } catch (const BuildError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return write_all(files) ? 0 : 1;
}
