// Page Down, Page Up, Space, Shift+Space and the mouse wheel: distances that
// the scroll law covers, through whole frames of the interface.
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/pages.h"
#include "viewer/viewer.h"

namespace {

constexpr int window_pixels = 32 * 12;  // the 395-pixel text window in whole lines
constexpr int notch_pixels = 3 * 12;

class TravelTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        start_in_interface();
        make_page(7, 1000);
        load_page(7);
        frames(1);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(frame());
    }
    static void tap(int vk) {
        headless_key_down(vk);
        headless_key_up(vk);
    }
    // Pixels into the page: grows towards the end.
    static int position() { return ScrollState.top_line * 12 - ScrollState.pixel_offset; }
    // Runs frames until the text stood still for 10 frames; the positions seen.
    static std::vector<int> glide() {
        std::vector<int> seen;
        for (int still = 0, guard = 0; still < 10 && guard < 1000; ++guard) {
            frames(1);
            if (!seen.empty() && seen.back() == position())
                ++still;
            else
                still = 0;
            seen.push_back(position());
        }
        return seen;
    }
    // Somewhere in the middle of the page, standing.
    static void middle() {
        ScrollState.top_line = 400;
        ScrollState.velocity = 0;
    }
};

TEST_F(TravelTest, EachKeyAndNotchTravelsItsDistance) {
    struct Case {
        const char* name;
        int vk;        // 0: the wheel
        bool shifted;  // Shift held around the key
        int notches;
        int distance;        // pixels, positive towards the end
        bool quick = false;  // Shift let go too before the frame reads it
    };
    const Case cases[] = {
        {"page down", vk_page_down, false, 0, window_pixels},
        {"page up", vk_page_up, false, 0, -window_pixels},
        {"space", vk_space, false, 0, window_pixels},
        {"shift+space", vk_space, true, 0, -window_pixels},
        {"shift+space, both let go before the frame", vk_space, true, 0, -window_pixels, true},
        {"wheel towards the reader", 0, false, -1, notch_pixels},
        {"wheel away, two notches", 0, false, 2, -2 * notch_pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        middle();
        const int start = position();
        if (c.shifted) headless_key_down(vk_shift);
        if (c.vk != 0) tap(c.vk);
        if (c.notches != 0) headless_wheel(c.notches);
        if (c.quick) headless_key_up(vk_shift);
        frames(1);  // delivered
        if (c.shifted && !c.quick) headless_key_up(vk_shift);
        glide();
        EXPECT_EQ(position() - start, c.distance);
        EXPECT_EQ(ScrollState.velocity, 0);
        EXPECT_EQ(ScrollTravel.pixels, 0);
    }
}

// The travel moves exactly as a held arrow does, frame by frame, until its
// last step, which stops on the pixel.
TEST_F(TravelTest, TravelGlidesLikeAHeldArrow) {
    middle();
    const int start = position();
    tap(vk_page_down);
    frames(1);
    const std::vector<int> by_page = glide();

    load_page(7);
    middle();
    headless_key_down(vk_down);
    frames(1);
    std::vector<int> by_arrow;
    while (by_arrow.size() < by_page.size()) {
        frames(1);
        by_arrow.push_back(position());
    }
    headless_key_up(vk_down);

    std::size_t arrived = 0;
    while (by_page[arrived] != start + window_pixels) ++arrived;
    for (std::size_t f = 0; f < arrived; ++f) ASSERT_EQ(by_page[f], by_arrow[f]) << "frame " << f;
    EXPECT_GT(by_arrow[arrived], by_page[arrived]);  // the arrow would have gone past
    EXPECT_GT(arrived, 50u);                         // a glide, not a jump
}

TEST_F(TravelTest, AHeldPageKeyPagesOnWithoutStopping) {
    middle();
    const int start = position();
    headless_key_down(vk_page_down);
    frames(1);
    frames(20);  // speed built up
    for (int f = 0; f < 150; ++f) {
        const int before = position();
        frames(1);
        ASSERT_GT(position(), before) << "frame " << f;
    }
    headless_key_up(vk_page_down);
    glide();
    EXPECT_EQ((position() - start) % window_pixels, 0);
    EXPECT_GE(position() - start, 2 * window_pixels);
}

TEST_F(TravelTest, ArrowsPageChangesAndTheEndsStopATravel) {
    struct Case {
        const char* name;
        int page_length;
        int vk_before;  // the travel asked for
        int vk_cut;     // what comes in its middle, 0 nothing
    };
    const Case cases[] = {
        {"up arrow", 1000, vk_page_down, vk_up},         {"home", 1000, vk_page_down, vk_home},
        {"another page", 1000, vk_page_down, vk_f1 + 2}, {"the end of a short page", 40, vk_page_down, 0},
        {"the top of the page", 1000, vk_page_up, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_page(7, c.page_length);
        load_page(7);
        if (c.vk_before == vk_page_up) ScrollState.top_line = 2;
        frames(1);
        tap(c.vk_before);
        frames(10);
        int cut_at = 0;
        if (c.vk_cut != 0) {
            tap(c.vk_cut);
            frames(2);  // delivered, then served
            cut_at = position();
        }
        glide();
        if (c.vk_cut != 0) {
            EXPECT_EQ(position(), cut_at);  // the text stood from the cut on
        }
        EXPECT_EQ(ScrollTravel.pixels, 0);
        EXPECT_EQ(ScrollState.velocity, 0);
        // Nothing is left over to pull the text on: it stands.
        const int stood = position();
        frames(30);
        EXPECT_EQ(position(), stood);
    }
}

}  // namespace
