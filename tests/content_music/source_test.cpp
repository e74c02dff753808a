// source_test.cpp -- songgen: the song source parser's errors, the
// expansion of phrases into cells, the tuning of synthesised samples (heard
// through libopenmpt) and seamless loops.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/songgen/song.h"

namespace {

// The smallest valid song around a body: one instrument, one phrase, one pattern.
const char* const kHead = "title \"T\"\nchannels 2\ninstrument s \"S\"\n  shape sine\nend\n";

std::string song_with(const std::string& body) { return std::string(kHead) + body; }

// ---- errors: one small fixture per kind, each naming line and column ----

struct ErrorCase {
    // Used twice: as the prefix of failure messages and, with its punctuation replaced, as the
    // test's name, so two cases must not share it.
    const char* what;
    std::string text;
    // Both count from 1. An error about the source as a whole, such as a missing order list, is
    // expected at 1:1.
    int line, column;
    const char* message;  // a part of the message
};

class SongSourceError : public ::testing::TestWithParam<ErrorCase> {};

// The first check is an ASSERT because the error is worth comparing only after a refusal; a source
// that parses by mistake ends the test there.
TEST_P(SongSourceError, NamesLineColumnAndCause) {
    const ErrorCase& c = GetParam();
    Song song;
    SongError error;
    ASSERT_FALSE(song_parse(c.text, song, error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message;
    EXPECT_EQ(error.column, c.column) << c.what << ": " << error.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
}

const std::string kTail = "pattern a 4\n  1 p\nend\norder a\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, SongSourceError,
    ::testing::Values(
        ErrorCase{"unknown statement", "title \"T\"\ntempo 5\n", 2, 1, "unknown statement \"tempo\""},
        ErrorCase{"not a number", "title \"T\"\nchannels ten\n", 2, 10, "is not a whole number"},
        ErrorCase{"out of range", "title \"T\"\nchannels 40\n", 2, 10, "outside 1..32"},
        ErrorCase{"unterminated quote", "title \"T\ninstrument", 1, 7, "unterminated"},
        ErrorCase{"title too long", "title \"An overly long song title\"\n", 1, 7, "longer than 20"},
        ErrorCase{"missing end", song_with("phrase p s\n  C-4\n") + kTail, 6, 1,
                  "no \"end\" before the next \"pattern\""},
        ErrorCase{"defined twice", song_with("instrument s \"Again\"\nend\n"), 6, 12, "defined twice"},
        ErrorCase{"unknown setting", "title \"T\"\ninstrument s \"S\"\n  colour red\nend\n", 3, 3,
                  "unknown instrument setting"},
        ErrorCase{"envelope ticks", "title \"T\"\ninstrument s \"S\"\n  volenv 0:64 8:20 8:0\nend\n", 3, 20,
                  "rise"},
        ErrorCase{"envelope value", "title \"T\"\ninstrument s \"S\"\n  volenv 0:64 8:65\nend\n", 3, 17,
                  "envelope value"},
        ErrorCase{"sustain point", "title \"T\"\ninstrument s \"S\"\n  volenv 0:64 8:0 sustain 2\nend\n", 3,
                  27, "sustain point"},
        ErrorCase{"drum loop",
                  "title \"T\"\ninstrument d \"D\"\n  synth drum\n  loop forward\n  noise 1 0.1 0 0\nend\n",
                  2, 1, "one-shot"},
        ErrorCase{"bad note", song_with("phrase p s\n  C-4 H-4\nend\n") + kTail, 7, 7,
                  "\"H-4\" is not a note"},
        ErrorCase{"unknown instrument", song_with("phrase p s\n  C-4@organ\nend\n") + kTail, 7, 7,
                  "unknown instrument \"organ\""},
        ErrorCase{"bad volume", song_with("phrase p s\n  C-4:41\nend\n") + kTail, 7, 7, "above 40"},
        ErrorCase{"bad volume command", song_with("phrase p s\n  C-4:z1\nend\n") + kTail, 7, 7,
                  "unknown volume command"},
        ErrorCase{"bad effect", song_with("phrase p s\n  C-4!Q00\nend\n") + kTail, 7, 7,
                  "\"Q\" is not an effect"},
        ErrorCase{"bad effect parameter", song_with("phrase p s\n  C-4!AG0\nend\n") + kTail, 7, 8,
                  "two hex digits"},
        ErrorCase{"bad repeat", song_with("phrase p s\n  C-4*0\nend\n") + kTail, 7, 7, "repeat count"},
        ErrorCase{"unclosed bracket", song_with("phrase p s\n  [C-4 .\nend\n") + kTail, 7, 3, "no matching"},
        ErrorCase{"unknown phrase", song_with("phrase p s\n  {q}\nend\n") + kTail, 7, 3,
                  "unknown phrase \"q\""},
        ErrorCase{"phrase includes itself", song_with("phrase p s\n  C-4 {p}\nend\n") + kTail, 7, 7,
                  "includes itself"},
        ErrorCase{"transposed out of range",
                  song_with("phrase p s\n  B-7\nend\npattern a 4\n  1 p +1\nend\norder a\n"), 10, 5,
                  "outside C-0..B-7"},
        ErrorCase{"phrase longer than pattern", song_with("phrase p s\n  C-4*5\nend\n") + kTail, 10, 5,
                  "more than the pattern's 4"},
        ErrorCase{"phrase does not divide pattern", song_with("phrase p s\n  C-4*3\nend\n") + kTail, 10, 5,
                  "do not divide the pattern's 4"},
        ErrorCase{"channel out of range",
                  song_with("phrase p s\n  C-4\nend\npattern a 4\n  3 p\nend\norder a\n"), 10, 3,
                  "channel 3 is outside 1..2"},
        ErrorCase{"channel twice",
                  song_with("phrase p s\n  C-4\nend\npattern a 4\n  1 p\n  1 p\nend\norder a\n"), 11, 3,
                  "given twice"},
        ErrorCase{"bad channel option",
                  song_with("phrase p s\n  C-4\nend\npattern a 4\n  1 p ~2\nend\norder a\n"), 10, 7,
                  "unknown channel option"},
        ErrorCase{"unknown pattern in order",
                  song_with("phrase p s\n  C-4\nend\npattern a 4\n  1 p\nend\norder a b\n"), 12, 9,
                  "unknown pattern \"b\""},
        ErrorCase{"restart out of range", song_with("restart 3\nphrase p s\n  C-4\nend\n") + kTail, 6, 9,
                  "restart position"},
        ErrorCase{"no order", song_with(""), 1, 1, "no order list"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
        // GoogleTest accepts letters, digits and underscores in a parameterised name, so "not a
        // number" becomes "not_a_number". The cast to unsigned char matters because isalnum is
        // undefined for negative values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- expansion of phrases into cells ----

TEST(SongSource, PhrasesExpandIntoTheCellsOfEachChannel) {
    // Phrase "p" fills the ten rows exactly: the bracket gives three rows twice, then come four
    // single cells. "up" has two rows and is repeated five times to fill channel 2. Instrument "s"
    // from the head is number 1 and "t" is number 2.
    const std::string text = song_with(
        "instrument t \"T\"\n  shape saw\n  volume 40\nend\n"
        "phrase up s\n  C-4 E-4\nend\n"
        "phrase p t\n  [{up+2} .]*2 C-4@.:+3!A0F C-4!310 === .\nend\n"
        "pattern a 10\n  1 p\n  2 up >1 @t %50\nend\norder a\n");
    Song song;
    SongError error;
    ASSERT_TRUE(song_parse(text, song, error)) << error.line << ":" << error.column << ": " << error.message;
    ASSERT_EQ(song.patterns.size(), 1u);
    const SongPattern& p = song.patterns[0];
    // Cells lie row by row with the channels side by side, so with two channels row 6 of the
    // second channel is index 6 * 2 + 1 = 13. The 2 must follow the head's channel count.
    auto cell = [&](int row, int channel) { return p.cells[static_cast<std::size_t>(row) * 2 + channel]; };
    // channel 1: D-4 F#4 . D-4 F#4 . C-4 C-4 (glide) === ; the inner phrase keeps its own instrument
    const int notes[10] = {51, 55, 0, 51, 55, 0, 49, 49, 97, 0};
    // Notes count semitones from C-0 as 1, so C-4 is 4 * 12 + 1 = 49, and D-4, two higher, is 51.
    // 0 is an empty cell and 97 is the key-off.
    for (int row = 0; row < 10; ++row) EXPECT_EQ(cell(row, 0).note, notes[row]) << "row " << row;
    EXPECT_EQ(cell(0, 0).instrument, 1);
    EXPECT_EQ(cell(6, 0).instrument, 0);  // "@." names none
    EXPECT_EQ(cell(6, 0).volume, 0x73);   // slide up by 3
    // The effect letter is read as a hex digit, so A is stored as 10.
    EXPECT_EQ(cell(6, 0).effect, 10);
    EXPECT_EQ(cell(6, 0).parameter, 0x0F);
    EXPECT_EQ(cell(7, 0).instrument, 0);  // a tone portamento glides on the old instrument
    EXPECT_EQ(cell(7, 0).effect, 3);
    // channel 2: "up" delayed a row (wrapping), played by t at half its volume
    EXPECT_EQ(cell(0, 1).note, 53);
    // Row 0 holds the E-4 that the delay pushed round from the end of the pattern; the phrase's
    // first note, C-4, lands here on row 1.
    EXPECT_EQ(cell(1, 1).note, 49);
    EXPECT_EQ(cell(1, 1).instrument, 2);
    // In the volume column 0x10 stands for volume 0. Instrument "t" has volume 40, and %50 of that
    // is 20.
    EXPECT_EQ(cell(1, 1).volume, 0x10 + 20);
}

// ---- tuning: a C-4 cell sounds middle C, a drum its own frequency ----

struct PitchCase {
    const char* what;
    // Lines are joined with newlines but the last has none, since the test adds it before "end".
    const char* instrument;  // body lines of instrument "s"
    const char* note;
    double hertz;
};

class SongPitch : public ::testing::TestWithParam<PitchCase> {};

// Counts rising zero crossings of the left channel over the second second.
double measured_hertz(const std::vector<std::uint8_t>& module) {
    // libopenmpt writes its loading messages to this stream instead of the console.
    std::ostringstream log;
    openmpt::module mod(module, log);
    // Two seconds at 44100 Hz, two floats a frame. The first second is rendered but skipped, so
    // the attack of the note does not disturb the count.
    std::vector<float> frames(2 * 88200);
    const std::size_t got = mod.read_interleaved_stereo(44100, 88200, frames.data());
    int crossings = 0;
    double first = -1, last = -1;
    for (std::size_t i = 44101; i < got; ++i) {
        const float a = frames[2 * (i - 1)], b = frames[2 * i];
        if (a < 0 && b >= 0) {
            // The crossing is placed between the two samples by a straight line. With a = -0.25
            // and b = 0.75 the fraction is -0.25 / -1 = 0.25, a quarter of a step after sample i -
            // 1.
            const double t = (i - 1) + a / (a - b);
            // The first crossing starts the clock and is not counted, so 101 crossings make 100
            // whole periods. -1 can mark "none yet" because real times here start at 44100.
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // Periods divided by the time they took. Fewer than two crossings give 0, which lies outside
    // the tolerance of every case, so silence fails the test.
    return crossings > 0 ? crossings * 44100.0 / (last - first) : 0.0;
}

TEST_P(SongPitch, SoundsAtTheWrittenPitch) {
    const PitchCase& c = GetParam();
    // The note is followed by 63 empty rows to fill the 64-row pattern, so it sounds on alone
    // while the second channel stays empty.
    const std::string text = std::string("title \"Pitch\"\nchannels 2\nbpm 125\ninstrument s \"S\"\n") +
                             c.instrument + "\nend\nphrase p s\n  " + c.note +
                             " .*63\nend\npattern a 64\n  1 p\nend\norder a\n";
    Song song;
    SongError error;
    ASSERT_TRUE(song_parse(text, song, error)) << error.line << ":" << error.column << ": " << error.message;
    // The pitch is measured on the written module, so parser, synthesis and XM writer all have to
    // agree for it to pass.
    const double hz = measured_hertz(song_write_xm(song));
    // tuned to the nearest 1/16 semitone: within 1/32 of one (0.18 %)
    EXPECT_NEAR(hz, c.hertz, c.hertz * 0.0018) << c.what;
}

// Cycle length, bit depth and sample rate vary while the expected pitch depends on the note alone.
// The 700 Hz drum played at C-5, an octave above C-4, must double to 1400 Hz.
INSTANTIATE_TEST_SUITE_P(
    Tuning, SongPitch,
    ::testing::Values(
        PitchCase{"8-bit sine of 64 values", "  bits 8\n  shape sine\n  cycle 64", "C-4", 261.6256},
        PitchCase{"16-bit sine of 256 values", "  bits 16\n  shape sine\n  cycle 256", "A-4", 440.0},
        PitchCase{"ensemble of 32 periods", "  bits 16\n  shape sine\n  cycle 100\n  cycles 32", "A-3",
                  220.0},
        PitchCase{"drum tone at C-4", "  synth drum\n  rate 22050\n  length 3\n  tone 1000 1000 1 9 1", "C-4",
                  1000.0},
        PitchCase{"drum tone an octave up", "  synth drum\n  rate 30000\n  length 3\n  tone 700 700 1 9 1",
                  "C-5", 1400.0}),
    [](const ::testing::TestParamInfo<PitchCase>& info) { return "case" + std::to_string(info.index); });

// ---- seams: the jump from a loop's end to its start is no bigger than a step inside it ----

TEST(SongSynth, LoopedSamplesHaveNoSeam) {
    for (const char* recipe : {"shape saw\n  cycle 128", "shape pulse\n  width 0.3\n  cycle 256\n  cutoff 10",
                               "shape saw\n  cycle 64\n  cycles 64\n  spread -2 -1 0 1 2"}) {
        Song song;
        SongError error;
        const std::string text = std::string("title \"Seam\"\ninstrument s \"S\"\n  bits 16\n  ") + recipe +
                                 "\nend\nphrase p s\n  C-4\nend\npattern a 1\n  1 p\nend\norder a\n";
        ASSERT_TRUE(song_parse(text, song, error)) << error.message;
        const SongSample s = song_synthesise(song.instruments[0]);
        // The loop has to cover the whole sample; otherwise the first and last values compared
        // below would not be the two that meet at the jump.
        ASSERT_EQ(s.loop_length, static_cast<int>(s.values.size())) << recipe;
        int inside = 0;
        // The largest step between neighbours sets the limit, so the test adapts to waveforms with
        // steep edges of their own.
        for (std::size_t i = 1; i < s.values.size(); ++i)
            inside = std::max(inside, std::abs(s.values[i] - s.values[i - 1]));
        const int seam = std::abs(s.values.front() - s.values.back());
        EXPECT_LE(seam, inside) << recipe;
        // A silent sample would have a seam of 0 and pass the check above; this rules it out.
        EXPECT_GT(inside, 0) << recipe;
    }
}

}  // namespace
