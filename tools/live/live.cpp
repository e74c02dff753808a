// live.cpp -- the live preview's watch over content/ and its builds
#include "tools/live/live.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "content/cp437.h"
#include "pagebuild.h"
#include "viewer/find.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

LiveRecord Live;

namespace {

// The ticker's faults: how many, the first few in full, so the reader sees
// at once that the text on screen is the last good one.
constexpr int faults_in_ticker = 3;

long long modified_ns(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// Every source the page build reads, with its time (a file that went away
// is missing from the map, so it counts as a change too).
std::map<std::string, long long> source_times(const std::string& content_dir) {
    std::map<std::string, long long> times;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(content_dir) / "pages", failure))
        if (entry.path().extension() == ".txt") times[entry.path().string()] = modified_ns(entry.path());
    for (const char* other : {"issue.txt", "art/logo-designs.txt"}) {
        const fs::path path = fs::path(content_dir) / other;
        times[path.string()] = modified_ns(path);
    }
    return times;
}

// "page04.txt" -> 4, anything else 0
int page_of(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.size() != 10 || name.rfind("page", 0) != 0 || name.substr(6) != ".txt") return 0;
    const int n = std::atoi(name.substr(4, 2).c_str());
    return n >= 1 && n <= page_count ? n : 0;
}

// The faults for the ticker: the folder left out of each path, braces that
// are no tags turned round so the ticker shows them.
std::string ticker_faults(const std::string& text, const std::string& folder) {
    std::vector<std::string> lines;
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find(": error: ") == std::string::npos) continue;
        ++count;
        if (lines.size() == static_cast<std::size_t>(faults_in_ticker)) continue;
        for (std::size_t p = line.find(folder); p != std::string::npos; p = line.find(folder))
            line.erase(p, folder.size());
        if (const auto error = line.find(" error:"); error != std::string::npos) line.erase(error, 7);
        for (char& c : line) c = c == '{' ? '(' : c == '}' ? ')' : c;
        lines.push_back(line);
    }
    // the first fault stands at the ticker's left edge at once
    // the faults in the ticker's red, each after a white count or number
    std::string shown = "{W}" + std::to_string(count) + (count == 1 ? " FAULT" : " FAULTS");
    for (std::size_t i = 0; i < lines.size(); ++i)
        shown += (i == 0 ? "{R}" : "{W}" + std::to_string(i + 1) + "{R}") + lines[i];
    return shown + "{D}" + (count > lines.size() ? "and more, " : "") +
           "every fault on the terminal; the text shown is the last that built   ";
}

void show(const std::map<std::string, std::string>& outputs, int page) {
    for (int n = 1; n <= page_count; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d.cp437", n);
        const auto found = outputs.find(name);
        if (found != outputs.end()) viewer_set_page_text(n, found->second);
    }
    const auto ticker = outputs.find("ticker.cp437");
    if (ticker != outputs.end()) viewer_set_ticker_text(ticker->second, ticker_lead_spaces);
    // the matches of an open find line counted the old text
    find_reset();
    // the same page stands on the same pixel, so the edit appears in place
    const bool same_page = page == view_page();
    const int offset = ScrollState.pixel_offset;
    view_open(page, Live.lines[page]);
    if (same_page && view_top_line() == Live.lines[page]) ScrollState.pixel_offset = offset;
}

// Builds the issue; on success shows it on `page`, on failure the ticker
// runs the faults. The report is for the terminal.
void build_and_show(int page, std::string& report) {
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, std::string> outputs;
    std::string faults;
    try {
        source_reset();
        outputs = pagebuild_issue((fs::path(Live.content_dir) / "pages").string());
    } catch (const BuildError& error) {
        faults = error.what();
    }
    Live.build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const std::string& warning : pagebuild_warnings) report += cp437_to_utf8(warning) + "\n";
    if (!faults.empty()) {
        Live.faulty = true;
        report += cp437_to_utf8(faults) + "\n";
        const std::string folder = (fs::path(Live.content_dir).parent_path() / "").string();
        viewer_set_ticker_text(ticker_faults(faults, folder), 0);
        return;
    }
    Live.faulty = false;
    show(outputs, page);
}

}  // namespace

long long live_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int live_newest_page(const std::string& content_dir) {
    int newest = 1;
    long long when = -1;
    for (const auto& [path, time] : source_times(content_dir))
        if (page_of(path) != 0 && time > when) newest = page_of(path), when = time;
    return newest;
}

bool live_start(const std::string& content_dir, std::string& problem) {
    if (!fs::is_directory(fs::path(content_dir) / "pages")) {
        problem = content_dir + ": no pages/ folder here; give the issue's content/ folder";
        return false;
    }
    Live.content_dir = content_dir;
    Live.saved = source_times(content_dir);
    const int page = std::max(view_page(), 1);
    Live.lines[page] = view_top_line();
    std::string report;
    build_and_show(page, report);
    problem = report;
    return true;
}

bool live_poll(std::string& report) {
    std::map<std::string, long long> now = source_times(Live.content_dir);
    if (now == Live.saved) return false;
    // the page whose source alone was saved comes to the front, where it was left
    std::vector<std::string> changed;
    for (const auto& [path, time] : now) {
        const auto was = Live.saved.find(path);
        if (was == Live.saved.end() || was->second != time) {
            changed.push_back(path);
            Live.last_save = std::max(Live.last_save, time);
        }
    }
    for (const auto& [path, time] : Live.saved)
        if (now.count(path) == 0) changed.push_back(path);
    Live.saved = std::move(now);
    int page = std::max(view_page(), 1);
    Live.lines[page] = view_top_line();
    if (changed.size() == 1 && page_of(changed[0]) != 0) page = page_of(changed[0]);
    build_and_show(page, report);
    return true;
}

void live_reset() { Live = LiveRecord{}; }
