// tool_test.cpp -- quorvane-xm as a user runs it: renders, reports, refuses,
// and never loses a file
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/xm/xm_builder.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own name, as ctest runs them side by
// side, emptied when the test first asks for it: what an earlier failed run
// left there cannot fail a later one.
std::string mine(const char* file) {
    static std::string emptied;
    const std::string folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (emptied != folder) {
        fs::remove_all(folder);
        emptied = folder;
    }
    fs::create_directories(folder);
    return folder + "/" + file;
}

// Runs the tool with a shell command line; "%" stands for the tool.
int run_command(const std::string& command) {
    std::string line = command;
    line.replace(line.find('%'), 1, QV_XM_TOOL);
    const int status = std::system((line + " >" + mine("out.txt") + " 2>" + mine("err.txt")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::string& arguments) { return run_command("% " + arguments); }

std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

uint32_t read32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Two channels, eight rows, one note of a 64-value sample; the tracker,
// instrument and sample names are written into the bytes.
std::string module_bytes() {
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
    const size_t instrument = 60 + read32(b, 60) + 9 +
                              (static_cast<uint8_t>(b[60 + read32(b, 60) + 7]) |
                               static_cast<uint8_t>(b[60 + read32(b, 60) + 8]) << 8);
    b.replace(instrument + 4, 22, std::string("greetings to all", 16) + std::string(6, '\0'));
    b.replace(instrument + read32(b, instrument) + 18, 22, "see you at the party  ");
    return b;
}

std::string write_module(const char* file = "module.xm") {
    const std::string name = mine(file);
    write(name, module_bytes());
    return name;
}

// Files left in the test's folder besides the given ones (a temporary file
// forgotten by a failed render would show here).
std::vector<std::string> leftovers(std::initializer_list<std::string> expected) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(fs::path(mine("x")).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != "out.txt" && name != "err.txt" &&
            std::find(expected.begin(), expected.end(), name) == expected.end())
            found.push_back(name);
    }
    return found;
}

TEST(XmTool, RendersAWaveFile) {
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

TEST(XmTool, ReportsOnAModule) {
    ASSERT_EQ(run("info " + write_module()), 0);
    const std::string out = read(mine("out.txt"));
    for (const char* line : {"title: Tool Test\n", "tracker: FastTracker v2.00\n", "channels: 2\n",
                             "patterns: 1\n", "instruments: 1\n", "samples: 1\n", "song length: 1 orders\n",
                             "frequency table: linear\n", "time to first loop: 0:00.960\n",
                             "instrument 1: greetings to all\n", "  sample 1.1: see you at the party\n",
                             "    64 values, loop 0 + 64 forward, volume 64, finetune 0, relative note 0, "
                             "panning 128, 8-bit\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

TEST(XmTool, AnswersAndRefusesWithTheRule) {
    const std::string module = write_module();
    write(mine("hello.xm"), "hello");
    // 4 GiB, refused from its size (the file holds no blocks).
    write(mine("huge.xm"), "Extended Module: ");
    fs::resize_file(mine("huge.xm"), uintmax_t{1} << 32);
    write(mine("signature.xm"), "Extended Module: ");
    const std::string out = " " + mine("out.wav");
    struct Case {
        std::string arguments;
        int code;
        std::string says;  // in standard output for code 0, else in standard error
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
        {"render " + module + out + " --loops 2 --seconds 1", 2, "give one of --seconds, --loops and --end"},
        {"info " + module + " --loops 2", 2, "--loops belongs to render and trace"},
        {"info /nonexistent/module.xm", 1, "cannot read /nonexistent/module.xm"},
        {"info " + mine("hello.xm"), 1, "is not an XM module"},
        {"info /dev/zero", 1, "larger than 128 MiB"},
        {"render " + mine("hello.xm") + out, 1, "is not an XM module"},
        {"render " + module + " /nonexistent/out.wav --seconds 1", 1, "cannot write /nonexistent/out.wav"},
        {"render " + module + " " + module, 1, "is the module itself"},
        {"trace", 2, "trace takes one module"},
        {"info " + module + " --ticks", 2, "--ticks belongs to trace"},
        {"trace " + module + " --rate 48000", 2, "--rate belongs to render"},
        {"render " + module + out + " --json", 2, "--json belongs to trace and info"},
        {"render " + module + out + " --force=yes", 2, "--force takes no value"},
        {"render " + module + out + " --rate 0", 2, "from 8000 to 192000"},
        {"render " + module + out + " --rate 192001", 2, "from 8000 to 192000"},
        {"render " + module + out + " --rate 48k", 2, "from 8000 to 192000"},
        {"render " + module + out + " --stereo-separation 201", 2, "from 0 (mono) to 200"},
        {"render " + module + out + " --stereo-separation -5", 2, "from 0 (mono) to 200"},
        {"render " + module + out + " --mute 3", 2, "the module has 2 channels (1 to 2), no channel 3"},
        {"render " + module + out + " --solo 1-3", 2, "the module has 2 channels"},
        {"render " + module + out + " --mute 0", 2, "numbered from 1"},
        {"render " + module + out + " --mute 2-1", 2, "runs backward"},
        {"render " + module + out + " --mute 1,,2", 2, "not a channel number"},
        {"render " + module + out + " --seconds 1 --seconds 2", 2, "--seconds is given twice (1 and 2)"},
        {"render " + module + out + " --solo 1 --solo=2", 2, "--solo is given twice (1 and 2)"},
        {"render " + module + out + " --seconds 0x10", 2, "--seconds needs a number of seconds"},
        {"render " + module + out + " --seconds 1e1", 2, "--seconds needs a number of seconds"},
        {"render " + module + out + " --gain loud", 2, "--gain needs decibels from -96 to +24"},
        {"render " + module + out + " --gain 30", 2, "--gain needs decibels"},
        {"render " + module + out + " --seconds 24000 --fade 347.95", 2,
         "24347.950000 s of sound at 44100 Hz; a WAV file holds at most 24347.88"},
        {"info " + mine("huge.xm"), 1, "larger than 128 MiB (4294967296 bytes)"},
        {"render " + module + out + " --start 1", 2, "the song has 1 order (0 to 0)"},
        {"render " + module + out + " --start 0:8", 2, "has 8 rows (0 to 7)"},
        {"render " + module + out + " --start 0:x", 2, "ORDER or ORDER:ROW"},
        {"render " + module + out + " --end 0", 2, "above 0"},
        {"render " + module + out + " --start 0:4 --end 0.1", 2, "order 0 row 4 first plays at 0:00.480"},
        {"render " + module + out + " --end 1 --loops 2", 2, "give one of --seconds, --loops and --end"},
        {"render " + module + out + " --fade -1", 2, "--fade needs a number of seconds from 0"},
        {"render " + module + out + " --seconds 20000 --rate 96000", 2, "at most 11184 seconds"},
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
    EXPECT_TRUE(leftovers({"module.xm", "hello.xm", "signature.xm", "huge.xm"}).empty());
}

// A render that fails midway (past a file size limit) or is interrupted
// leaves the earlier OUT as it was and no temporary file, whatever the
// signal (KILL too: the file has no name until it is whole).
TEST(XmTool, FailedOrInterruptedRenderKeepsTheOldFile) {
    const std::string module = write_module();
    const std::string wav = mine("song.wav");
    const char* const commands[] = {
        "ulimit -f 64; exec % render MODULE WAV --seconds 60",
        // Interrupted after a moment; the size limit only keeps the disk calm.
        "ulimit -f 2000000; exec timeout -s KILL 0.2 % render MODULE WAV --seconds 20000",
        "ulimit -f 2000000; exec timeout -s QUIT 0.2 % render MODULE WAV --seconds 20000",
        "ulimit -f 2000000; exec timeout -s USR1 0.2 % render MODULE WAV --seconds 20000",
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
    EXPECT_NE(read(mine("err.txt")).find("song.wav was left as it was"), std::string::npos)
        << read(mine("err.txt"));
}

// A module cut inside its header does not load; one cut in its pattern or
// sample data still plays what it holds.
TEST(XmTool, ModuleCutInItsHeaderIsALoadError) {
    const std::string full = module_bytes();
    const size_t header_end = 60 + read32(full, 60);
    struct Case {
        size_t length;
        int code;
    } cases[] = {
        {17, 1}, {79, 1}, {header_end - 1, 1}, {header_end, 0}, {header_end + 12, 0}, {full.size() - 20, 0}};
    for (const Case& c : cases) {
        write(mine("cut.xm"), full.substr(0, c.length));
        EXPECT_EQ(run("info " + mine("cut.xm")), c.code) << c.length << " bytes";
        if (c.code == 1) {
            EXPECT_NE(read(mine("err.txt")).find("cut short in its header"), std::string::npos) << c.length;
        }
    }
}

// ---- render's options, trace, and the faults of files and streams ----

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A square wave of 32 values (16 up, 16 down), looped: at C-4, 8363 values a
// second, it changes sign 8363 / 16 times a second at any output rate.
std::vector<int16_t> square_wave(int16_t height) {
    std::vector<int16_t> values(32, height);
    std::fill(values.begin() + 16, values.end(), static_cast<int16_t>(-height));
    return values;
}

// Two channels, each a C-4 of its own square wave on row 0: channel 1 panned
// right of centre (192), channel 2 left (64). Eight rows of 6 ticks at 125 BPM.
// Without channel 1's note when `first` is false.
std::string two_channel_module(bool first = true) {
    XmModuleSpec spec;
    spec.name = "Two";
    spec.channels = 2;
    XmPatternSpec p;
    p.rows = 8;
    p.cells.resize(16);
    if (first) p.cells[0] = xm_cell(49, 1);
    p.cells[1] = xm_cell(49, 2);
    spec.patterns.push_back(p);
    spec.instruments.push_back(xm_simple_instrument(square_wave(100), 1, 0, 32));
    spec.instruments.push_back(xm_simple_instrument(square_wave(60), 1, 0, 32));
    spec.instruments[0].samples[0].panning = 192;
    spec.instruments[1].samples[0].panning = 64;
    return text_of(build_xm(spec));
}

// The frames of a WAV written by the tool: left, right, left, ...
std::vector<int16_t> wav_samples(const std::string& wav) {
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) |
                                          static_cast<uint8_t>(wav[45 + 2 * i]) << 8);
    return samples;
}

std::vector<int16_t> render_samples(const std::string& module, const std::string& options) {
    const std::string wav = mine("render.wav");
    EXPECT_EQ(run("render " + module + " " + wav + " " + options), 0)
        << options << ": " << read(mine("err.txt"));
    return wav_samples(read(wav));
}

int sign_changes(const std::vector<int16_t>& samples, int side) {
    int changes = 0;
    for (size_t i = 2 + side; i < samples.size(); i += 2)
        if ((samples[i] < 0) != (samples[i - 2] < 0)) ++changes;
    return changes;
}

TEST(XmTool, RendersAtOtherRates) {
    const std::string module = mine("two.xm");
    write(module, two_channel_module());
    for (uint32_t rate : {22050u, 44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(run("render " + module + " " + mine("song.wav") + " --rate " + std::to_string(rate)), 0);
        const std::string wav = read(mine("song.wav"));
        EXPECT_EQ(read32(wav, 24), rate);
        EXPECT_EQ(read32(wav, 28), rate * 4);
        // To the loop: 8 rows of 6 ticks, a tick 2.5 x rate / 125 frames.
        EXPECT_EQ(wav.size(), 44u + 8 * 6 * (rate * 5 / 2 / 125) * 4);
        // The pitch stays: a second of channel 1 changes sign 8363 / 16 times.
        const int changes =
            sign_changes(render_samples(module, "--seconds 1 --solo 1 --rate " + std::to_string(rate)), 1);
        EXPECT_NEAR(changes, 8363.0 / 16, 3);
        // A note's start ramps up over 2.9 ms (128 frames at 44100) at any
        // rate: a constant sample reaches its level there.
        const std::vector<int16_t> start =
            render_samples(write_module(), "--seconds 0.005 --rate " + std::to_string(rate));
        int level = 0;
        for (size_t i = 0; i < start.size(); i += 2) level = std::max<int>(level, start[i]);
        size_t reached = 0;
        while (start[2 * reached] < level) ++reached;
        EXPECT_NEAR(static_cast<double>(reached), 128.0 * rate / 44100, 2);
    }
}

TEST(XmTool, StereoSeparationAndMutedChannels) {
    const std::string module = mine("two.xm");
    write(module, two_channel_module());
    const std::string without_first = mine("without-first.xm");
    write(without_first, two_channel_module(false));
    const std::vector<int16_t> plain = render_samples(module, "");
    // 100 recomputes every voice's sides and must land on the engine's own.
    EXPECT_EQ(render_samples(module, "--stereo-separation 100"), plain);
    const std::vector<int16_t> mono = render_samples(module, "--stereo-separation 0");
    bool same_sides = true, any_sound = false;
    for (size_t i = 0; i + 1 < mono.size(); i += 2) {
        same_sides = same_sides && mono[i] == mono[i + 1];
        any_sound = any_sound || mono[i] != 0;
    }
    EXPECT_TRUE(same_sides);
    EXPECT_TRUE(any_sound);
    // 200 doubles the difference of the sides and keeps their middle.
    const std::vector<int16_t> wide = render_samples(module, "--stereo-separation 200");
    ASSERT_EQ(wide.size(), plain.size());
    int side_error = 0, middle_error = 0, widest = 0;
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        const int side = plain[i] - plain[i + 1], wide_side = wide[i] - wide[i + 1];
        side_error = std::max(side_error, std::abs(wide_side - 2 * side));
        middle_error = std::max(middle_error, std::abs((wide[i] + wide[i + 1]) - (plain[i] + plain[i + 1])));
        widest = std::max(widest, std::abs(side));
    }
    EXPECT_GT(widest, 50);
    EXPECT_LE(side_error, 2);
    EXPECT_LE(middle_error, 2);

    // Muting a channel sounds as the module without its note; solo is the
    // same from the other side; muting all is silence.
    const std::vector<int16_t> second_only = render_samples(without_first, "");
    EXPECT_EQ(render_samples(module, "--mute 1"), second_only);
    EXPECT_EQ(render_samples(module, "--solo 2"), second_only);
    EXPECT_EQ(render_samples(module, "--solo 1-2"), plain);
    // --solo and --mute together: the soloed channels less the muted ones.
    EXPECT_EQ(render_samples(module, "--solo 1-2 --mute 1"), second_only);
    const std::vector<int16_t> none = render_samples(module, "--mute 1,2");
    EXPECT_EQ(none, std::vector<int16_t>(plain.size(), 0));
}

// --gain scales the mixed sound before it becomes 16-bit: -6.02 dB halves
// it, and a module too loud for 16 bits plays clean once quieter.
TEST(XmTool, GainActsBeforeTheSoundIsClipped) {
    const std::string module = mine("two.xm");
    write(module, two_channel_module());
    const std::vector<int16_t> plain = render_samples(module, "");
    const std::vector<int16_t> half = render_samples(module, "--gain -6.0206");
    ASSERT_EQ(half.size(), plain.size());
    int error = 0;
    for (size_t i = 0; i < plain.size(); ++i) error = std::max(error, std::abs(2 * half[i] - plain[i]));
    EXPECT_LE(error, 2);
    // Eight channels of a full-scale square on one side clip; 18 dB quieter they do not.
    XmModuleSpec spec;
    spec.channels = 8;
    XmPatternSpec p;
    p.rows = 4;
    for (int c = 0; c < 8; ++c) p.cells.push_back(xm_cell(49, 1, 0, 8, 0));
    spec.patterns.push_back(p);
    spec.instruments.push_back(xm_simple_instrument(square_wave(127), 1, 0, 32));
    write(mine("loud.xm"), text_of(build_xm(spec)));
    const std::vector<int16_t> loud = render_samples(mine("loud.xm"), "");
    const std::vector<int16_t> quiet = render_samples(mine("loud.xm"), "--gain -18");
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
    EXPECT_LT(*std::max_element(quiet.begin(), quiet.end()), 32767);
    EXPECT_GT(*std::max_element(quiet.begin(), quiet.end()), 32767 / 8);
}

TEST(XmTool, StartEndAndFade) {
    const std::string module = mine("two.xm");
    write(module, two_channel_module());
    const size_t row = 6 * 882;  // frames
    const std::vector<int16_t> long_plain = render_samples(module, "--seconds 1.2");
    const std::vector<int16_t> plain(long_plain.begin(), long_plain.begin() + 2 * 8 * row);
    // --start keeps the frames from where the row first plays, as heard in
    // the whole song.
    const std::vector<int16_t> from_row_4 = render_samples(module, "--start 0:4");
    EXPECT_EQ(from_row_4, std::vector<int16_t>(plain.begin() + 2 * 4 * row, plain.end()));
    // --end counts from the song's beginning, with or without --start.
    EXPECT_EQ(render_samples(module, "--end 0.5"),
              std::vector<int16_t>(plain.begin(), plain.begin() + 2 * 22050));
    EXPECT_EQ(render_samples(module, "--start 0:4 --end 0.9").size(), 2 * (39690 - 4 * row));
    // --fade plays on past the end, falling in a straight line to silence.
    const std::vector<int16_t> faded = render_samples(module, "--fade 0.1");
    ASSERT_EQ(faded.size(), plain.size() + 2 * 4410);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), faded.begin()));
    for (size_t f = 0; f < 4410; f += 441) {
        const size_t i = plain.size() + 2 * f;
        const double gain = (4410.0 - static_cast<double>(f)) / 4410.0;
        EXPECT_NEAR(faded[i], long_plain[i] * gain, 1.0) << f;
        EXPECT_NEAR(faded[i + 1], long_plain[i + 1] * gain, 1.0) << f;
    }

    // An order the song never reaches (order 0 jumps back to itself) starts
    // there directly and plays to the song's loop.
    XmModuleSpec spec;
    spec.orders = {0, 1};
    spec.patterns.resize(2);
    spec.patterns[0].rows = 4;
    spec.patterns[0].cells.resize(4);
    spec.patterns[0].cells[3] = xm_cell(0, 0, 0, 0xB, 0);
    spec.patterns[1].rows = 2;
    spec.patterns[1].cells = {xm_cell(49, 1), xm_cell(0)};
    spec.instruments.push_back(xm_simple_instrument(square_wave(100), 1, 0, 32));
    write(mine("jump.xm"), text_of(build_xm(spec)));
    EXPECT_EQ(render_samples(mine("jump.xm"), "--start 1").size(), 2 * 2 * row);
    ASSERT_EQ(run("trace " + mine("jump.xm") + " --start 1"), 0);
    const std::string trace = read(mine("out.txt"));
    EXPECT_NE(trace.find("\n  0:00.000   1   1   0   6 125 | C-4 01 .. ...   4608  64 128 128\n"),
              std::string::npos)
        << trace;
}

TEST(XmTool, TracesRowsTicksAndJson) {
    const std::string module = mine("two.xm");
    write(module, two_channel_module());
    ASSERT_EQ(run("trace " + module), 0);
    std::string out = read(mine("out.txt"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 8);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "#     time ord pat row spd bpm | 1   in vc eff period vol lvl pan | 2   in vc eff period vol "
              "lvl pan\n");
    EXPECT_NE(out.find("\n  0:00.000   0   0   0   6 125 | C-4 01 .. ...   4608  64 128 192 | C-4 02 .. ...  "
                       " 4608  64 128  64\n"
                       "  0:00.120   0   0   1   6 125 | ... .. .. ...   4608  64 128 192 |"),
              std::string::npos)
        << out;
    // A line per tick; the cell stands on the row's first.
    ASSERT_EQ(run("trace " + module + " --ticks --seconds 0.05"), 0);
    out = read(mine("out.txt"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 3);  // ticks at 0, 20 and 40 ms
    EXPECT_NE(out.find("\n  0:00.020   0   0   0  1   6 125 |                4608  64 128 192 |"),
              std::string::npos)
        << out;
    ASSERT_EQ(run("trace --json " + module + " --loops 2"), 0);
    out = read(mine("out.txt"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 16);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "{\"time\":0.000000,\"order\":0,\"pattern\":0,\"row\":0,\"tick\":0,\"speed\":6,\"tempo\":125,"
              "\"channels\":["
              "{\"channel\":1,\"note\":\"C-4\",\"instrument\":1,\"volume_column\":0,\"effect\":\"0\","
              "\"parameter\":0,"
              "\"period\":4608,\"volume\":64,\"panning\":192,\"level\":128,\"final_panning\":192},"
              "{\"channel\":2,\"note\":\"C-4\",\"instrument\":2,\"volume_column\":0,\"effect\":\"0\","
              "\"parameter\":0,"
              "\"period\":4608,\"volume\":64,\"panning\":64,\"level\":128,\"final_panning\":64}]}\n");
    // A channel that has played no note shows no period.
    write(mine("one.xm"), two_channel_module(false));
    ASSERT_EQ(run("trace " + mine("one.xm") + " --seconds 0.05"), 0);
    out = read(mine("out.txt"));
    EXPECT_NE(out.find("| ... .. .. ...      .   0   0"), std::string::npos) << out;
    ASSERT_EQ(run("trace --json " + mine("one.xm") + " --seconds 0.05"), 0);
    out = read(mine("out.txt"));
    EXPECT_NE(
        out.find("{\"channel\":1,\"note\":null,\"instrument\":null,\"volume_column\":0,\"effect\":\"0\","
                 "\"parameter\":0,\"period\":null,"),
        std::string::npos)
        << out;
}

TEST(XmTool, InfoAsJsonAndModulesFromStandardInput) {
    const std::string module = write_module();
    ASSERT_EQ(run("info --json " + module), 0);
    EXPECT_EQ(
        read(mine("out.txt")),
        "{\"title\":\"Tool Test\",\"tracker\":\"FastTracker v2.00\",\"channels\":2,\"patterns\":1,"
        "\"instrument_count\":1,\"sample_count\":1,\"song_length\":1,\"stored_song_length\":1,"
        "\"frequency_table\":\"linear\",\"seconds_to_first_loop\":0.960,\"loops_within_ten_minutes\":true,"
        "\"instruments\":[{\"number\":1,\"name\":\"greetings to all\",\"samples\":[\"see you at the party\"],"
        "\"sample_details\":[{\"length\":64,\"loop_start\":0,\"loop_length\":64,\"loop_type\":\"forward\","
        "\"volume\":64,\"finetune\":0,\"relative_note\":0,\"panning\":128,\"bits\":8}],"
        "\"volume_envelope\":null,\"panning_envelope\":null}]}\n");
    const std::string json = read(mine("out.txt"));
    ASSERT_EQ(run_command("% info --json - <" + module), 0);
    EXPECT_EQ(read(mine("out.txt")), json);
    ASSERT_EQ(run("render " + module + " " + mine("file.wav")), 0);
    ASSERT_EQ(run_command("% render - " + mine("piped.wav") + " <" + module), 0);
    EXPECT_EQ(read(mine("piped.wav")), read(mine("file.wav")));
    write(mine("hello.xm"), "hello");
    EXPECT_EQ(run_command("% info - <" + mine("hello.xm")), 1);
    EXPECT_NE(read(mine("err.txt")).find("standard input is not an XM module"), std::string::npos);
}

TEST(XmTool, KeepsProtectedFilesAndReportsFailedWrites) {
    const std::string module = write_module();
    const std::string wav = mine("kept.wav");
    fs::remove(wav);  // read-only from an earlier run
    write(wav, "the earlier render");
    ASSERT_EQ(chmod(wav.c_str(), 0444), 0);
    EXPECT_EQ(run("render " + module + " " + wav), 1);
    EXPECT_NE(read(mine("err.txt")).find("kept.wav: it is write-protected (mode 0444); --force replaces it"),
              std::string::npos)
        << read(mine("err.txt"));
    EXPECT_EQ(read(wav), "the earlier render");
    ASSERT_EQ(run("render --force " + module + " " + wav), 0);
    EXPECT_EQ(read(wav).substr(0, 4), "RIFF");
    struct stat status;
    ASSERT_EQ(stat(wav.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);
    // A new WAV takes the usual permissions, and its owner keeps reading and
    // writing it under any mask, so that the next render replaces it.
    const std::string fresh = mine("fresh.wav");
    for (const char* mask : {"022", "777"}) {
        fs::remove(fresh);
        for (int pass = 0; pass < 2; ++pass)
            ASSERT_EQ(
                run_command("(umask " + std::string(mask) + " && % render " + module + " " + fresh + ")"), 0)
                << mask << ": " << read(mine("err.txt"));
        ASSERT_EQ(stat(fresh.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, std::string(mask) == "022" ? 0644u : 0600u) << mask;
    }
    fs::remove(fresh);

    // Standard output on a full device: a message and exit 1, not silence.
    for (const char* command : {"info ", "info --json ", "trace ", "--help", "--version"}) {
        const std::string line = std::string(command) + (command[0] == '-' ? "" : module);
        EXPECT_EQ(run_command("(% " + line + " >/dev/full)"), 1) << line;
        EXPECT_NE(read(mine("err.txt")).find("to standard output: No space left on device"),
                  std::string::npos)
            << line;
    }

    // The longest names a folder takes, and names that begin with '-'.
    for (const size_t length : {size_t{248}, size_t{255}}) {
        const std::string name = mine((std::string(length - 4, 'n') + ".wav").c_str());
        EXPECT_EQ(run("render " + module + " " + name), 0) << length << ": " << read(mine("err.txt"));
        EXPECT_TRUE(fs::exists(name));
        fs::remove(name);
    }
    const std::string folder = fs::path(module).parent_path().string();
    write(folder + "/-module.xm", module_bytes());
    EXPECT_EQ(run_command("(cd " + folder + " && % render -module.xm out.wav)"), 2);
    EXPECT_NE(read(mine("err.txt")).find("unknown option -module.xm (a file of that name goes after --)"),
              std::string::npos);
    EXPECT_EQ(run_command("(cd " + folder + " && % render --seconds 0.1 -- -module.xm -out.wav)"), 0);
    EXPECT_EQ(read(folder + "/-out.wav").size(), 44u + 4410 * 4);
    EXPECT_TRUE(leftovers({"module.xm", "kept.wav", "-module.xm", "-out.wav"}).empty());
}

// The WAV is binary: onto a terminal only with --force.
TEST(XmTool, RefusesToWriteTheWavToATerminal) {
    const std::string module = write_module();
    // script runs the tool with a terminal as its standard output.
    EXPECT_EQ(run_command("script -qec '% render " + module + " - --seconds 0.1' /dev/null"), 1);
    EXPECT_NE(read(mine("out.txt")).find("standard output is a terminal"), std::string::npos)
        << read(mine("out.txt"));
    EXPECT_EQ(run_command("script -qec '% render " + module + " - --seconds 0.1 --force' /dev/null"), 0);
}

// A symbolic link as OUT is written through to the file it names, as cp
// does, and stays a link; a link to a file not yet made makes that file.
TEST(XmTool, WritesThroughASymbolicLink) {
    const std::string module = write_module();
    write(mine("real.wav"), "the earlier render");
    fs::create_symlink("real.wav", mine("link.wav"));
    fs::create_symlink("later.wav", mine("dangling.wav"));
    ASSERT_EQ(run("render " + module + " " + mine("link.wav") + " --seconds 0.1"), 0)
        << read(mine("err.txt"));
    EXPECT_TRUE(fs::is_symlink(mine("link.wav")));
    EXPECT_EQ(read(mine("real.wav")).substr(0, 4), "RIFF");
    ASSERT_EQ(run("render " + module + " " + mine("dangling.wav") + " --seconds 0.1"), 0)
        << read(mine("err.txt"));
    EXPECT_TRUE(fs::is_symlink(mine("dangling.wav")));
    EXPECT_EQ(read(mine("later.wav")), read(mine("real.wav")));
    EXPECT_TRUE(leftovers({"module.xm", "real.wav", "link.wav", "dangling.wav", "later.wav"}).empty());
}

// SIGINT while the tool waits for a FIFO's reader ends as an interruption.
TEST(XmTool, InterruptedWhileWaitingForAFifoReader) {
    const std::string module = write_module();
    ASSERT_EQ(mkfifo(mine("fifo.wav").c_str(), 0600), 0);
    EXPECT_NE(run_command("exec timeout -s INT 0.2 % render " + module + " " + mine("fifo.wav")), 0);
    EXPECT_NE(read(mine("err.txt")).find("interrupted before"), std::string::npos) << read(mine("err.txt"));
}

// Only the instruments that exist are listed (a count of three with an empty
// second slot lists the first and third), with their envelopes; a stored
// song length of 0 is shown as stored and as played.
TEST(XmTool, InfoNamesTheInstrumentsThatExistAndTheirSamples) {
    XmModuleSpec spec;
    XmPatternSpec p;
    p.rows = 4;
    p.cells = {xm_cell(49, 1), xm_cell(0), xm_cell(0), xm_cell(0)};
    spec.patterns.push_back(p);
    spec.instruments.push_back(xm_simple_instrument(square_wave(60), 1, 0, 32));
    XmInstrumentSpec enveloped = xm_simple_instrument(square_wave(60), 2, 4, 20);
    enveloped.samples[0].finetune = -16;
    enveloped.samples[0].relative_note = 12;
    enveloped.samples[0].panning = 64;
    enveloped.samples[0].volume = 40;
    enveloped.volume_envelope.points = {{0, 64}, {10, 32}, {20, 0}};
    enveloped.volume_envelope.type = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN;
    enveloped.volume_envelope.sustain = 1;
    spec.instruments.push_back(XmInstrumentSpec{});
    spec.instruments.push_back(enveloped);
    spec.song_length = 0;
    write(mine("three.xm"), text_of(build_xm(spec)));
    ASSERT_EQ(run("info " + mine("three.xm")), 0);
    const std::string out = read(mine("out.txt"));
    EXPECT_NE(out.find("instruments: 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("song length: 0 orders stored, 1 played\n"), std::string::npos) << out;
    EXPECT_NE(out.find("instrument 1:"), std::string::npos) << out;
    EXPECT_EQ(out.find("instrument 2:"), std::string::npos) << out;
    EXPECT_NE(
        out.find("instrument 3:\n  volume envelope: (0, 64) (10, 32) (20, 0), sustain at point 1\n"
                 "  sample 3.1:\n    32 values, loop 4 + 20 ping-pong, volume 40, finetune -16, relative "
                 "note 12, panning 64, 8-bit\n"),
        std::string::npos)
        << out;
}

// An OUT that belongs to someone else, who has not let us write it, is
// described as such (not as write-protected by its mode). Needs root to make
// the file another user's: the tool runs as nobody.
TEST(XmTool, NamesAnOutOwnedBySomeoneElse) {
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs root";
    const std::string module = write_module();
    fs::permissions(fs::path(module).parent_path(), fs::perms::all);
    fs::permissions(module, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    write(mine("theirs.wav"), "root's render");
    fs::permissions(mine("theirs.wav"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(run_command("setpriv --reuid=65534 --regid=65534 --clear-groups % render " + module + " " +
                          mine("theirs.wav") + " --seconds 0.1"),
              1);
    EXPECT_NE(read(mine("err.txt")).find("belongs to another user (uid 0)"), std::string::npos)
        << read(mine("err.txt"));
    EXPECT_EQ(read(mine("theirs.wav")), "root's render");
}

}  // namespace
