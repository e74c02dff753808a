// tool_test.cpp -- quorvane-xm as a user runs it: renders, reports, refuses,
// and never loses a file
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tests/xm/xm_builder.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own name, as ctest runs them side by side.
std::string mine(const char* file)
{
    const std::string folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
    return folder + "/" + file;
}

// Runs the tool with a shell command line; "%" stands for the tool.
int run_command(const std::string& command)
{
    std::string line = command;
    line.replace(line.find('%'), 1, QV_XM_TOOL);
    const int status = std::system((line + " >" + mine("out.txt") + " 2>" + mine("err.txt")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::string& arguments) { return run_command("% " + arguments); }

std::string read(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

uint32_t read32(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Two channels, eight rows, one note of a 64-value sample; the tracker,
// instrument and sample names are written into the bytes.
std::string module_bytes()
{
    XmModuleSpec spec;
    spec.name = "Tool Test";
    spec.channels = 2;
    XmPatternSpec p;
    p.rows = 8;
    p.cells.resize(16);
    p.cells[0] = xm_cell(49, 1);
    spec.patterns.push_back(p);
    spec.instruments.push_back(xm_simple_instrument(std::vector<int16_t>(64, 50), 1, 0, 64));
    const std::vector<uint8_t> built = build_xm(spec);
    std::string b(built.begin(), built.end());
    b.replace(38, 20, "FastTracker v2.00   ");
    const size_t instrument = 60 + read32(b, 60) + 9 + (static_cast<uint8_t>(b[60 + read32(b, 60) + 7]) |
                                                         static_cast<uint8_t>(b[60 + read32(b, 60) + 8]) << 8);
    b.replace(instrument + 4, 22, std::string("greetings to all", 16) + std::string(6, '\0'));
    b.replace(instrument + read32(b, instrument) + 18, 22, "see you at the party  ");
    return b;
}

std::string write_module(const char* file = "module.xm")
{
    const std::string name = mine(file);
    write(name, module_bytes());
    return name;
}

// Files left in the test's folder besides the given ones (a temporary file
// forgotten by a failed render would show here).
std::vector<std::string> leftovers(std::initializer_list<std::string> expected)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(fs::path(mine("x")).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != "out.txt" && name != "err.txt" && std::find(expected.begin(), expected.end(), name) == expected.end())
            found.push_back(name);
    }
    return found;
}

TEST(XmTool, RendersAWaveFile)
{
    const std::string module = write_module();
    ASSERT_EQ(run("render " + module + " " + mine("song.wav") + " --seconds 0.1"), 0);
    const std::string wav = read(mine("song.wav"));
    ASSERT_EQ(wav.size(), 44u + 4410 * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(read32(wav, 4), 36u + 4410 * 4);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(read32(wav, 40), 4410u * 4);
    // Without --seconds: to the first loop, 8 rows of 6 ticks of 882 frames;
    // --loops 3 goes round twice more.
    const uint32_t once = 8 * 6 * 882 * 4;
    ASSERT_EQ(run("render " + module + " " + mine("song.wav")), 0);
    EXPECT_EQ(read(mine("song.wav")).size(), 44u + once);
    ASSERT_EQ(run("render " + module + " " + mine("song.wav") + " --loops=3"), 0);
    EXPECT_EQ(read(mine("song.wav")).size(), 44u + 3 * once);
    // '-' writes the same bytes to standard output.
    ASSERT_EQ(run_command("(% render " + module + " - --loops 3 >" + mine("piped.wav") + ")"), 0);
    EXPECT_EQ(read(mine("piped.wav")), read(mine("song.wav")));
    EXPECT_TRUE(leftovers({"module.xm", "song.wav", "piped.wav"}).empty());
}

TEST(XmTool, ReportsOnAModule)
{
    ASSERT_EQ(run("info " + write_module()), 0);
    const std::string out = read(mine("out.txt"));
    for (const char* line :
         {"title: Tool Test\n", "tracker: FastTracker v2.00\n", "channels: 2\n", "patterns: 1\n", "instruments: 1\n",
          "samples: 1\n", "song length: 1 orders\n", "frequency table: linear\n", "time to first loop: 0:00.960\n",
          "instrument 1: greetings to all\n", "  sample 1.1: see you at the party\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

TEST(XmTool, AnswersAndRefusesWithTheRule)
{
    const std::string module = write_module();
    write(mine("hello.xm"), "hello");
    write(mine("signature.xm"), "Extended Module: ");
    const std::string out = " " + mine("out.wav");
    struct Case {
        std::string arguments;
        int code;
        const char* says;  // in standard output for code 0, else in standard error
    } cases[] = {
        {"--help", 0, "--seconds N"},
        {"render --help", 0, "usage: quorvane-xm render"},
        {"--version", 0, "quorvane-xm "},
        {"", 2, "name a command"},
        {"play " + module, 2, "unknown command \"play\""},
        {"info", 2, "info takes one module"},
        {"render " + module, 2, "render takes a module and a WAV file"},
        {"render " + module + out + " --minutes 3", 2, "unknown option --minutes"},
        {"render " + module + out + " --seconds", 2, "--seconds needs a value"},
        {"render " + module + out + " --seconds zero", 2, "above 0 and at most 86400 (24 hours)"},
        {"render " + module + out + " --seconds 90000", 2, "at most 86400"},
        {"render " + module + out + " --seconds 30000", 2, "at most 24347 seconds (6 h 45 min 47 s)"},
        {"render " + module + out + " --loops 0", 2, "whole number from 1 to 1000"},
        {"render " + module + out + " --loops 2.5", 2, "whole number from 1 to 1000"},
        {"render " + module + out + " --loops 2 --seconds 1", 2, "not both"},
        {"info " + module + " --loops 2", 2, "belong to render"},
        {"info /nonexistent/module.xm", 1, "cannot read /nonexistent/module.xm"},
        {"info " + mine("hello.xm"), 1, "is not an XM module"},
        {"info /dev/zero", 1, "larger than 128 MiB"},
        {"render " + mine("hello.xm") + out, 1, "is not an XM module"},
        {"render " + module + " /nonexistent/out.wav --seconds 1", 1, "cannot write /nonexistent/out.wav"},
        {"render " + module + " " + module, 1, "is the module itself"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), c.code) << c.arguments;
        const std::string said = read(mine(c.code == 0 ? "out.txt" : "err.txt"));
        EXPECT_NE(said.find(c.says), std::string::npos) << c.arguments << ": " << said;
        if (c.code == 1) {
            EXPECT_EQ(said.find('\n'), said.size() - 1) << c.arguments << ": " << said;
        }
    }
    EXPECT_EQ(read(module), module_bytes());  // refused as OUT, still the module
    EXPECT_TRUE(leftovers({"module.xm", "hello.xm", "signature.xm"}).empty());
}

// A render that fails midway (past a file size limit) or is interrupted
// leaves the earlier OUT as it was and no temporary file.
TEST(XmTool, FailedOrInterruptedRenderKeepsTheOldFile)
{
    const std::string module = write_module();
    const std::string wav = mine("song.wav");
    const char* const commands[] = {
        "ulimit -f 64; exec % render MODULE WAV --seconds 60",
        // Interrupted after a moment; the size limit only keeps the disk calm.
        "ulimit -f 2000000; exec timeout -s INT 0.2 % render MODULE WAV --seconds 20000",
    };
    for (std::string command : commands) {
        write(wav, "the earlier render");
        command.replace(command.find("MODULE"), 6, module);
        command.replace(command.find("WAV"), 3, wav);
        EXPECT_NE(run_command(command), 0) << command;
        EXPECT_EQ(read(wav), "the earlier render") << command;
        EXPECT_TRUE(leftovers({"module.xm", "song.wav"}).empty()) << command;
    }
    EXPECT_NE(read(mine("err.txt")).find("song.wav was left as it was"), std::string::npos) << read(mine("err.txt"));
}

// A module cut inside its header does not load; one cut in its pattern or
// sample data still plays what it holds.
TEST(XmTool, ModuleCutInItsHeaderIsALoadError)
{
    const std::string full = module_bytes();
    const size_t header_end = 60 + read32(full, 60);
    struct Case {
        size_t length;
        int code;
    } cases[] = {{17, 1}, {79, 1}, {header_end - 1, 1}, {header_end, 0}, {header_end + 12, 0}, {full.size() - 20, 0}};
    for (const Case& c : cases) {
        write(mine("cut.xm"), full.substr(0, c.length));
        EXPECT_EQ(run("info " + mine("cut.xm")), c.code) << c.length << " bytes";
        if (c.code == 1) {
            EXPECT_NE(read(mine("err.txt")).find("cut short in its header"), std::string::npos) << c.length;
        }
    }
}

}  // namespace
