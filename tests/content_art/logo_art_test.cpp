// The group logos' lettering: the designs' rules and the block letters' shapes.
// (The page build letters the designs itself at every build.)
#include <gtest/gtest.h>

#include "tools/artgen/logo_art.h"

namespace {

std::string art_of(const std::string& design) {
    std::string logos, error;
    EXPECT_TRUE(logo_art_build(design, logos, error)) << error;
    // the art: every line after the "=== name" line
    const auto name = logos.find("\n=== ");
    return logos.substr(logos.find('\n', name + 1) + 1);
}

TEST(LogoArt, LettersHaveTheirDiagonals) {
    // M's inner strokes meet in the middle; N's run corner to corner; a
    // smooth S turns in half blocks instead of stair steps.
    EXPECT_EQ(art_of("=== m\nstyle solid\nword MN\n"),
              "  █   █ █   █\n"
              "  ██ ██ ██  █\n"
              "  █ █ █ █ █ █\n"
              "  █   █ █  ██\n"
              "  █   █ █   █\n");
    // W's strokes meet at the baseline: in half blocks no notched H
    EXPECT_EQ(art_of("=== s\nstyle half\nword SAW\n"),
              "  ▄▀▀▀  ▄▀▄  █   █\n"
              "   ▀▀▄ █▄▄▄█ █ █ █\n"
              "  ▀▀▀  ▀   ▀  ▀ ▀\n");
    // P's bowl is square to the bar, so that beside a shade it is no F
    EXPECT_EQ(art_of("=== p\nstyle edge\nword P\n"),
              "  ███████▓\n"
              "  █▓    █▓\n"
              "  ███████▓\n"
              "  █▓\n"
              "  █▓\n");
}

TEST(LogoArt, AShadowFallsOnlyOutsideEachLetter) {
    // the shade lies on the column after each letter and the row below it:
    // O keeps an empty counter (no Q or 0) and S its open bays
    EXPECT_EQ(art_of("=== o\nstyle shadow\nword OS\n"),
              "   ██    ███\n"
              "  █  █  █   ▒\n"
              "  █  █▒  ██\n"
              "  █  █▒    █\n"
              "   ██ ▒ ███ ▒\n"
              "    ▒▒   ▒▒▒\n");
}

TEST(LogoArt, FramesAndRampsKeepTheLettersWhole) {
    // a boxed word: the title on the top edge, the art two spaces in and
    // widened to hold the title
    EXPECT_EQ(art_of("=== v\nstyle solid\nframe box-single hi\nword V\n"),
              "  ┌──┤ hi ├──┐\n"
              "  │  █   █   │\n"
              "  │  █   █   │\n"
              "  │   █ █    │\n"
              "  │   █ █    │\n"
              "  │    █     │\n"
              "  └──────────┘\n");
    // the ramp shades each pixel row of the double style
    EXPECT_EQ(art_of("=== i\nstyle double\nramp █▓▓▒▒\nword I\n"),
              "  ██████\n"
              "    ▓▓\n"
              "    ▓▓\n"
              "    ▒▒\n"
              "  ▒▒▒▒▒▒\n");
}

TEST(LogoArt, BadDesignsNameLineAndColumn) {
    const struct {
        const char* design;
        const char* error;
    } cases[] = {
        {"word A\n", "1:1: error: a design line before the first \"=== name\" line"},
        {"=== a\nstyle wavy\nword A\n", "2:7: error: unknown style \"wavy\""},
        {"=== a\nword AB#\n", "2:8: error: the block alphabet has no \"#\""},
        // a character beyond ASCII whole, at its column in characters; a broken byte by its code
        {"=== a\nword ÉA\n", "2:6: error: the block alphabet has no \"É\""},
        {"=== a\nword A€\n", "2:7: error: the block alphabet has no \"€\""},
        {"=== a\nword A\xFF\n", "2:7: error: the block alphabet has no byte 0xFF"},
        {"=== a\nstyle double\nramp █░░░█\nword A\n", "3:7: error: a ramp's shades are"},
        {"=== a\nstyle double\nramp ▒▓███\nword A\n", "3:6: error: a ramp starts with █"},
        {"=== a\nframe oval\nword A\n", "2:7: error: unknown frame \"oval\""},
        {"=== a\nstyle solid\n", "1:1: error: logo \"a\" has no word"},
        {"=== a\nword A\n=== a\nword B\n", "3:5: error: logo \"a\" is designed twice"},
        {"=== long\nstyle double\nword MOTHLIGHT\n", "1:1: error: logo \"long\" is 94 characters wide"},
    };
    for (const auto& c : cases) {
        std::string logos, error;
        EXPECT_FALSE(logo_art_build(c.design, logos, error)) << c.design;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.design << "\ngave: " << error;
    }
}

}  // namespace
