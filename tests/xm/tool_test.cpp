// tool_test.cpp -- quorvane-xm as a user runs it: renders, reports, refuses
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tests/xm/xm_builder.h"

namespace {

// Each test works on files of its own name, as ctest runs them side by side.
std::string mine(const char* file)
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + file;
}

int run(const std::string& arguments)
{
    int status = std::system(
        (std::string(QV_XM_TOOL) + " " + arguments + " >" + mine("out.txt") + " 2>" + mine("err.txt")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_module(const std::string& name)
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
    std::vector<uint8_t> bytes = build_xm(spec);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(XmTool, RendersAWaveFile)
{
    write_module(mine("module.xm"));
    ASSERT_EQ(run("render " + mine("module.xm") + " " + mine("song.wav") + " --seconds 0.1"), 0);
    std::string wav = read(mine("song.wav"));
    ASSERT_EQ(wav.size(), 44u + 4410 * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    // Without --seconds: to the first loop, 8 rows of 6 ticks of 882 frames.
    ASSERT_EQ(run("render " + mine("module.xm") + " " + mine("song.wav")), 0);
    EXPECT_EQ(read(mine("song.wav")).size(), 44u + 8 * 6 * 882 * 4);
}

TEST(XmTool, ReportsOnAModule)
{
    write_module(mine("module.xm"));
    ASSERT_EQ(run("info " + mine("module.xm")), 0);
    std::string out = read(mine("out.txt"));
    for (const char* line : {"title: Tool Test\n", "channels: 2\n", "patterns: 1\n", "instruments: 1\n",
                             "song length: 1 orders\n", "frequency table: linear\n", "time to first loop: 0:00.960\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

TEST(XmTool, RefusesWithOneLine)
{
    write_module("tool_test.xm");  // only this test uses these two names
    std::ofstream("not_a_module.xm") << "hello";
    struct Case { const char* arguments; int code; } cases[] = {
        {"", 2},
        {"play tool_test.xm", 2},
        {"info", 2},
        {"render tool_test.xm", 2},
        {"render tool_test.xm out.wav --seconds", 2},
        {"render tool_test.xm out.wav --seconds zero", 2},
        {"render tool_test.xm out.wav --minutes 3", 2},
        {"info /nonexistent/module.xm", 1},
        {"info not_a_module.xm", 1},
        {"render not_a_module.xm out.wav", 1},
        {"render tool_test.xm /nonexistent/out.wav --seconds 1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), c.code) << c.arguments;
        std::string err = read(mine("err.txt"));
        EXPECT_FALSE(err.empty()) << c.arguments;
        if (c.code == 1) {
            EXPECT_EQ(err.find('\n'), err.size() - 1) << c.arguments << ": " << err;
        }
    }
}

}  // namespace
