// tool_output_test.cpp -- the content tools as an editor meets them: what
// they say and what they leave behind when a source is wrong or an output
// cannot be written, and the sources of an issue folder that pagebuild must
// not pass over
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Runs the content tools as command lines and compares their exit status, error lines and leftover
// files with what an editor should find. A test prepares a scratch folder, passes a command to the
// helper here, reads the returned ToolRun, then lists the folder to see what stayed. A table of
// tools and the issue folder helpers supply the command lines. Error output goes to one file
// shared by the runs, so a run has to end before the next begins, and the folder listings expect
// that file to lie outside the folder under test.
ToolRun run(const std::string& command) { return tool_run(command, scratch_root() / "stderr.txt"); }

// Every file under a folder, by its path relative to the folder.
std::vector<std::string> files_under(const fs::path& dir) {
    std::vector<std::string> names;
    // Folders are entries too, which is how an empty "taken" shows up in the result.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(entry.path(), dir).string());
    // Directory iteration has no set order; sorting lets callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- each tool, its output unwritable ----

// The issue's ticker with every placeholder filled, as one source that
// "pagebuild ticker" reads without the chart data.
std::string filled_ticker() {
    // The static runs this lambda at the first call and later calls reuse the file. It has a
    // scratch folder of its own, so it stays out of the listing of the folder a tool writes to.
    static const fs::path path = [] {
        std::string text = file_read(QV_SOURCE "/content/pages/ticker.txt");
        // The length reaches through the closing pair: for "{{issue}}" at 10 the pair is found at
        // 17, so 17 + 2 - 10 = 9 characters go. The loop ends because "17" brings in no braces,
        // and it relies on each opening pair being closed.
        for (std::size_t at; (at = text.find("{{")) != std::string::npos;)
            text.replace(at, text.find("}}", at) + 2 - at, "17");
        const fs::path filled = scratch_folder("filled_ticker") / "ticker.txt";
        file_write(filled, text);
        return filled;
    }();
    return shell_quoted(path);
}

// A tool run with a well-formed source of the issue's own.
struct Tool {
    // Also part of the scratch folder's name. "artgen cursor" holds a space, so the output path
    // has to go through shell_quoted to stay one argument.
    const char* name;
    std::string (*command)(const fs::path& output);
};

// The lambdas capture nothing, so they convert to plain function pointers. A new row meets both
// failing outputs and the writable one, so its source must be one the tool accepts.
const Tool tools[] = {
    {"fontbuild",
     [](const fs::path& out) {
         return std::string(QV_FONTBUILD) + " " QV_SOURCE "/content/font/glyphs.txt " + shell_quoted(out);
     }},
    {"artgen cursor",
     [](const fs::path& out) {
         return std::string(QV_ARTGEN) + " cursor " QV_SOURCE "/content/art/cursor.txt " + shell_quoted(out);
     }},
    {"pagebuild ticker",
     [](const fs::path& out) {
         return std::string(QV_PAGEBUILD) + " ticker " + filled_ticker() + " " + shell_quoted(out);
     }},
    {"songgen",
     [](const fs::path& out) {
         return std::string(QV_SONGGEN) + " " QV_SOURCE "/content/music/issue17.song " + shell_quoted(out);
     }},
};

TEST(ToolOutput, AWriteThatFailsSaysWhyAndLeavesNothingBehind) {
    for (const Tool& tool : tools) {
        const fs::path dir = scratch_folder(std::string("unwritable_") + tool.name);
        fs::create_directories(dir / "taken");  // a folder where the output goes
        struct Case {
            fs::path output;
            const char* reason;
        };
        // The reasons are the system's own texts for a parent folder that does not exist and for a
        // folder standing where the file should go.
        const Case cases[] = {{dir / "missing" / "out.bin", "No such file or directory"},
                              {dir / "taken", "Is a directory"}};
        for (const Case& c : cases) {
            const ToolRun result = run(tool.command(c.output));
            EXPECT_EQ(result.status, 1) << tool.name << ": " << c.output;
            ASSERT_EQ(result.error_lines.size(), 1u) << tool.name << ": " << c.output;
            EXPECT_EQ(result.error_lines[0],
                      c.output.string() + ": error: cannot write the file: " + c.reason)
                << tool.name;
        }
        // The list also shows that the tool did not create the folder "missing" to make room for
        // its output.
        EXPECT_EQ(files_under(dir), std::vector<std::string>{"taken"})
            << tool.name << ": no temporary file stays";

        // and a run that can write replaces an earlier output whole
        file_write(dir / "out.bin", "an earlier output");
        EXPECT_EQ(run(tool.command(dir / "out.bin")).status, 0) << tool.name;
        EXPECT_NE(file_read(dir / "out.bin"), "an earlier output") << tool.name;
        EXPECT_EQ(files_under(dir), (std::vector<std::string>{"out.bin", "taken"})) << tool.name;
    }
}

// ---- each tool, its source wrong ----

// The 1-based line of a byte offset.
int line_at(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

TEST(ToolOutput, ABrokenSourceKeepsTheEarlierOutputAndNamesThePlace) {
    const fs::path dir = scratch_folder("broken_sources");
    std::string glyphs = file_read(QV_SOURCE "/content/font/glyphs.txt");
    // The + 1 steps over the newline to the first digit of the header. In "66 B" the letter is at
    // offset 3, which is the column 4 that the expected error names.
    const std::size_t header = glyphs.find("\n66 B ") + 1;
    glyphs[header + 3] = 'A';
    file_write(dir / "glyphs.txt", glyphs);
    std::string cursor = file_read(QV_SOURCE "/content/art/cursor.txt");
    // The first row that starts with 2; its offset 4 is column 5 in the expected error.
    const std::size_t row = cursor.find("\n2") + 1;
    cursor[row + 4] = '7';
    file_write(dir / "cursor.txt", cursor);
    file_write(dir / "page.txt", "\n\n\nfine\nnot \xE2\x82\xAC fine\n\n\n");
    std::string song = file_read(QV_SOURCE "/content/music/issue17.song");
    const std::size_t bpm = song.find("\nbpm ") + 1;
    // The swapped word is as long as the old one, so the offset still finds the same line
    // afterwards.
    song.replace(bpm, 3, "bmp");
    file_write(dir / "song.song", song);
    file_write(dir / "issue.txt", "number: 18\nmonth: Januar\nyear: 2027\n");
    fs::create_directories(dir / "folder.txt");

    const fs::path out = dir / "out.bin";
    const std::string artgen(QV_ARTGEN), fontbuild(QV_FONTBUILD), pagebuild(QV_PAGEBUILD),
        songgen(QV_SONGGEN);
    const std::string glyphs_at =
        (dir / "glyphs.txt").string() + ":" + std::to_string(line_at(glyphs, header)) + ":4: error: ";
    struct Case {
        std::string command;
        std::string error;  // the first error line
    };
    // The background case names an issue.shape that this test does not write, so it relies on the
    // wrong month being reported first. "Januar" starts after the seven characters of "month: ",
    // at column 8.
    const Case cases[] = {
        {fontbuild + " " + shell_quoted(dir / "glyphs.txt") + " " + shell_quoted(out),
         glyphs_at + "the header of glyph 66 shows 'A', the character of code 65; code 66 shows 'B'"},
        {artgen + " splash " + shell_quoted(dir / "glyphs.txt") + " " +
             shell_quoted(fs::path(QV_SOURCE) / "content/issue.txt") + " " + shell_quoted(out),
         glyphs_at + "the header of glyph 66 shows 'A', the character of code 65; code 66 shows 'B'"},
        {artgen + " background " + shell_quoted(fs::path(QV_SOURCE) / "content/font/glyphs.txt") + " " +
             shell_quoted(dir / "issue.txt") + " " + shell_quoted(dir / "issue.shape") + " " +
             shell_quoted(out),
         (dir / "issue.txt").string() + ":2:8: error: \"Januar\" is not a month (january .. december)"},
        {artgen + " cursor " + shell_quoted(dir / "cursor.txt") + " " + shell_quoted(out),
         (dir / "cursor.txt").string() + ":" + std::to_string(line_at(cursor, row)) +
             ":5: error: '7' is not a cursor code (0 clear, 1 white, 2 outline, 3 grey)"},
        {pagebuild + " page " + shell_quoted(dir / "page.txt") + " " + shell_quoted(out),
         (dir / "page.txt").string() + ":5:5: error: character U+20AC is not in code page 437"},
        {pagebuild + " page " + shell_quoted(dir / "folder.txt") + " " + shell_quoted(out),
         (dir / "folder.txt").string() + ": error: is a folder, not a file"},
        {fontbuild + " " + shell_quoted(dir / "folder.txt") + " " + shell_quoted(out),
         (dir / "folder.txt").string() + ": error: is a folder, not a file"},
        {songgen + " " + shell_quoted(dir / "song.song") + " " + shell_quoted(out),
         (dir / "song.song").string() + ":" + std::to_string(line_at(song, bpm)) +
             ":1: error: unknown statement \"bmp\""},
        {songgen + " " + shell_quoted(dir / "folder.txt") + " " + shell_quoted(out),
         (dir / "folder.txt").string() + ": error: is a folder, not a file"},
        {artgen + " cursor " + shell_quoted(dir / "none.txt") + " " + shell_quoted(out),
         (dir / "none.txt").string() + ": error: cannot read the file: No such file or directory"},
    };
    for (const Case& c : cases) {
        // Written afresh before each run, so a case cannot pass or fail on what the one before it
        // left.
        file_write(out, "an earlier output");
        const ToolRun result = run(c.command);
        EXPECT_EQ(result.status, 1) << c.command;
        ASSERT_FALSE(result.error_lines.empty()) << c.command;
        EXPECT_EQ(result.error_lines[0], c.error) << c.command;
        EXPECT_EQ(file_read(out), "an earlier output") << c.command;
    }
    // Neither a temporary file nor the absent inputs none.txt and issue.shape may appear here.
    EXPECT_EQ(files_under(dir), (std::vector<std::string>{"cursor.txt", "folder.txt", "glyphs.txt",
                                                          "issue.txt", "out.bin", "page.txt", "song.song"}));
}

// ---- the issue folder ----

// The issue's own sources in a scratch folder, for one change.
fs::path issue_copy(const std::string& name) {
    // Keeps the layout of the content folder: build_issue passes the pages folder alone, and the
    // identity and the logo designs lie beside it.
    const fs::path dir = scratch_folder(name);
    fs::copy(QV_SOURCE "/content/pages", dir / "pages", fs::copy_options::recursive);
    fs::copy_file(QV_SOURCE "/content/issue.txt", dir / "issue.txt");
    fs::create_directories(dir / "art");
    fs::copy_file(QV_SOURCE "/content/art/logo-designs.txt", dir / "art" / "logo-designs.txt");
    return dir;
}

ToolRun build_issue(const fs::path& dir) {
    return run(std::string(QV_PAGEBUILD) + " issue " + shell_quoted(dir / "pages") + " " +
               shell_quoted(dir / "out"));
}

// The name of the page after the issue's last: page11.txt after ten pages.
std::string page_after_the_last(const fs::path& pages) {
    // Returns the first number without a file, so a gap in the numbering would be returned before
    // the end is reached.
    for (int n = 1;; ++n) {
        const std::string name = (n < 10 ? "page0" : "page") + std::to_string(n) + ".txt";
        if (!fs::exists(pages / name)) return name;
    }
}

TEST(IssueFolder, EverySourceIsReadAndNoneIsMissing) {
    const fs::path good = issue_copy("issue_good");
    // This string must outlive the table below, which keeps a pointer to its characters.
    const std::string added = page_after_the_last(good / "pages");
    ASSERT_EQ(build_issue(good).status, 0);
    const std::string page05 = file_read(good / "out" / "page05.cp437");

    struct Case {
        const char* change;
        void (*apply)(const fs::path& pages);
        const char* file;   // the file the error names
        const char* error;  // what follows "file: error: "
    };
    const Case cases[] = {
        {"a page renamed", [](const fs::path& p) { fs::rename(p / "page05.txt", p / "page5.txt"); },
         "page05.txt", "cannot read the file: No such file or directory"},
        {"a page added",
         [](const fs::path& p) { fs::copy_file(p / "page01.txt", p / page_after_the_last(p)); },
         added.c_str(), "the issue build does not read this file"},
        {"a page that is a folder",
         [](const fs::path& p) {
             fs::remove(p / "page03.txt");
             fs::create_directory(p / "page03.txt");
         },
         "page03.txt", "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        // The name is reused in each round. The copies throw when a target file already exists, so
        // this relies on scratch_folder handing back an empty folder.
        const fs::path dir = issue_copy("issue_changed");
        fs::copy(good / "out", dir / "out", fs::copy_options::recursive);  // an earlier build
        c.apply(dir / "pages");
        const ToolRun result = build_issue(dir);
        EXPECT_EQ(result.status, 1) << c.change;
        ASSERT_FALSE(result.error_lines.empty()) << c.change;
        // Compared as a prefix, so the tool may add advice after the stated reason.
        const std::string start = (dir / "pages" / c.file).string() + ": error: " + c.error;
        EXPECT_EQ(result.error_lines[0].substr(0, start.size()), start) << c.change;
        EXPECT_EQ(file_read(dir / "out" / "page05.cp437"), page05)
            << c.change << ": the earlier build stays whole";
        for (const std::string& name : files_under(dir / "out"))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.change << ": " << name;
    }
}

// One run names the faults of every source's characters, not only the first.
TEST(IssueFolder, FaultsOfSeveralSourcesShowInOneRun) {
    const fs::path dir = issue_copy("issue_faults");
    // The temporary stream closes at the end of the statement, so the line is on disk before the
    // tool starts.
    std::ofstream(dir / "pages" / "page02.txt", std::ios::app) << "a\tb\n";
    std::ofstream(dir / "pages" / "page07.txt", std::ios::app) << "\xFF\n";
    const ToolRun result = build_issue(dir);
    EXPECT_EQ(result.status, 1);
    std::string all;
    for (const std::string& line : result.error_lines) all += line + "\n";
    EXPECT_NE(all.find((dir / "pages" / "page02.txt").string() + ":"), std::string::npos) << all;
    EXPECT_NE(all.find("tab character"), std::string::npos) << all;
    EXPECT_NE(all.find((dir / "pages" / "page07.txt").string() + ":"), std::string::npos) << all;
    EXPECT_NE(all.find("invalid UTF-8 byte"), std::string::npos) << all;
    // Not even an empty output folder may be made when the sources have faults.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
