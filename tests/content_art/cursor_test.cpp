// The built cursor shape: the triangle with its hot spot at the top left.
#include <gtest/gtest.h>

#include "resource_file.h"

// Compares the cursor resource, one byte per pixel and row by row from the top, with a table of
// digits. The size check comes first so that no index runs past the end: row 1, column 2 is byte
// 16, which must be 1.
TEST(Cursor, ShapeIsTheTable) {
    const char* const rows[14] = {
        "22222222222222", "23111111111220", "23311111112200", "23331111122000", "23333111220000",
        "23333312200000", "23333322000000", "23333220000000", "23332200000000", "23322000000000",
        "23220000000000", "22200000000000", "22000000000000", "20000000000000",
    };
    const std::vector<unsigned char> bytes = read_resource("cursor.bin");
    ASSERT_EQ(bytes.size(), 196u);
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 14; ++column)
            EXPECT_EQ(bytes[row * 14 + column], rows[row][column] - '0')
                << "row " << row << " column " << column;
}
