// convert_test.cpp -- the pixel converters against the table's values and a
// plain per-pixel reference, and the converter selection
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/convert.h"

namespace {

// Runs the pixel converters on single known pixels and on rows of pseudo-random ones, and asks
// select_converter which converter fits a screen format. Literal bytes check single pixels through
// convert_one(), while longer rows are compared with reference(), which works each pixel out on
// its own. expect_reference_results() takes every entry of the converter table through that
// comparison. The block path limit is a setting that outlasts the call, so the test that lowers it
// has to raise it again at its end.
struct ConverterCase {
    const char* name;
    PixelConverter convert;
    int bytes_per_pixel;
};

// bytes_per_pixel decides where each expected pixel is placed, so it must equal the length of what
// reference() returns for the same converter.
const ConverterCase converters[] = {
    {"xrgb32", convert_xrgb32, 4}, {"xbgr32", convert_xbgr32, 4}, {"rgb24", convert_rgb24, 3},
    {"bgr24", convert_bgr24, 3},   {"rgb565", convert_rgb565, 2}, {"bgr565", convert_bgr565, 2},
    {"rgb555", convert_rgb555, 2}, {"bgr555", convert_bgr555, 2},
};

// The destination bytes of one pixel, written out channel by channel.
std::vector<uint8_t> reference(PixelConverter convert, uint32_t p) {
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // The 16-bit formats are stored low byte first: 0x11AA becomes AA 11.
    auto word16 = [](uint32_t w) { return std::vector<uint8_t>{uint8_t(w), uint8_t(w >> 8)}; };
    // The one format that keeps bits 24 to 31; convert_xbgr32 has four bytes too but writes 0
    // there.
    if (convert == convert_xrgb32) return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
    if (convert == convert_xbgr32) return {uint8_t(r), uint8_t(g), uint8_t(b), 0};
    if (convert == convert_rgb24) return {uint8_t(b), uint8_t(g), uint8_t(r)};
    if (convert == convert_bgr24) return {uint8_t(r), uint8_t(g), uint8_t(b)};
    // The low bits of a channel are dropped, not rounded. For 0x123456 red gives 2, green 13 and
    // blue 10, so the word is 0x1000 | 0x1A0 | 0xA = 0x11AA.
    if (convert == convert_rgb565) return word16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    if (convert == convert_bgr565) return word16((b >> 3) << 11 | (g >> 2) << 5 | r >> 3);
    if (convert == convert_rgb555) return word16((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    // Whatever was not matched above is taken for convert_bgr555, so a converter added to the
    // table needs its own line before this one.
    return word16((b >> 3) << 10 | (g >> 3) << 5 | r >> 3);
}

std::vector<uint8_t> convert_one(PixelConverter convert, int bytes_per_pixel, uint32_t p) {
    std::vector<uint8_t> out(bytes_per_pixel);
    convert(&p, out.data(), 1);
    return out;
}

// These bytes are written by hand and do not come from reference(), so a mistake shared by a
// converter and the reference still shows up here.
TEST(Converters, KnownValues) {
    struct Value {
        PixelConverter convert;
        int bytes;
        uint32_t source;
        std::vector<uint8_t> expected;
    };
    const Value values[] = {
        {convert_rgb565, 2, 0x00123456, {0xAA, 0x11}},
        {convert_bgr565, 2, 0x00123456, {0xA2, 0x51}},
        {convert_rgb555, 2, 0x00123456, {0xCA, 0x08}},
        {convert_bgr555, 2, 0x00123456, {0xC2, 0x28}},
        {convert_xbgr32, 4, 0x00123456, {0x12, 0x34, 0x56, 0x00}},
        {convert_rgb24, 3, 0x00123456, {0x56, 0x34, 0x12}},
        {convert_bgr24, 3, 0x00123456, {0x12, 0x34, 0x56}},
        {convert_rgb565, 2, 0x00FFFFFF, {0xFF, 0xFF}},
        {convert_bgr565, 2, 0x00FFFFFF, {0xFF, 0xFF}},
        {convert_rgb555, 2, 0x00FFFFFF, {0xFF, 0x7F}},
        {convert_bgr555, 2, 0x00FFFFFF, {0xFF, 0x7F}},
        // The top byte survives only the plain copy.
        {convert_xrgb32, 4, 0xAB123456, {0x56, 0x34, 0x12, 0xAB}},
        {convert_xbgr32, 4, 0xAB123456, {0x12, 0x34, 0x56, 0x00}},
        {convert_rgb24, 3, 0xAB123456, {0x56, 0x34, 0x12}},
        {convert_rgb565, 2, 0xAB123456, {0xAA, 0x11}},
        {convert_bgr555, 2, 0xAB123456, {0xC2, 0x28}},
    };
    for (const Value& v : values)
        EXPECT_EQ(convert_one(v.convert, v.bytes, v.source), v.expected) << std::hex << v.source;
}

// Every count from 0 to 70 covers the empty row, rows shorter than a block,
// whole blocks and every tail length; the offsets put both rows at aligned
// and unaligned addresses. Guard bytes around the destination catch any
// write outside the row. Each block path the processor has is taken in turn.
void expect_reference_results();

TEST(Converters, MatchPerPixelReferenceForEveryCountAndAlignment) {
    // Level 0 is the lowest limit asked for. A return value below the request means the processor
    // stops there; that level is then run once more before the loop ends.
    for (int level = 0; level <= 2; ++level) {
        int in_use = convert_limit_block_paths(level);
        SCOPED_TRACE("block paths of level " + std::to_string(in_use));
        expect_reference_results();
        if (in_use < level) break;  // the processor has no more
    }
    // Lifts the limit for the tests that follow. A failed ASSERT in the helper returns from the
    // helper alone, so this line is still reached.
    convert_limit_block_paths(2);
}

void expect_reference_results() {
    // With the largest offset, 8, and 70 pixels of 4 bytes, the row ends at byte 32 + 8 + 280 =
    // 320 of 344, which leaves 24 guard bytes behind it.
    constexpr int guard = 32, max_count = 70;
    uint32_t seed = 12345;
    std::vector<uint32_t> pixels(max_count);
    for (uint32_t& p : pixels) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same pixels in every
        // run.
        seed = seed * 1664525u + 1013904223u;
        p = seed;  // every bit, the top byte included
    }
    for (const ConverterCase& c : converters) {
        for (int source_offset : {0, 1, 4, 7}) {
            // The 16 spare bytes leave room for the largest source offset, 7.
            std::vector<uint8_t> source_bytes(max_count * 4 + 16);
            std::memcpy(source_bytes.data() + source_offset, pixels.data(), max_count * 4);
            const uint32_t* source = reinterpret_cast<const uint32_t*>(source_bytes.data() + source_offset);
            for (int destination_offset : {0, 1, 2, 3, 8}) {
                for (int count = 0; count <= max_count; ++count) {
                    std::vector<uint8_t> out(guard * 2 + max_count * 4, 0xCD);
                    c.convert(source, out.data() + guard + destination_offset, count);
                    // Starts with the same fill as out, so comparing the whole buffers checks the
                    // pixels and the guards together. With count 0 nothing is copied in, and the
                    // converter must leave every byte alone.
                    std::vector<uint8_t> expected(out.size(), 0xCD);
                    for (int i = 0; i < count; ++i) {
                        std::vector<uint8_t> bytes = reference(c.convert, pixels[i]);
                        std::memcpy(expected.data() + guard + destination_offset + i * c.bytes_per_pixel,
                                    bytes.data(), bytes.size());
                    }
                    // ASSERT leaves the helper at the first mismatch; otherwise one broken
                    // converter could report thousands of combinations.
                    ASSERT_EQ(out, expected) << c.name << " count " << count << " source offset "
                                             << source_offset << " destination offset " << destination_offset;
                }
            }
        }
    }
}

TEST(SelectConverter, PicksTheRowWhoseFourValuesMatch) {
    struct Row {
        int bits;
        unsigned red, green, blue;
        PixelConverter expected;
    };
    // Depth and masks are both needed: the 32-bit and 24-bit rows share their masks, and the
    // 16-bit rows differ in red, green or blue alone.
    const Row rows[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, convert_xrgb32}, {32, 0xFF, 0xFF00, 0xFF0000, convert_xbgr32},
        {24, 0xFF0000, 0xFF00, 0xFF, convert_rgb24},  {24, 0xFF, 0xFF00, 0xFF0000, convert_bgr24},
        {16, 0xF800, 0x7E0, 0x1F, convert_rgb565},    {16, 0x1F, 0x7E0, 0xF800, convert_bgr565},
        {16, 0x7C00, 0x3E0, 0x1F, convert_rgb555},    {16, 0x1F, 0x3E0, 0x7C00, convert_bgr555},
    };
    for (const Row& r : rows)
        EXPECT_EQ(select_converter(r.bits, r.red, r.green, r.blue), r.expected)
            << r.bits << " " << std::hex << r.red;
}

TEST(SelectConverter, RefusesEveryOtherFormat) {
    struct Format {
        int bits;
        unsigned red, green, blue;
    };
    // Several entries are one value away from an accepted row, such as the 5-5-5 masks, which are
    // accepted at 16 bits but not at 15.
    const Format refused[] = {
        {8, 0, 0, 0},                  // a palette
        {15, 0x7C00, 0x3E0, 0x1F},     // 5-5-5 counted as 15 bits
        {16, 0xF00, 0xF0, 0xF},        // 4-4-4
        {32, 0xFF00, 0xFF0000, 0xFF},  // the masks in another order
        {32, 0xFF000000, 0xFF0000, 0xFF00},
        {24, 0xF800, 0x7E0, 0x1F},     // 16-bit masks at 24 bits
        {16, 0xFF0000, 0xFF00, 0xFF},  // 32-bit masks at 16 bits
        {0, 0, 0, 0},
    };
    for (const Format& f : refused)
        EXPECT_EQ(select_converter(f.bits, f.red, f.green, f.blue), nullptr)
            << f.bits << " " << std::hex << f.red;
}

}  // namespace
