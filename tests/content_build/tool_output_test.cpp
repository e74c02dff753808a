// tool_output_test.cpp -- the content tools as an editor meets them: what
// they say and what they leave behind when a source is wrong or an output
// cannot be written, and the sources of an issue folder that pagebuild must
// not pass over
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& scratch_root() {
    static const fs::path root = fs::temp_directory_path() / ("content_build_" + std::to_string(::getpid()));
    return root;
}

struct ScratchCleanup : ::testing::Environment {
    void TearDown() override { fs::remove_all(scratch_root()); }
};
const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

fs::path scratch(const std::string& name) {
    const fs::path dir = scratch_root() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct ToolRun {
    int status;
    std::vector<std::string> errors;  // stderr, line by line
};

ToolRun run(const std::string& command) {
    const fs::path log = scratch_root() / "stderr.txt";
    const int raw = std::system((command + " 2>'" + log.string() + "'").c_str());
    ToolRun result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}};
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) result.errors.push_back(line);
    return result;
}

// built step by step: g++ 12 warns of an overlap in "'" + text + "'"
std::string quoted(const fs::path& path) {
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// Every file under a folder, by its path relative to the folder.
std::vector<std::string> files_under(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- each tool, its output unwritable ----

// The issue's ticker with every placeholder filled, as one source that
// "pagebuild ticker" reads without the chart data.
std::string filled_ticker() {
    static const fs::path path = [] {
        std::string text = read_file(QV_SOURCE "/content/pages/ticker.txt");
        for (std::size_t at; (at = text.find("{{")) != std::string::npos;)
            text.replace(at, text.find("}}", at) + 2 - at, "17");
        const fs::path filled = scratch("filled_ticker") / "ticker.txt";
        write_file(filled, text);
        return filled;
    }();
    return quoted(path);
}

// A tool run with a well-formed source of the issue's own.
struct Tool {
    const char* name;
    std::string (*command)(const fs::path& output);
};

const Tool tools[] = {
    {"fontbuild",
     [](const fs::path& out) {
         return std::string(QV_FONTBUILD) + " " QV_SOURCE "/content/font/glyphs.txt " + quoted(out);
     }},
    {"artgen cursor",
     [](const fs::path& out) {
         return std::string(QV_ARTGEN) + " cursor " QV_SOURCE "/content/art/cursor.txt " + quoted(out);
     }},
    {"pagebuild ticker",
     [](const fs::path& out) {
         return std::string(QV_PAGEBUILD) + " ticker " + filled_ticker() + " " + quoted(out);
     }},
    {"songgen",
     [](const fs::path& out) {
         return std::string(QV_SONGGEN) + " " QV_SOURCE "/content/music/issue17.song " + quoted(out);
     }},
};

TEST(ToolOutput, AWriteThatFailsSaysWhyAndLeavesNothingBehind) {
    for (const Tool& tool : tools) {
        const fs::path dir = scratch(std::string("unwritable_") + tool.name);
        fs::create_directories(dir / "taken");  // a folder where the output goes
        struct Case {
            fs::path output;
            const char* reason;
        };
        const Case cases[] = {{dir / "missing" / "out.bin", "No such file or directory"},
                              {dir / "taken", "Is a directory"}};
        for (const Case& c : cases) {
            const ToolRun result = run(tool.command(c.output));
            EXPECT_EQ(result.status, 1) << tool.name << ": " << c.output;
            ASSERT_EQ(result.errors.size(), 1u) << tool.name << ": " << c.output;
            EXPECT_EQ(result.errors[0], c.output.string() + ": error: cannot write the file: " + c.reason) << tool.name;
        }
        EXPECT_EQ(files_under(dir), std::vector<std::string>{"taken"}) << tool.name << ": no temporary file stays";

        // and a run that can write replaces an earlier output whole
        write_file(dir / "out.bin", "an earlier output");
        EXPECT_EQ(run(tool.command(dir / "out.bin")).status, 0) << tool.name;
        EXPECT_NE(read_file(dir / "out.bin"), "an earlier output") << tool.name;
        EXPECT_EQ(files_under(dir), (std::vector<std::string>{"out.bin", "taken"})) << tool.name;
    }
}

// ---- each tool, its source wrong ----

// The 1-based line of a byte offset.
int line_at(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

TEST(ToolOutput, ABrokenSourceKeepsTheEarlierOutputAndNamesThePlace) {
    const fs::path dir = scratch("broken_sources");
    std::string glyphs = read_file(QV_SOURCE "/content/font/glyphs.txt");
    const std::size_t header = glyphs.find("\n66 B ") + 1;
    glyphs[header + 3] = 'A';
    write_file(dir / "glyphs.txt", glyphs);
    std::string cursor = read_file(QV_SOURCE "/content/art/cursor.txt");
    const std::size_t row = cursor.find("\n2") + 1;
    cursor[row + 4] = '7';
    write_file(dir / "cursor.txt", cursor);
    write_file(dir / "page.txt", "\n\n\nfine\nnot \xE2\x82\xAC fine\n\n\n");
    std::string song = read_file(QV_SOURCE "/content/music/issue17.song");
    const std::size_t bpm = song.find("\nbpm ") + 1;
    song.replace(bpm, 3, "bmp");
    write_file(dir / "song.song", song);
    write_file(dir / "issue.txt", "number: 18\nmonth: Januar\nyear: 2027\n");
    fs::create_directories(dir / "folder.txt");

    const fs::path out = dir / "out.bin";
    const std::string artgen(QV_ARTGEN), fontbuild(QV_FONTBUILD), pagebuild(QV_PAGEBUILD), songgen(QV_SONGGEN);
    const std::string glyphs_at =
        (dir / "glyphs.txt").string() + ":" + std::to_string(line_at(glyphs, header)) + ":4: error: ";
    struct Case {
        std::string command;
        std::string error;  // the first error line
    };
    const Case cases[] = {
        {fontbuild + " " + quoted(dir / "glyphs.txt") + " " + quoted(out),
         glyphs_at + "the header of glyph 66 shows 'A', the character of code 65; code 66 shows 'B'"},
        {artgen + " splash " + quoted(dir / "glyphs.txt") + " " + quoted(fs::path(QV_SOURCE) / "content/issue.txt") + " " + quoted(out),
         glyphs_at + "the header of glyph 66 shows 'A', the character of code 65; code 66 shows 'B'"},
        {artgen + " background " + quoted(fs::path(QV_SOURCE) / "content/font/glyphs.txt") + " " +
             quoted(dir / "issue.txt") + " " + quoted(out),
         (dir / "issue.txt").string() + ":2:8: error: \"Januar\" is not a month (january .. december)"},
        {artgen + " cursor " + quoted(dir / "cursor.txt") + " " + quoted(out),
         (dir / "cursor.txt").string() + ":" + std::to_string(line_at(cursor, row)) +
             ":5: error: '7' is not a cursor code (0 clear, 1 white, 2 outline, 3 grey)"},
        {pagebuild + " page " + quoted(dir / "page.txt") + " " + quoted(out),
         (dir / "page.txt").string() + ":5:5: error: character U+20AC is not in code page 437"},
        {pagebuild + " page " + quoted(dir / "folder.txt") + " " + quoted(out),
         (dir / "folder.txt").string() + ": error: is a folder, not a file"},
        {fontbuild + " " + quoted(dir / "folder.txt") + " " + quoted(out),
         (dir / "folder.txt").string() + ": error: is a folder, not a file"},
        {songgen + " " + quoted(dir / "song.song") + " " + quoted(out),
         (dir / "song.song").string() + ":" + std::to_string(line_at(song, bpm)) +
             ":1: error: unknown statement \"bmp\""},
        {songgen + " " + quoted(dir / "folder.txt") + " " + quoted(out),
         (dir / "folder.txt").string() + ": error: is a folder, not a file"},
        {artgen + " cursor " + quoted(dir / "none.txt") + " " + quoted(out),
         (dir / "none.txt").string() + ": error: cannot read the file: No such file or directory"},
    };
    for (const Case& c : cases) {
        write_file(out, "an earlier output");
        const ToolRun result = run(c.command);
        EXPECT_EQ(result.status, 1) << c.command;
        ASSERT_FALSE(result.errors.empty()) << c.command;
        EXPECT_EQ(result.errors[0], c.error) << c.command;
        EXPECT_EQ(read_file(out), "an earlier output") << c.command;
    }
    EXPECT_EQ(files_under(dir),
              (std::vector<std::string>{"cursor.txt", "folder.txt", "glyphs.txt", "issue.txt", "out.bin", "page.txt",
                                        "song.song"}));
}

// ---- the issue folder ----

// The issue's own sources in a scratch folder, for one change.
fs::path issue_copy(const std::string& name) {
    const fs::path dir = scratch(name);
    fs::copy(QV_SOURCE "/content/pages", dir / "pages", fs::copy_options::recursive);
    fs::copy_file(QV_SOURCE "/content/issue.txt", dir / "issue.txt");
    return dir;
}

ToolRun build_issue(const fs::path& dir) {
    return run(std::string(QV_PAGEBUILD) + " issue " + quoted(dir / "pages") + " " + quoted(dir / "out"));
}

TEST(IssueFolder, EverySourceIsReadAndNoneIsMissing) {
    const fs::path good = issue_copy("issue_good");
    ASSERT_EQ(build_issue(good).status, 0);
    const std::string page05 = read_file(good / "out" / "page05.cp437");

    struct Case {
        const char* change;
        void (*apply)(const fs::path& pages);
        const char* file;   // the file the error names
        const char* error;  // what follows "file: error: "
    };
    const Case cases[] = {
        {"a page renamed", [](const fs::path& p) { fs::rename(p / "page05.txt", p / "page5.txt"); }, "page05.txt",
         "cannot read the file: No such file or directory"},
        {"a page added", [](const fs::path& p) { fs::copy_file(p / "page10.txt", p / "page11.txt"); }, "page11.txt",
         "the issue build does not read this file"},
        {"a page that is a folder",
         [](const fs::path& p) {
             fs::remove(p / "page03.txt");
             fs::create_directory(p / "page03.txt");
         },
         "page03.txt", "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        const fs::path dir = issue_copy("issue_changed");
        fs::copy(good / "out", dir / "out", fs::copy_options::recursive);  // an earlier build
        c.apply(dir / "pages");
        const ToolRun result = build_issue(dir);
        EXPECT_EQ(result.status, 1) << c.change;
        ASSERT_FALSE(result.errors.empty()) << c.change;
        const std::string start = (dir / "pages" / c.file).string() + ": error: " + c.error;
        EXPECT_EQ(result.errors[0].substr(0, start.size()), start) << c.change;
        EXPECT_EQ(read_file(dir / "out" / "page05.cp437"), page05) << c.change << ": the earlier build stays whole";
        for (const std::string& name : files_under(dir / "out"))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.change << ": " << name;
    }
}

// One run names the faults of every source's characters, not only the first.
TEST(IssueFolder, FaultsOfSeveralSourcesShowInOneRun) {
    const fs::path dir = issue_copy("issue_faults");
    std::ofstream(dir / "pages" / "page02.txt", std::ios::app) << "a\tb\n";
    std::ofstream(dir / "pages" / "page07.txt", std::ios::app) << "\xFF\n";
    const ToolRun result = build_issue(dir);
    EXPECT_EQ(result.status, 1);
    std::string all;
    for (const std::string& line : result.errors) all += line + "\n";
    EXPECT_NE(all.find((dir / "pages" / "page02.txt").string() + ":"), std::string::npos) << all;
    EXPECT_NE(all.find("tab character"), std::string::npos) << all;
    EXPECT_NE(all.find((dir / "pages" / "page07.txt").string() + ":"), std::string::npos) << all;
    EXPECT_NE(all.find("invalid UTF-8 byte"), std::string::npos) << all;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
