// text_input_test.cpp -- typed text through the headless backend: only
// characters reach the viewer, whole, in the order typed
#include <gtest/gtest.h>

#include <string>

#include "display/display.h"
#include "display/headless.h"

namespace {

// Typed bytes go through the headless backend, one display_update and then repeated
// display_text_input calls. The first call gets the buffer size under test, the second a roomy one
// that takes what was held back, and the third must return 0. The result counts bytes, not
// characters.
TEST(TextInput, OnlyWholeCharactersReachTheViewer) {
    struct Case {
        const char* name;
        std::string typed;
        int size;                   // display_text_input's buffer
        std::string first, second;  // what two calls give
    };
    // Literals are split after a hex escape because a following hex digit such as c would be read
    // as part of it. With size 3, one two-byte character and the terminator fill the buffer.
    const Case cases[] = {
        {"plain text", "Nullwave", 64, "Nullwave", ""},
        {"control characters are no text",
         "a\tb\x7F\x1B"
         "c",
         64, "abc", ""},
        {"a cut or stray sequence is dropped",
         "\xC3"
         "a\x80\xE2\x82",
         64, "a", ""},
        {"overlong and surrogate forms are dropped",
         "\xC0\xAF\xED\xA0\x80"
         "x",
         64, "x", ""},
        {"a full buffer keeps the rest for the next call", "\xC3\xA4\xC3\xB6", 3, "\xC3\xA4", "\xC3\xB6"},
        {"no character is split", "a\xE2\x82\xAC", 3, "a", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_reset();
        ASSERT_EQ(display_open("t", 800, 600), 1);
        headless_type_text(c.typed.c_str());
        ASSERT_EQ(display_update(nullptr), 1);
        char out[64];
        EXPECT_EQ(display_text_input(out, c.size), int(c.first.size()));
        EXPECT_EQ(std::string(out), c.first);
        display_text_input(out, 64);
        EXPECT_EQ(std::string(out), c.second);
        EXPECT_EQ(display_text_input(out, 64), 0);
        display_close();
    }
    headless_reset();
}

}  // namespace
