// line_kinds_test.cpp -- what the page build says each line of a finished
// page is, for the web edition's reading text
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pagebuild.h"

namespace {

// The page's lines from UTF-8 text, each from `file`.
std::vector<PageLine> page_of(const std::vector<std::string>& utf8, const std::string& file = "page.txt") {
    std::vector<PageLine> page;
    int number = 0;
    for (const std::string& text : utf8) {
        // Each string is decoded on its own with a newline added, so an empty string still stands
        // for one blank page line. at(0) takes that single line and throws if the decoder gives
        // none back.
        const SourceFile decoded = source_decode(file, text + "\n");
        // Numbers start at 1 and count the strings of this call, so two calls with the same file
        // repeat them.
        page.push_back({decoded.lines.at(0).text, file, ++number});
    }
    return page;
}

// Splits the description at its newlines so that a failed comparison shows the kinds entry by
// entry. Tabs stay in an entry as field separators, and a final newline adds no empty entry.
std::vector<std::string> described(const std::vector<PageLine>& page, const LogoBook& logos = {},
                                   const IssueData& issue = {}) {
    std::vector<std::string> kinds;
    std::istringstream in(pages_describe(page, logos, issue));
    for (std::string line; std::getline(in, line);) kinds.push_back(line);
    return kinds;
}

TEST(LineKinds, ProseRulesHeadingsAndLinesOfTheirOwn) {
    const std::vector<PageLine> page = page_of({
        "",
        "  ▄▄▄▄▄▄▄▄▄▄▄",
        "  █ WELCOME █",
        "  ▀▀▀▀▀▀▀▀▀▀▀",
        "  Welcome to the issue, and the one that settles the year: it has the",
        "  charts.",
        "════════════════════════════════════════",
        "  ░▒▓█ THE WORD ON FATHOM",
        "                  the release statistics of December 2026",
        "  │  F1 ... F10     show page 1 to page 10   │",
        "  ░▒▓█ END OF PAGE 2 █▓▒░",
    });
    // Eleven lines give eleven entries. The two lines that open with the same shading part ways:
    // the heading becomes h3 with its text, the page's end mark a bare l. The line in side bars
    // keeps its text, without the bars and the padding.
    EXPECT_EQ(described(page),
              (std::vector<std::string>{"-", "s", "h2\tWELCOME", "s", "p", "p", "r", "h3\tTHE WORD ON FATHOM",
                                        "l", "l\tF1 ... F10     show page 1 to page 10", "l"}));
}

TEST(LineKinds, ABoxOfKeysGivesEachKeyWithWhatItDoesAndJoinsTheLinesThatGoOn) {
    const std::vector<PageLine> page = page_of({
        "  │  PAGE UP / DOWN move one screen up or down; SPACE moves down too,      │",
        "  │                 SHIFT and SPACE up                                     │",
        "  ╟────────────────────────────────────────────────────────────────────────╢",
        "  │  MOUSE          click a title in the menu at the top right to show     │",
        "  │                 that page; its last row switches the music             │",
        "  │                 turn the wheel, or hold the left button on the two     │",
        "  │  CTRL + C       copy the lines in view (in a browser: what you select) │",
    });
    // An entry is kind, key and text. Both j and k can have an empty key: j carries on the
    // sentence above, while k with no key starts another action of the same key, as the wheel does
    // under MOUSE. Only one space follows PAGE UP / DOWN, so a wide gap cannot be what ends a key;
    // the texts all start at column 20.
    EXPECT_EQ(described(page), (std::vector<std::string>{
                                   "k\tPAGE UP / DOWN\tmove one screen up or down; SPACE moves down too,",
                                   "j\t\tSHIFT and SPACE up", "r",
                                   "k\tMOUSE\tclick a title in the menu at the top right to show",
                                   "j\t\tthat page; its last row switches the music",
                                   "k\t\tturn the wheel, or hold the left button on the two",
                                   "k\tCTRL + C\tcopy the lines in view (in a browser: what you select)"}));
}

TEST(LineKinds, ATableGetsItsCaptionColumnsAndRowsWithoutDotLeadersTitleSpacesOrHeaderSpaces) {
    const std::vector<PageLine> page = page_of({
        "                      THE MONTHLY CHART  ·  DECEMBER 2026",
        "  ----------------------------------------------------------------------------",
        "  RANK  GROUP                           POINTS RELEASES   MOVEMENT",
        "    1.  Ferrocene.....................    54.5        3     - SAME",
        "    9.  Inkwell Foundry...............    30.5        2     - BACK",
        "        Mothlight.....................    30.5        2    13 UP",
        "",
        "  DATE   RELEASE                                                        POINTS",
        "  ────────────────────────────────────────────────────────────────────────────",
        "  12-05  Cinder Ledger                                                    26.0",
        "  ────────────────────────────────────────────────────────────────────────────",
        "         TOTAL  1 RELEASE                                                 26.0",
        "",
        "  YEAR   GROUP OF THE YEAR          POINTS   RUNNER-UP                  POINTS",
        "  ────────────────────────────────────────────────────────────────────────────",
        "  2025   Vox Pelagia                 121.0   Bitter Orange               118.0",
    });
    // The digit is the table's index on the page, from 0, and t lists the columns' starts, also
    // from 0: RANK at 2, GROUP at 8, POINTS at 40. One space parts POINTS from RELEASES (47), yet
    // GROUP OF THE YEAR stays one column at 9. The row without a rank is still d0, and the total
    // below the closing rule is a plain l.
    EXPECT_EQ(described(page),
              (std::vector<std::string>{"c0\tTHE MONTHLY CHART  ·  DECEMBER 2026", "q0", "t0\t2,8,40,47,58",
                                        "d0", "d0", "d0", "-", "t1\t2,9,72", "q1", "d1", "q1", "l", "-",
                                        "t2\t2,9,36,45,72", "q2", "d2"}));
}

TEST(LineKinds, ALogoFromTheLogoFileIsOneBlockNamedByItsGroupAndBlockLettersOneWithoutAName) {
    LogoBook logos;
    logos.path = "logos.txt";
    // The 7 beside each art line has to agree with the number given to the page's logo lines
    // below.
    logos.art["ashgrove"] = {{"  ▄▀▄", 7}, {"  ▀ ▀", 7}, {"     collective", 7}};
    IssueData issue;
    Group group;
    group.name = "Ashgrove Collective";
    group.logo = "ashgrove";
    issue.groups.push_back(group);
    std::vector<PageLine> page = page_of({"  █▀▀▀▄ █▀▀▀▀", "  ▀   ▀ ▀▀▀▀▀", ""});
    for (const PageLine& line : page_of({"  ▄▀▄", "  ▀ ▀", "     collective"}, "logos.txt"))
        page.push_back({line.text, line.file, 7});
    // Blocks count from 0. The name comes from the group whose logo key matches the art's, and the
    // block letters keep their tab with nothing after it. The logo's last row is plain text but
    // still belongs to a1.
    EXPECT_EQ(described(page, logos, issue),
              (std::vector<std::string>{"a0\t", "a0\t", "-", "a1\tAshgrove Collective",
                                        "a1\tAshgrove Collective", "a1\tAshgrove Collective"}));
}

}  // namespace
