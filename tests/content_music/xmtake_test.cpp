// xmtake: a musician's module is taken when the player's loader loads it,
// and rejected with "file: what is wrong" (exit 1, the earlier output kept)
// when it does not. The fixtures are the issue's own module, whole and
// broken in the ways a copied or half-downloaded file breaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/tool_run.h"

namespace {

ToolRun take(const std::string& in, const std::string& out) {
    // one error file per output: the tests run side by side
    return tool_run(std::string(QV_XMTAKE) + " " + shell_quoted(in) + " " + shell_quoted(out),
                    out + ".errors.txt");
}

unsigned read32(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
           static_cast<unsigned char>(b[at + 2]) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24;
}
unsigned read16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The module with its first instrument's first sample marked 16-bit and
// ADPCM-packed, a packing the player does not play.
std::string with_packed_16_bit_sample(std::string b) {
    std::size_t at = 60 + read32(b, 60);
    for (unsigned p = 0, patterns = read16(b, 70); p < patterns; ++p) at += read32(b, at) + read16(b, at + 7);
    EXPECT_GT(read16(b, at + 27), 0u) << "the first instrument has no sample";
    const std::size_t sample = at + read32(b, at);
    b[sample + 14] = static_cast<char>(b[sample + 14] | 0x10);
    b[sample + 17] = static_cast<char>(0xAD);
    return b;
}

TEST(XmTake, AModuleThatLoadsIsTakenByteForByte) {
    const std::string out = std::string(QV_TEST_DIR) + "/taken.xm";
    std::remove(out.c_str());
    const ToolRun run = take(QV_MUSIC_MODULE, out);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(file_read(out), file_read(QV_MUSIC_MODULE));
}

TEST(XmTake, AModuleThatDoesNotLoadIsRejectedWithItsReason) {
    const std::string good = file_read(QV_MUSIC_MODULE);
    ASSERT_GT(good.size(), 4000u);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.xm", "this is a letter, not music\n", "not an Extended Module"},
        {"header.xm", good.substr(0, 200), "cut short in its header: 200 bytes, the header takes 336"},
        {"half.xm", good.substr(0, good.size() / 2), "cut short: the file has "},
        {"last_byte.xm", good.substr(0, good.size() - 1), "cut short: the file has "},
        {"packed.xm", with_packed_16_bit_sample(good), "the player's XM loader does not load it"},
    };
    const std::string out = std::string(QV_TEST_DIR) + "/earlier.xm";
    for (const auto& c : cases) {
        const std::string in = std::string(QV_TEST_DIR) + "/" + c.name;
        file_write(in, c.bytes);
        file_write(out, "the earlier module");
        const ToolRun run = take(in, out);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.errors.rfind(in + ": " + c.reason, 0), 0u) << c.name << " gave: " << run.errors;
        EXPECT_EQ(file_read(out), "the earlier module")
            << c.name << ": a rejected module must not replace it";
    }
}

}  // namespace
