// The built pictures: the bitmap header byte for byte, the black text
// window, the menu's lettering inside its hot zones, and the same bytes on
// every run of the generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "content/issue_shape.h"
#include "resource_file.h"

namespace {

unsigned read_le(const std::vector<unsigned char>& bytes, int at, int size) {
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

// pixel (x, y), y counted from the top, as 0xRRGGBB
unsigned pixel(const std::vector<unsigned char>& bmp, int x, int y) {
    const std::size_t at = 54 + (static_cast<std::size_t>(599 - y) * 800 + x) * 3;
    return bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at];
}

// bright enough to read as lettering on the dark menu plate
bool is_ink(unsigned rgb) {
    const unsigned r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
    return r * 299 + g * 587 + b * 114 > 128 * 1000;
}

class Pictures : public testing::TestWithParam<const char*> {};

TEST_P(Pictures, HeaderIsEveryByteOfTheLayout) {
    const std::vector<unsigned char> bmp = read_resource(GetParam());
    ASSERT_EQ(bmp.size(), 1440054u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    struct Field {
        int at, size;
        unsigned value;
    };
    const Field fields[] = {{2, 4, 1440054}, {6, 4, 0},     {10, 4, 54}, {14, 4, 40}, {18, 4, 800},
                            {22, 4, 600},    {26, 2, 1},    {28, 2, 24}, {30, 4, 0},  {34, 4, 1440000},
                            {38, 4, 2835},   {42, 4, 2835}, {46, 4, 0},  {50, 4, 0}};
    for (const Field& f : fields) EXPECT_EQ(read_le(bmp, f.at, f.size), f.value) << "offset " << f.at;
}

INSTANTIATE_TEST_SUITE_P(Both, Pictures, testing::Values("background.bmp", "splash.bmp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

struct Zone {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
const Zone down_arrow{712, 182, 728, 197}, up_arrow{739, 182, 755, 197};

TEST(Background, TextWindowIsPureBlackBesideTheArrows) {
    const std::vector<unsigned char> bmp = read_resource("background.bmp");
    ASSERT_EQ(bmp.size(), 1440054u);
    for (int y = 185; y <= 579; ++y)
        for (int x = 42; x <= 765; ++x)
            if (!down_arrow.holds(x, y) && !up_arrow.holds(x, y)) {
                ASSERT_EQ(pixel(bmp, x, y), 0u) << "x " << x << " y " << y;
            }
    // the window's edge is drawn: the frame around it is not black
    for (int x : {41, 766}) EXPECT_NE(pixel(bmp, x, 300), 0u);
    for (int y : {184, 580}) EXPECT_NE(pixel(bmp, 300, y), 0u);
}

TEST(Background, ArrowsAndQuitMarkShowInTheirZones) {
    const std::vector<unsigned char> bmp = read_resource("background.bmp");
    ASSERT_EQ(bmp.size(), 1440054u);
    for (const Zone& zone : {down_arrow, up_arrow, Zone{0, 0, 9, 9}}) {
        int bright = 0;
        for (int y = zone.y0; y <= zone.y1; ++y)
            for (int x = zone.x0; x <= zone.x1; ++x) bright += is_ink(pixel(bmp, x, y));
        EXPECT_GE(bright, 8) << "zone at " << zone.x0 << ", " << zone.y0;
    }
    // the down arrow is wide at the top and the up arrow at the bottom
    auto row_width = [&](const Zone& zone, int y) {
        int n = 0;
        for (int x = zone.x0; x <= zone.x1; ++x) n += is_ink(pixel(bmp, x, y)) ? 1 : 0;
        return n;
    };
    int down_top = 0, down_bottom = 0, up_top = 0, up_bottom = 0;
    for (int y = 184; y <= 189; ++y) down_top += row_width(down_arrow, y), up_top += row_width(up_arrow, y);
    for (int y = 190; y <= 195; ++y)
        down_bottom += row_width(down_arrow, y), up_bottom += row_width(up_arrow, y);
    EXPECT_GT(down_top, down_bottom);
    EXPECT_GT(up_bottom, up_top);
}

TEST(Background, MenuLetteringStaysInsideItsZones) {
    const std::vector<unsigned char> bmp = read_resource("background.bmp");
    ASSERT_EQ(bmp.size(), 1440054u);
    // the menu's rows as the issue's shape gives them
    std::ifstream file(QV_ISSUE_SHAPE);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    IssueShape shape;
    std::string error;
    ASSERT_TRUE(issue_shape_read(text, shape, error)) << error;
    const int rows = static_cast<int>(shape.rows.size());
    // the menu's hot zones: 583..781 across (the menu column), top .. top + 10 down
    auto zone_of = [&](int y) {
        for (int i = 0; i < rows; ++i)
            if (y >= shape.rows[i].top && y <= shape.rows[i].top + 10) return i;
        return -1;
    };
    std::vector<int> ink_in_zone(rows);
    for (int y = 0; y <= shape.rows.back().top + 17; ++y)
        for (int x = 583; x <= 781; ++x) {
            if (!is_ink(pixel(bmp, x, y))) continue;
            if (zone_of(y) >= 0)
                ++ink_in_zone[zone_of(y)];
            else
                ADD_FAILURE() << "menu ink outside the zones at x " << x << " y " << y;
        }
    // every row carries a title (a dozen letters or more, some 20 ink pixels each)
    for (int i = 0; i < rows; ++i) EXPECT_GT(ink_in_zone[i], 150) << "row " << i + 1;
}

TEST(Pictures, GeneratorGivesTheSameBytesEveryRun) {
    for (const char* picture : {"background", "splash"}) {
        const std::string again = std::string(QV_TEST_DIR) + "/" + picture + "_again.bmp";
        const std::string shape = picture == std::string("background") ? QV_ISSUE_SHAPE " " : "";
        const std::string command = std::string(QV_ARTGEN) + " " + picture + " " + QV_FONT_GLYPHS + " " +
                                    QV_ISSUE_FILE + " " + shape + again;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(again, std::ios::binary);
        const std::vector<unsigned char> made((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EXPECT_TRUE(made == read_resource(std::string(picture) + ".bmp")) << picture;
    }
}

}  // namespace
