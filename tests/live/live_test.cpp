// live_test.cpp -- the live preview over a scratch copy of the content
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/headless.h"
#include "tools/live/live.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

// Binary mode hands back the bytes exactly as stored, so save_with changes nothing but the
// replaced words. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first `from` in the file and moves its time on, as a save does
// (two saves within one tick of the file system's clock still differ).
void save_with(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = read_file(path);
    const auto at = text.find(from);
    // A failed ASSERT here returns from this helper only: the file stays untouched and the calling
    // test runs on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    const auto before = fs::last_write_time(path);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // time is set. A later close could stamp the file with the current time again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(path, before + std::chrono::seconds(1));
}

// Looks at one line at a time, so text broken over two lines is not found.
bool page_shows(const std::string& text) {
    for (int i = 0; i < ScrollState.page_length; ++i)
        if (current_page[i].find(text) != std::string::npos) return true;
    return false;
}

// Within the fixture and its tests the plain name Live means this class, so the preview's global
// state has to be written ::Live.
class Live : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        viewer_reset();
        live_reset();
        // The process id keeps test programs running side by side out of each other's copy.
        content_ = fs::temp_directory_path() / ("live_test_" + std::to_string(::getpid())) / "content";
        fs::remove_all(content_.parent_path());
        // Only the parent is made here; the recursive copy creates content_ itself.
        fs::create_directories(content_.parent_path());
        fs::copy(QV_CONTENT_DIR, content_, fs::copy_options::recursive);
        viewer_set_quick_open(1);
        view_set_start(1, 20);
        ASSERT_EQ(viewer_start(), 1);
        std::string report;
        ASSERT_TRUE(live_start(content_.string(), report)) << report;
        ASSERT_FALSE(::Live.faulty) << report;
    }
    void TearDown() override {
        viewer_shutdown();
        fs::remove_all(content_.parent_path());
    }
    fs::path content_;
};

TEST_F(Live, ASavedEditShowsOnTheSamePageAndLine) {
    EXPECT_EQ(viewer_frame(), 1);
    EXPECT_TRUE(splash_done) << "the preview opens without the splash";
    std::string report;
    EXPECT_FALSE(live_poll(report)) << "nothing was saved yet";
    save_with(content_ / "pages" / "page01.txt", "Welcome to issue", "Welcome back to issue");
    ASSERT_TRUE(live_poll(report)) << report;
    EXPECT_FALSE(::Live.faulty) << report;
    EXPECT_EQ(view_page(), 1);
    EXPECT_EQ(view_top_line(), 20);
    EXPECT_TRUE(page_shows("Welcome back to issue"));
}

TEST_F(Live, AFailedBuildKeepsTheLastGoodTextAndShowsItsFaults) {
    const std::string before = ticker_text;
    // Ninety more characters carry the line past column 80 whatever follows the words, so the
    // fault is expected at column 81.
    save_with(content_ / "pages" / "page01.txt", "Welcome to issue",
              "Welcome to issue" + std::string(90, 'x'));
    std::string report;
    // True means that a save was noticed, even though its build failed; ::Live.faulty tells the
    // two outcomes apart.
    ASSERT_TRUE(live_poll(report));
    EXPECT_TRUE(::Live.faulty);
    EXPECT_NE(report.find("page01.txt:23:81: error: line is"), std::string::npos) << report;
    EXPECT_TRUE(page_shows("Welcome to issue")) << "the last good text stays";
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // ticker begins.
    EXPECT_EQ(ticker_text.rfind("{W}1 FAULT{R}content/pages/page01.txt:23:81: line is", 0), 0u)
        << ticker_text;
    // the mend brings the text and the news back
    save_with(content_ / "pages" / "page01.txt", "Welcome to issue" + std::string(90, 'x'),
              "Welcome to issue");
    ASSERT_TRUE(live_poll(report));
    EXPECT_FALSE(::Live.faulty) << report;
    EXPECT_EQ(ticker_text, before);
    // the build wrote nothing among the sources
    for (const auto& entry : fs::recursive_directory_iterator(content_))
        EXPECT_NE(entry.path().extension(), ".cp437") << entry.path();
}

TEST_F(Live, APageSavedAloneComesToTheFrontWhereItWasLeft) {
    std::string report;
    view_open(6, 0);
    save_with(content_ / "pages" / "page01.txt", "Welcome to issue", "Hello and welcome to issue");
    ASSERT_TRUE(live_poll(report));
    EXPECT_EQ(view_page(), 1);
    EXPECT_EQ(view_top_line(), 20) << "page 1 stood at line 20 when it was left";
    // the chart data changes several pages: the view stays where it is
    save_with(content_ / "pages" / "charts.txt", "comment was worth the wait.", "comment was well worth it.");
    ASSERT_TRUE(live_poll(report)) << report;
    EXPECT_FALSE(::Live.faulty) << report;
    EXPECT_EQ(view_page(), 1);
}

}  // namespace
