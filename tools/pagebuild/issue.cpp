// issue.cpp -- the whole issue from its folder of sources
#include "pagebuild.h"

#include "tools/artgen/logo_art.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The ".txt" files of a folder, in name order.
std::vector<fs::path> text_files(const std::string& folder) {
    std::vector<fs::path> present;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.path().extension() == ".txt") present.push_back(entry.path());
    std::sort(present.begin(), present.end());
    return present;
}

// "01" .. "99": how the pages' files are numbered.
std::string two_digits(int n) {
    const std::string digits = std::to_string(n);
    return n < 10 ? "0" + digits : digits;
}

}  // namespace

std::vector<std::string> pagebuild_warnings;

std::map<std::string, std::string> pagebuild_issue(const std::string& source_dir) {
    pagebuild_warnings.clear();
    const std::string dir = source_dir.empty() || source_dir.back() == '/' ? source_dir : source_dir + "/";
    // every source is read and checked whatever the others hold, and every
    // fault is gathered, so that one run lists them all
    std::vector<TextFault> faults;
    auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const BuildError& error) {
            faults.push_back({error.file, error.line, error.column, error.message});
            return false;
        }
    };

    // the issue's number and month: one file beside the folder of pages
    IssueFile identity;
    IssueData issue;
    History history;
    LogoBook logos;
    const bool have_identity =
        attempt([&] { identity = issue_read_identity(source_read(dir + "../issue.txt")); });
    bool have_data = false;
    if (have_identity)
        have_data =
            attempt([&] { issue = charts_read_issue(source_read(dir + "charts.txt"), identity, &faults); });
    else
        attempt([&] { source_read(dir + "charts.txt"); });
    const bool have_history =
        attempt([&] { history = history_read(source_read(dir + "history.txt"), &faults); });
    // the logos are lettered from their designs at every build, so there is
    // one place to change a logo and nothing lettered can go stale
    // (designs at fault leave the pages to be checked without logos)
    if (!attempt([&] { logos = logos_letter(dir + "../art/logo-designs.txt"); })) logos.lettered = false;
    std::unique_ptr<Almanac> almanac;
    if (have_data && have_history)
        attempt(
            [&] { almanac = std::make_unique<Almanac>(almanac_build(identity, issue, history, &faults)); });
    // a release line at fault is left out of the sums, so every claim about
    // the sums would fail with it: those wait until the data reads
    const bool data_whole = faults.empty();
    std::vector<TextFault> warnings;
    const PageContext context{almanac.get(), &logos, &faults, &warnings};

    // every page and the ticker are filled and checked, so that one run lists
    // every line whose placeholders, names of issues and months or page rules
    // are wrong; without the chart data they are read for their characters
    // the menu says how many pages there are; when it does not read, the
    // pages present are checked all the same
    IssueShape shape;
    attempt([&] { shape = menu_read(source_read(dir + "menu.txt"), &faults); });
    int page_total = shape.page_count;
    if (page_total == 0)
        for (const fs::path& path : text_files(source_dir))
            if (path.filename().string() == "page" + two_digits(page_total + 1) + ".txt") ++page_total;
    std::vector<std::pair<std::string, std::vector<PageLine>>> pages;
    for (int n = 1; n <= page_total; ++n) {
        const std::string name = "page" + two_digits(n);
        const std::string path = dir + name + ".txt";
        attempt([&] {
            const SourceFile source = source_read(path);
            if (context.almanac == nullptr || context.logos == nullptr) return;
            std::vector<PageLine> page = pages_expand(source, context);
            pages_check(page, path, &faults);
            pages.emplace_back(name, std::move(page));
        });
    }
    std::vector<std::string> messages;
    attempt([&] {
        const SourceFile source = source_read(dir + "ticker.txt");
        if (almanac != nullptr) messages = ticker_check(source, almanac.get(), &faults, &warnings);
    });
    // printed by the tool after the faults, so that the faults lead
    for (const TextFault& w : warnings)
        pagebuild_warnings.push_back(w.file + ":" + std::to_string(w.line) + ":" + std::to_string(w.column) +
                                     ": warning: " + w.message);

    // a ".txt" file of the folder that the build does not read is a page
    // nobody would see
    std::vector<std::string> read;
    for (const std::string& path : source_paths_read) read.push_back(fs::path(path).filename().string());
    for (const fs::path& path : text_files(source_dir)) {
        if (std::find(read.begin(), read.end(), path.filename().string()) != read.end()) continue;
        std::string sources;
        for (const std::string& name : read)
            if (name != "issue.txt" && name != "logo-designs.txt")
                sources += (sources.empty() ? "" : ", ") + name;
        if (path.filename() == "logos.txt")
            faults.push_back(
                {path.string(), 0, 0,
                 "the build letters the logos from content/art/logo-designs.txt itself: change a "
                 "logo there and remove this file"});
        else
            faults.push_back({path.string(), 0, 0,
                              "the issue build does not read this file (its sources are " + sources +
                                  "): give it one of those names or move it out of the folder"});
    }
    if (!data_whole) {
        const auto claims = std::remove_if(faults.begin(), faults.end(), [](const TextFault& f) {
            // what a placeholder finds in the data: a sum, a release, a group in a chart
            for (const char* about_the_data :
                 {"no release of this month is called", "\" is not in that chart", "\" has never charted",
                  "\" never charted before"})
                if (f.message.find(about_the_data) != std::string::npos) return true;
            return f.message.rfind("the text says \"", 0) == 0;
        });
        if (claims != faults.end()) {
            faults.erase(claims, faults.end());
            try {
                text_throw(faults);
            } catch (const BuildError& error) {
                throw BuildError(
                    error.file, error.line, error.column,
                    error.message + " (the prose's claims wait until the data reads without fault)");
            }
        }
    }
    text_throw(faults);

    std::map<std::string, std::string> outputs;
    for (const auto& [name, page] : pages) {
        const std::string bytes = pages_encode(page);
        outputs[name + ".cp437"] = bytes;
        outputs[name + ".txt"] = cp437_to_utf8(bytes);
        outputs[name + ".lines"] = pages_describe(page, logos, issue);
    }
    outputs["ticker.cp437"] = ticker_encode(messages);
    outputs["issue.shape"] = issue_shape_write(shape);
    outputs["next-history.txt"] = history_write(history, almanac->months.back());
    return outputs;
}
