// issue.cpp -- the whole issue from its folder of sources
#include "pagebuild.h"

#include <cstdio>

std::map<std::string, std::string> pagebuild_issue(const std::string& source_dir) {
    const std::string dir = source_dir.empty() || source_dir.back() == '/' ? source_dir : source_dir + "/";
    const IssueData issue = charts_read_issue(source_read(dir + "charts.txt"));
    const SourceFile previous_file = source_read(dir + "previous-charts.txt");
    const PreviousCharts previous = charts_read_previous(previous_file);
    // a stale previous chart would shift every movement without any other sign
    if (previous.issue != issue.issue - 1)
        throw BuildError(previous_file.path, 1, 1,
                         "these are the charts of issue " + std::to_string(previous.issue) +
                             "; issue " + std::to_string(issue.issue) + " builds on those of issue " +
                             std::to_string(issue.issue - 1));
    const IssueCharts charts = charts_compute(issue, previous);
    const LogoBook logos = logos_read(source_read(dir + "logos.txt"));
    const PageContext context{&issue, &charts, &logos};

    std::map<std::string, std::string> outputs;
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d", n);
        const std::string path = dir + name + ".txt";
        const std::vector<PageLine> page = pages_expand(source_read(path), context);
        pages_check(page, path);
        const std::string bytes = pages_encode(page);
        outputs[std::string(name) + ".cp437"] = bytes;
        outputs[std::string(name) + ".txt"] = cp437_to_utf8(bytes);
    }
    outputs["ticker.cp437"] = ticker_encode(ticker_check(source_read(dir + "ticker.txt")));
    outputs["next-previous-charts.txt"] = charts_write_previous(issue, charts);
    return outputs;
}
