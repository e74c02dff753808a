// The command line's --page and --line through start-up: the view the
// reader opens under the splash.
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "content/content.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/arguments.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

using ArgumentsViewTest = ViewerTest;

// The line END goes to on page n, from the page as the program carries it:
// its "<END>" line less the 33 lines END leaves in view, at least 0.
int last_top_line(int page) {
    char name[8];
    std::snprintf(name, sizeof name, "page%02d", page);
    const ContentResource* resource = content_find(name);
    if (resource == nullptr) return -1;
    const std::string_view text(reinterpret_cast<const char*>(resource->data), resource->size);
    const std::size_t marker = text.find("\n<END>\n");
    int lines = 0;
    for (std::size_t i = 0; i <= marker; ++i) lines += text[i] == '\n';
    return std::max(0, lines - 33);
}

TEST_F(ArgumentsViewTest, PageAndLineOpenThatViewAtStartUp) {
    struct Case {
        std::vector<const char*> argv;
        int page;
        int line;  // -1: the page's last top line
    };
    const Case cases[] = {
        {{"quorvane"}, 1, 0},
        {{"quorvane", "--page", "4"}, 4, 0},
        {{"quorvane", "--page", "2", "--line", "120"}, 2, 120},
        {{"quorvane", "--line", "7", "--page", "2"}, 2, 7},
        {{"quorvane", "--page", "2", "--line", "99999999999999999999"}, 2, -1},
        {{"quorvane", "--page", "4", "--line", "120"}, 4, -1},  // a page shorter than that
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "no argument");
        if (started_) viewer_shutdown();
        viewer_reset();
        ReaderArguments arguments;
        std::string error;
        ASSERT_TRUE(read_arguments(int(c.argv.size()), c.argv.data(), &arguments, &error)) << error;
        if (arguments.page != 0) view_set_start(arguments.page, arguments.line);
        start_in_interface();
        EXPECT_EQ(view_page(), c.page);
        EXPECT_EQ(view_top_line(), c.line >= 0 ? c.line : last_top_line(c.page));
    }
    EXPECT_GT(last_top_line(2), 120);  // page 2 is long enough for line 120
    EXPECT_LT(last_top_line(4), 120);
}

}  // namespace
