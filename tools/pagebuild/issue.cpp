// issue.cpp -- the whole issue from its folder of sources
#include "pagebuild.h"

#include <cstdio>

std::map<std::string, std::string> pagebuild_issue(const std::string& source_dir) {
    const std::string dir = source_dir.empty() || source_dir.back() == '/' ? source_dir : source_dir + "/";
    // the issue's number and month: one file beside the folder of pages
    const IssueFile identity = issue_read_identity(source_read(dir + "../issue.txt"));
    const IssueData issue = charts_read_issue(source_read(dir + "charts.txt"), identity);
    const History history = history_read(source_read(dir + "history.txt"));
    const Almanac almanac = almanac_build(identity, issue, history);
    const LogoBook logos = logos_read(source_read(dir + "logos.txt"));
    std::vector<TextFault> faults;
    const PageContext context{&almanac, &logos, &faults};

    // every page and the ticker are filled first, so that one run lists every
    // line whose placeholders or names of issues and months are wrong
    std::vector<std::pair<std::string, std::vector<PageLine>>> pages;
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d", n);
        const std::string path = dir + name + ".txt";
        pages.emplace_back(path, pages_expand(source_read(path), context));
    }
    const std::vector<std::string> messages = ticker_check(source_read(dir + "ticker.txt"), &almanac, &faults);
    text_throw(faults);

    std::map<std::string, std::string> outputs;
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d", n);
        const auto& [path, page] = pages[static_cast<std::size_t>(n - 1)];
        pages_check(page, path);
        const std::string bytes = pages_encode(page);
        outputs[std::string(name) + ".cp437"] = bytes;
        outputs[std::string(name) + ".txt"] = cp437_to_utf8(bytes);
    }
    outputs["ticker.cp437"] = ticker_encode(messages);
    outputs["next-history.txt"] = history_write(history, almanac.months.back());
    return outputs;
}
