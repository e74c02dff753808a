// Whole frames of one scripted run (golden_run.txt) against the hashes stored
// for the issue the tree carries (golden/issueN.txt, N from content/issue.txt):
// any change to what a frame shows turns up here. The frames show the issue's
// own pages and ticker, so each issue has its own file.
//
// For a new issue, or after a deliberate change to the drawing, the content
// or the script, make the current issue's file again with
//   bash scripts/golden.sh
// which also writes the frames as PNG to look at before committing them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "tools/shot/shot_script.h"
#include "viewer/viewer.h"

namespace {

const std::string golden_dir = QV_GOLDEN_DIR;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// FNV-1a over the 0x00RRGGBB pixels, four bytes each, low byte first.
uint64_t frame_hash(const uint32_t* pixels) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < frame_width * frame_height; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (b < 3 ? (pixels[i] >> (8 * b)) & 0xFF : 0);
            h *= 0x100000001b3ull;
        }
    return h;
}

using GoldenFrames = ViewerTest;

TEST_F(GoldenFrames, ScriptedRunMatchesTheStoredFrames) {
    ShotScript script;
    std::string error;
    ASSERT_TRUE(shot_parse(read_text(golden_dir + "/golden_run.txt"), &script, &error)) << error;

    std::map<std::string, std::string> seen;  // shot name -> "frame hash"
    std::map<std::string, std::vector<uint32_t>> frames;
    const int code = shot_run(script, 0, [&](long frame, const uint32_t* pixels, const std::string& name) {
        std::ostringstream line;
        line << frame << " " << std::hex << frame_hash(pixels);
        seen[name] = line.str();
        frames[name].assign(pixels, pixels + frame_width * frame_height);
    });
    ASSERT_EQ(code, 0);
    ASSERT_EQ(seen.size(), 5u);

    const std::string stored_path = golden_dir + "/golden/issue" QV_ISSUE_NUMBER ".txt";
    if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
        // written whole, then put in place: a run that fails halfway leaves the old file
        const std::string part = stored_path + ".part";
        {
            std::ofstream out(part);
            out << "# name frame hash: whole frames of golden_run.txt for issue " QV_ISSUE_NUMBER
                   "; made by scripts/golden.sh\n";
            for (const auto& [name, value] : seen) out << name << " " << value << "\n";
            ASSERT_TRUE(out.good()) << "cannot write " << part;
        }
        std::filesystem::rename(part, stored_path);
        GTEST_SKIP() << "wrote " << stored_path;
    }
    const std::string stored_text = read_text(stored_path);
    ASSERT_FALSE(stored_text.empty()) << "no frames are stored for issue " QV_ISSUE_NUMBER " (" << stored_path
                                      << "): make them with bash scripts/golden.sh, look at the frames it "
                                         "writes, and commit the file";
    std::map<std::string, std::string> stored;
    std::istringstream in(stored_text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        stored[line.substr(0, space)] = line.substr(space + 1);
    }
    for (const auto& [name, value] : seen) {
        if (value == stored[name]) continue;
        // The frame as it is now, to look at beside the tool's PNG of the stored run.
        const std::string path = ::testing::TempDir() + "viewer_golden_" + name;
        headless_write_png(path, frames[name].data(), frame_width, frame_height);
        ADD_FAILURE() << name << ": frame and hash " << value << ", stored " << stored[name]
                      << "; now: " << path << " (a deliberate change: bash scripts/golden.sh)";
    }
}

}  // namespace
