// song_source.cpp -- reads a song source into the song model
//
// The song source format
// ----------------------
// A text file of lines; a word that begins with "#" starts a comment that
// runs to the end of the line (so G#4 is a note). Words are separated by
// blanks. Top-level statements:
//
//   title "Name"               the module's title (at most 20 characters)
//   channels N                 pattern channels, 1..32
//   speed N                    ticks per row at the start, 1..31
//   bpm N                      tempo at the start, 32..255
//   restart N                  order index to continue at after the last order
//   instrument NAME "Title"    an instrument, up to a line "end"
//   phrase NAME [INSTRUMENT]   a run of rows, up to a line "end"
//   pattern NAME ROWS          a pattern of 1..256 rows, up to a line "end"
//   order NAME...              appends patterns to the order list
//
// Instrument lines (key, then values):
//   synth additive|drum        how the sample is made (see below)
//   bits 8|16                  sample depth
//   loop none|forward|pingpong the loop over the whole sample (additive only)
//   peak X                     the loudest value as a fraction of full scale
//   seed N                     the noise and phase seed (fixed: same bytes every build)
//   volume N / panning N       the sample's default volume 0..64 / panning 0..255
//   volenv T:V... [sustain P] [loop A B]   volume envelope points (tick:value),
//   panenv T:V... [sustain P] [loop A B]   sustain point and loop by point index
//   fadeout N                  fade-out per tick after key off, 0..4095
//   vibrato sine|square|rampdown|rampup SWEEP DEPTH RATE   the auto-vibrato
//  additive (a band-limited sum of partials, an exact number of periods long,
//  so that it loops without a seam; a C-4 cell sounds middle C):
//   shape saw|square|triangle|sine|pulse, width X (pulse), harmonics A B C...
//   cutoff H (low-pass corner in harmonics, 0 = open), resonance Q,
//   cycle N (values per period), cycles N (periods in the sample),
//   spread J... (one voice per entry, J periods more or fewer: a detuned ensemble)
//  drum (a one-shot; a C-4 cell plays it at its own rate):
//   rate HZ, length SECONDS, tone START_HZ END_HZ SWEEP_S DECAY_S LEVEL,
//   noise LEVEL DECAY_S LOWPASS_HZ HIGHPASS_HZ, drive X
//
// Phrase lines hold cells, one row per word, as many words a line as suits
// (a line of 16 is one bar at four rows a beat). A cell is
//   NOTE[@INSTRUMENT][:VOLUME][!EFFECT][*COUNT]
//   NOTE        C-4, C#4 ... B-7, "===" key off, "." or "..." no note
//   @INSTRUMENT an instrument name, or "@." for none; a note without one gets
//               the phrase's instrument, except in a tone portamento (3xx, 5xy,
//               volume "m"), which glides without restarting the instrument
//   :VOLUME     two hex digits 00..40 set the volume; a letter and one hex
//               digit: - slide down, + slide up, d fine down, u fine up,
//               s vibrato speed, v vibrato depth, p panning, l pan left,
//               r pan right, m tone portamento
//   !EFFECT     the effect letter and two hex digits: !037 arpeggio, !A0F ...
//   *COUNT      the cell repeated COUNT times
// and besides cells: "[" and "]*N" repeat the words between them N times, and
// "{NAME}" or "{NAME+N}"/"{NAME-N}" insert another phrase, transposed.
//
// Pattern lines:  CHANNEL PHRASE [+N|-N] [>N] [@INSTRUMENT] [%N]
//   the phrase fills the channel, repeated if shorter than the pattern (its
//   length must divide the pattern's);
//   +N/-N transposes, >N shifts it N rows later (wrapping round), @ plays it
//   with another instrument, %N scales its volumes (the volume column, the
//   instruments' default volumes and set-volume effects Cxx) to N percent.
//
// Every error names its line and column.
#include "tools/songgen/song.h"

#include "music/xm_effects.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// The effect letters the engine plays, runs of three or more as a range:
// "0-9 A-H K L P R T X".
std::string effect_letter_list() {
    std::string list;
    const std::string letters = xm_effect_letters;
    for (std::size_t i = 0; i < letters.size();) {
        std::size_t j = i;
        while (j + 1 < letters.size() && letters[j + 1] == letters[j] + 1 && letters[j + 1] != 'A') ++j;
        if (!list.empty()) list += ' ';
        if (j - i >= 2) {
            list += letters[i];
            list += '-';
            list += letters[j];
        } else {
            for (std::size_t k = i; k <= j; ++k) list += std::string(k > i ? " " : "") + letters[k];
        }
        i = j + 1;
    }
    return list;
}

struct Word {
    std::string text;
    int line = 0, column = 0;
};

struct Line {
    int number = 0;
    std::vector<Word> words;
};

// A failure unwinds the parser to song_parse, which turns it into SongError.
struct ParseFailure {
    SongError error;
};

[[noreturn]] void fail(const Word& at, const std::string& message) {
    throw ParseFailure{SongError{at.line, at.column, message}};
}

[[noreturn]] void fail_at(int line, int column, const std::string& message) {
    throw ParseFailure{SongError{line, column, message}};
}

std::vector<Line> split_lines(const std::string& text) {
    std::vector<Line> lines;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        Line line{number, {}};
        std::size_t i = start;
        while (i < end) {
            char c = text[i];
            if (c == '#') break;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            Word word{"", number, static_cast<int>(i - start) + 1};
            if (c == '"') {
                std::size_t close = text.find('"', i + 1);
                if (close == std::string::npos || close > end) fail(word, "unterminated quoted text");
                word.text = text.substr(i, close + 1 - i);
                i = close + 1;
            } else {
                std::size_t j = i;
                while (j < end && text[j] != ' ' && text[j] != '\t' && text[j] != '\r') ++j;
                word.text = text.substr(i, j - i);
                i = j;
            }
            line.words.push_back(word);
        }
        if (!line.words.empty()) lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

bool parse_integer_text(const std::string& s, long& value) {
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

int integer(const Word& w, long low, long high, const char* what) {
    long value = 0;
    if (!parse_integer_text(w.text, value))
        fail(w, std::string(what) + ": \"" + w.text + "\" is not a whole number");
    if (value < low || value > high)
        fail(w, std::string(what) + " " + w.text + " is outside " + std::to_string(low) + ".." +
                    std::to_string(high));
    return static_cast<int>(value);
}

double number(const Word& w, double low, double high, const char* what) {
    char* end = nullptr;
    double value = std::strtod(w.text.c_str(), &end);
    if (w.text.empty() || *end != '\0') fail(w, std::string(what) + ": \"" + w.text + "\" is not a number");
    if (!(value >= low && value <= high))
        fail(w, std::string(what) + " " + w.text + " is outside the range it allows");
    return value;
}

std::string quoted(const Word& w, std::size_t longest, const char* what) {
    if (w.text.size() < 2 || w.text.front() != '"' || w.text.back() != '"')
        fail(w, std::string(what) + " must be in double quotes");
    std::string s = w.text.substr(1, w.text.size() - 2);
    if (s.size() > longest)
        fail(w, std::string(what) + " is longer than " + std::to_string(longest) + " characters");
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) fail(w, std::string(what) + " holds a character outside printable ASCII");
    return s;
}

bool is_name(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_')) return false;
    return true;
}

const Word& name_word(const Line& line, std::size_t index, const char* what) {
    if (index >= line.words.size()) {
        const Word& last = line.words.back();
        fail_at(line.number, last.column + static_cast<int>(last.text.size()),
                std::string(what) + " is missing");
    }
    const Word& w = line.words[index];
    if (!is_name(w.text)) fail(w, "\"" + w.text + "\" is not a valid " + what + " (letters, digits, _)");
    return w;
}

void expect_count(const Line& line, std::size_t least, std::size_t most, const char* usage) {
    if (line.words.size() < least || line.words.size() > most) {
        const Word& at = line.words.size() > most ? line.words[most] : line.words.back();
        fail(at, std::string("expected: ") + usage);
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// ---- cells ----

// A cell as written: the instrument is resolved later against the phrase.
struct SourceCell {
    SongCell cell;
    bool instrument_given = false;  // "@name" or "@."
    int line = 0, column = 0;       // where it was written
};

bool is_tone_portamento(const SongCell& c) { return c.effect == 3 || c.effect == 5 || c.volume >= 0xF0; }

// C-0 is note 1, B-7 note 96.
int parse_note(const std::string& s) {
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (s.size() != 3) return -1;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int n = semitone[letter - 'A'];
    if (s[1] == '#')
        ++n;
    else if (s[1] != '-')
        return -1;
    if (s[2] < '0' || s[2] > '7') return -1;
    n += 12 * (s[2] - '0');
    if (n > 95) return -1;  // B#7
    return n + 1;
}

// ---- instrument settings ----

void parse_envelope(const Line& line, SongEnvelope& envelope, bool panning) {
    envelope = SongEnvelope{};
    const char* what = panning ? "panning envelope" : "volume envelope";
    std::size_t i = 1;
    for (; i < line.words.size(); ++i) {
        const Word& w = line.words[i];
        if (w.text == "sustain" || w.text == "loop") break;
        std::size_t colon = w.text.find(':');
        if (colon == std::string::npos)
            fail(w, std::string("an envelope point is TICK:VALUE, not \"") + w.text + "\"");
        Word tick_word{w.text.substr(0, colon), w.line, w.column};
        Word value_word{w.text.substr(colon + 1), w.line, w.column + static_cast<int>(colon) + 1};
        SongEnvelopePoint p;
        p.tick = integer(tick_word, 0, 65535, "envelope tick");
        p.value = integer(value_word, 0, 64, "envelope value");
        if (!envelope.points.empty() && p.tick <= envelope.points.back().tick)
            fail(tick_word, "envelope ticks must rise from point to point");
        if (envelope.points.size() == 12) fail(w, std::string(what) + " has more than 12 points");
        envelope.points.push_back(p);
    }
    if (envelope.points.size() < 2) fail(line.words[0], std::string(what) + " needs at least 2 points");
    const int last = static_cast<int>(envelope.points.size()) - 1;
    while (i < line.words.size()) {
        const Word& w = line.words[i];
        if (w.text == "sustain") {
            if (i + 1 >= line.words.size()) fail(w, "sustain needs a point index");
            envelope.sustain = integer(line.words[i + 1], 0, last, "sustain point");
            i += 2;
        } else if (w.text == "loop") {
            if (i + 2 >= line.words.size()) fail(w, "loop needs a start and an end point index");
            envelope.loop_start = integer(line.words[i + 1], 0, last, "loop start point");
            envelope.loop_end = integer(line.words[i + 2], 0, last, "loop end point");
            if (envelope.loop_end < envelope.loop_start)
                fail(line.words[i + 2], "the loop ends before it starts");
            i += 3;
        } else {
            fail(w, "expected \"sustain\" or \"loop\" after the envelope points, not \"" + w.text + "\"");
        }
    }
}

// One line of an instrument's body, as its setting reads it.
struct InstrumentLine {
    const Line& line;
    SongInstrument& ins;
    SongSynth& synth;
    bool& loop_given;

    // The one value of a "key VALUE" line.
    const Word& one(const char* usage) const {
        expect_count(line, 2, 2, usage);
        return line.words[1];
    }
    // The values of a "key V..." line that takes at least one.
    template <typename T, typename Read>
    std::vector<T> some(const char* needs, Read read) const {
        if (line.words.size() < 2) fail(line.words[0], needs);
        std::vector<T> values;
        for (std::size_t j = 1; j < line.words.size(); ++j) values.push_back(read(line.words[j]));
        return values;
    }
};

// The value a word names, from a short list; anything else fails with the message.
template <typename T>
T choice(const Word& w, std::initializer_list<std::pair<const char*, T>> names, const std::string& unknown) {
    for (const auto& [text, value] : names)
        if (w.text == text) return value;
    fail(w, unknown);
}

struct InstrumentSetting {
    const char* keyword;
    void (*read)(const InstrumentLine&);
};

const InstrumentSetting instrument_settings[] = {
    {"synth",
     [](const InstrumentLine& l) {
         const Word& v = l.one("synth additive|drum");
         l.synth.kind =
             choice<SongSynthKind>(v, {{"additive", SONG_SYNTH_ADDITIVE}, {"drum", SONG_SYNTH_DRUM}},
                                   "unknown synth \"" + v.text + "\" (additive or drum)");
     }},
    {"bits",
     [](const InstrumentLine& l) {
         l.synth.bits = choice<int>(l.one("bits 8|16"), {{"8", 8}, {"16", 16}}, "bits must be 8 or 16");
     }},
    {"loop",
     [](const InstrumentLine& l) {
         const Word& v = l.one("loop none|forward|pingpong");
         l.synth.loop = choice<SongLoopKind>(
             v, {{"none", SONG_LOOP_NONE}, {"forward", SONG_LOOP_FORWARD}, {"pingpong", SONG_LOOP_PINGPONG}},
             "unknown loop kind \"" + v.text + "\" (none, forward or pingpong)");
         l.loop_given = true;
     }},
    {"peak", [](const InstrumentLine& l) { l.synth.peak = number(l.one("peak X"), 0.01, 1.0, "peak"); }},
    {"seed",
     [](const InstrumentLine& l) {
         l.synth.seed = static_cast<std::uint32_t>(integer(l.one("seed N"), 1, 2147483647, "seed"));
     }},
    {"volume", [](const InstrumentLine& l) { l.ins.volume = integer(l.one("volume N"), 0, 64, "volume"); }},
    {"panning",
     [](const InstrumentLine& l) { l.ins.panning = integer(l.one("panning N"), 0, 255, "panning"); }},
    {"volenv", [](const InstrumentLine& l) { parse_envelope(l.line, l.ins.volume_envelope, false); }},
    {"panenv", [](const InstrumentLine& l) { parse_envelope(l.line, l.ins.panning_envelope, true); }},
    {"fadeout",
     [](const InstrumentLine& l) { l.ins.fadeout = integer(l.one("fadeout N"), 0, 4095, "fadeout"); }},
    {"vibrato",
     [](const InstrumentLine& l) {
         expect_count(l.line, 5, 5, "vibrato sine|square|rampdown|rampup SWEEP DEPTH RATE");
         const std::vector<Word>& w = l.line.words;
         l.ins.vibrato_type = choice<int>(w[1], {{"sine", 0}, {"square", 1}, {"rampdown", 2}, {"rampup", 3}},
                                          "unknown vibrato waveform \"" + w[1].text + "\"");
         l.ins.vibrato_sweep = integer(w[2], 0, 255, "vibrato sweep");
         l.ins.vibrato_depth = integer(w[3], 0, 15, "vibrato depth");
         l.ins.vibrato_rate = integer(w[4], 0, 63, "vibrato rate");
     }},
    // additive
    {"shape",
     [](const InstrumentLine& l) {
         const Word& v = l.one("shape saw|square|triangle|sine|pulse");
         l.synth.shape = choice<const char*>(v,
                                             {{"saw", "saw"},
                                              {"square", "square"},
                                              {"triangle", "triangle"},
                                              {"sine", "sine"},
                                              {"pulse", "pulse"}},
                                             "unknown shape \"" + v.text + "\"");
     }},
    {"width", [](const InstrumentLine& l) { l.synth.width = number(l.one("width X"), 0.01, 0.99, "width"); }},
    {"harmonics",
     [](const InstrumentLine& l) {
         l.synth.harmonics = l.some<double>("harmonics needs at least one amplitude", [](const Word& w) {
             return number(w, -1.0, 1.0, "harmonic amplitude");
         });
     }},
    {"cutoff",
     [](const InstrumentLine& l) { l.synth.cutoff = number(l.one("cutoff H"), 0.0, 1000.0, "cutoff"); }},
    {"resonance",
     [](const InstrumentLine& l) {
         l.synth.resonance = number(l.one("resonance Q"), 0.1, 20.0, "resonance");
     }},
    {"cycle", [](const InstrumentLine& l) { l.synth.cycle = integer(l.one("cycle N"), 8, 4096, "cycle"); }},
    {"cycles",
     [](const InstrumentLine& l) { l.synth.cycles = integer(l.one("cycles N"), 1, 1024, "cycles"); }},
    {"spread",
     [](const InstrumentLine& l) {
         l.synth.spread = l.some<int>("spread needs at least one voice",
                                      [](const Word& w) { return integer(w, -64, 64, "spread"); });
     }},
    // drum
    {"rate",
     [](const InstrumentLine& l) { l.synth.rate = number(l.one("rate HZ"), 1000.0, 96000.0, "rate"); }},
    {"length",
     [](const InstrumentLine& l) { l.synth.length = number(l.one("length SECONDS"), 0.001, 4.0, "length"); }},
    {"tone",
     [](const InstrumentLine& l) {
         expect_count(l.line, 6, 6, "tone START_HZ END_HZ SWEEP_S DECAY_S LEVEL");
         const std::vector<Word>& w = l.line.words;
         l.synth.tone_start = number(w[1], 0.0, 20000.0, "tone start");
         l.synth.tone_end = number(w[2], 0.0, 20000.0, "tone end");
         l.synth.tone_sweep = number(w[3], 0.0001, 10.0, "tone sweep");
         l.synth.tone_decay = number(w[4], 0.0001, 10.0, "tone decay");
         l.synth.tone_level = number(w[5], 0.0, 4.0, "tone level");
     }},
    {"noise",
     [](const InstrumentLine& l) {
         expect_count(l.line, 5, 5, "noise LEVEL DECAY_S LOWPASS_HZ HIGHPASS_HZ");
         const std::vector<Word>& w = l.line.words;
         l.synth.noise_level = number(w[1], 0.0, 4.0, "noise level");
         l.synth.noise_decay = number(w[2], 0.0001, 10.0, "noise decay");
         l.synth.noise_lowpass = number(w[3], 0.0, 48000.0, "noise low-pass");
         l.synth.noise_highpass = number(w[4], 0.0, 48000.0, "noise high-pass");
     }},
    {"drive", [](const InstrumentLine& l) { l.synth.drive = number(l.one("drive X"), 0.0, 20.0, "drive"); }},
};

class Parser {
public:
    explicit Parser(Song& song) : song_(song) {}

    void run(const std::vector<Line>& lines);

private:
    struct Phrase {
        std::string name;
        int line = 0;
        int instrument = 0;  // default, 1-based, 0 none
        std::vector<Word> words;
        bool expanding = false;
        bool expanded = false;
        std::vector<SourceCell> cells;  // with the default instrument applied
    };

    std::size_t parse_instrument(const std::vector<Line>& lines, std::size_t at);
    std::size_t parse_phrase(const std::vector<Line>& lines, std::size_t at);
    std::size_t parse_pattern(const std::vector<Line>& lines, std::size_t at);
    SourceCell parse_cell(const Word& w, std::string& text_left);
    const std::vector<SourceCell>& expand(Phrase& phrase, const Word& used_at);
    void expand_words(Phrase& phrase, std::size_t from, std::size_t to, std::vector<SourceCell>& out);
    int find_instrument(const Word& w, const std::string& name);
    std::size_t find_end(const std::vector<Line>& lines, std::size_t at, const char* what);
    void place_channel(SongPattern& p, const std::vector<Word>& body, std::size_t i, std::size_t j,
                       std::set<int>& used);

    struct Statement {
        const char* keyword;
        bool once;  // a setting of the song, given at most once
        std::size_t (*read)(Parser& parser, const std::vector<Line>& lines, std::size_t at);
    };
    static const Statement statements[];

    Song& song_;
    std::map<std::string, int> instrument_index_;  // 1-based
    std::map<std::string, Phrase> phrases_;
    std::map<std::string, int> pattern_index_;
    bool have_title_ = false;
    std::vector<std::vector<Word>> pattern_lines_;  // checked once channels is known
    std::vector<Word> order_words_;
    Word restart_word_;
    bool have_restart_ = false;
};

std::size_t Parser::find_end(const std::vector<Line>& lines, std::size_t at, const char* what) {
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        const std::string& head = lines[i].words[0].text;
        if (head == "end") {
            if (lines[i].words.size() > 1) fail(lines[i].words[1], "nothing may follow \"end\"");
            return i;
        }
        if (head == "instrument" || head == "phrase" || head == "pattern" || head == "order")
            fail(lines[at].words[0], std::string(what) + " has no \"end\" before the next \"" + head + "\"");
    }
    fail(lines[at].words[0], std::string(what) + " has no \"end\"");
}

int Parser::find_instrument(const Word& w, const std::string& name) {
    auto it = instrument_index_.find(name);
    if (it == instrument_index_.end()) fail(w, "unknown instrument \"" + name + "\"");
    return it->second;
}

std::size_t Parser::parse_instrument(const std::vector<Line>& lines, std::size_t at) {
    const Line& head = lines[at];
    expect_count(head, 3, 3, "instrument NAME \"Title\"");
    const Word& name = name_word(head, 1, "instrument name");
    if (instrument_index_.count(name.text)) fail(name, "instrument \"" + name.text + "\" is defined twice");
    if (song_.instruments.size() == 128) fail(name, "more than 128 instruments");
    SongInstrument ins;
    ins.name = name.text;
    ins.title = quoted(head.words[2], 22, "the instrument title");
    ins.line = head.number;
    std::size_t end = find_end(lines, at, "instrument");
    SongSynth& s = ins.synth;
    bool loop_given = false;
    for (std::size_t i = at + 1; i < end; ++i) {
        const InstrumentLine line{lines[i], ins, s, loop_given};
        const Word& key = lines[i].words[0];
        const InstrumentSetting* setting =
            std::find_if(std::begin(instrument_settings), std::end(instrument_settings),
                         [&](const InstrumentSetting& candidate) { return key.text == candidate.keyword; });
        if (setting == std::end(instrument_settings))
            fail(key, "unknown instrument setting \"" + key.text + "\"");
        setting->read(line);
    }
    if (s.kind == SONG_SYNTH_DRUM) {
        if (loop_given && s.loop != SONG_LOOP_NONE)
            fail(head.words[0], "a drum is a one-shot: its loop must be none");
        s.loop = SONG_LOOP_NONE;
        if (s.tone_level == 0 && s.noise_level == 0)
            fail(head.words[1], "a drum needs a tone or a noise level");
    } else {
        const long values = static_cast<long>(s.cycle) * s.cycles;
        if (values > 1 << 20) fail(head.words[1], "the sample would exceed 1048576 values (cycle x cycles)");
        for (int j : s.spread)
            if (s.cycles + j < 1)
                fail(head.words[1], "a spread voice needs at least one period in the sample");
    }
    song_.instruments.push_back(ins);
    instrument_index_[ins.name] = static_cast<int>(song_.instruments.size());
    return end;
}

std::size_t Parser::parse_phrase(const std::vector<Line>& lines, std::size_t at) {
    const Line& head = lines[at];
    expect_count(head, 2, 3, "phrase NAME [INSTRUMENT]");
    const Word& name = name_word(head, 1, "phrase name");
    if (phrases_.count(name.text)) fail(name, "phrase \"" + name.text + "\" is defined twice");
    Phrase p;
    p.name = name.text;
    p.line = head.number;
    if (head.words.size() == 3) p.instrument = find_instrument(head.words[2], head.words[2].text);
    std::size_t end = find_end(lines, at, "phrase");
    // "[" may open a word and "]*N" close one: they become words of their own
    for (std::size_t i = at + 1; i < end; ++i)
        for (Word w : lines[i].words) {
            while (w.text.size() > 1 && w.text[0] == '[') {
                p.words.push_back(Word{"[", w.line, w.column});
                w.text.erase(0, 1);
                ++w.column;
            }
            std::size_t close = w.text.find(']');
            if (close != std::string::npos && close > 0) {
                p.words.push_back(Word{w.text.substr(0, close), w.line, w.column});
                p.words.push_back(Word{w.text.substr(close), w.line, w.column + static_cast<int>(close)});
            } else {
                p.words.push_back(w);
            }
        }
    if (p.words.empty()) fail(head.words[0], "phrase \"" + p.name + "\" has no rows");
    phrases_[p.name] = p;
    return end;
}

SourceCell Parser::parse_cell(const Word& w, std::string& count_text) {
    SourceCell out;
    out.line = w.line;
    out.column = w.column;
    const std::string& t = w.text;
    std::size_t i = t.find_first_of("@:!*");
    std::string note = t.substr(0, i);
    auto col = [&](std::size_t offset) { return Word{"", w.line, w.column + static_cast<int>(offset)}; };
    if (note == "." || note == "...") {
        out.cell.note = 0;
    } else if (note == "===") {
        out.cell.note = 97;
    } else {
        int n = parse_note(note);
        if (n < 0) fail(w, "\"" + note + "\" is not a note (C-0..B-7, === key off, . none)");
        out.cell.note = static_cast<std::uint8_t>(n);
    }
    std::set<char> seen;
    while (i != std::string::npos && i < t.size()) {
        char mark = t[i];
        std::size_t next = t.find_first_of("@:!*", i + 1);
        std::string field = t.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
        if (seen.count(mark)) fail(col(i), std::string("\"") + mark + "\" appears twice in one cell");
        seen.insert(mark);
        if (mark == '@') {
            out.instrument_given = true;
            out.cell.instrument =
                field == "." ? 0 : static_cast<std::uint8_t>(find_instrument(col(i + 1), field));
        } else if (mark == ':') {
            if (field.size() != 2) fail(col(i + 1), "a volume is two hex digits or a letter and a hex digit");
            int hi = hex_digit(field[0]), lo = hex_digit(field[1]);
            if (lo < 0) fail(col(i + 2), "\"" + field.substr(1) + "\" is not a hex digit");
            if (hi >= 0 && std::isdigit(static_cast<unsigned char>(field[0]))) {
                int v = hi * 16 + lo;
                if (v > 64) fail(col(i + 1), "volume " + field + " is above 40 (hex)");
                out.cell.volume = static_cast<std::uint8_t>(0x10 + v);
            } else {
                static const std::string letters = "-+dusvplrm";
                std::size_t k = letters.find(field[0]);
                if (k == std::string::npos)
                    fail(col(i + 1),
                         std::string("unknown volume command \"") + field[0] + "\" (- + d u s v p l r m)");
                out.cell.volume = static_cast<std::uint8_t>(0x60 + 16 * k + lo);
            }
        } else if (mark == '!') {
            if (field.size() != 3) fail(col(i + 1), "an effect is a letter and two hex digits, like A0F");
            char e = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
            const int number = xm_effect_number(e);
            if (number < 0 || e == '\0')
                fail(col(i + 1),
                     std::string("\"") + field[0] + "\" is not an effect (" + effect_letter_list() + ")");
            int hi = hex_digit(field[1]), lo = hex_digit(field[2]);
            if (hi < 0 || lo < 0) fail(col(i + 2), "the effect parameter must be two hex digits");
            out.cell.effect = static_cast<std::uint8_t>(number);
            out.cell.parameter = static_cast<std::uint8_t>(hi * 16 + lo);
        } else {
            count_text = field;
        }
        i = next;
    }
    return out;
}

void Parser::expand_words(Phrase& phrase, std::size_t from, std::size_t to, std::vector<SourceCell>& out) {
    for (std::size_t i = from; i < to; ++i) {
        const Word& w = phrase.words[i];
        if (w.text == "[") {
            int depth = 1;
            std::size_t j = i + 1;
            for (; j < to; ++j) {
                if (phrase.words[j].text == "[") ++depth;
                if (phrase.words[j].text.rfind("]", 0) == 0 && --depth == 0) break;
            }
            if (j >= to) fail(w, "\"[\" has no matching \"]*N\"");
            const Word& close = phrase.words[j];
            if (close.text.size() < 3 || close.text[1] != '*') fail(close, "a \"]\" must say how often: ]*N");
            Word count{close.text.substr(2), close.line, close.column + 2};
            int n = integer(count, 1, 256, "repeat count");
            for (int r = 0; r < n; ++r) expand_words(phrase, i + 1, j, out);
            i = j;
        } else if (w.text.rfind("]", 0) == 0) {
            fail(w, "\"]\" without a \"[\"");
        } else if (w.text.front() == '{') {
            if (w.text.back() != '}') fail(w, "\"{\" needs a closing \"}\"");
            std::string inner = w.text.substr(1, w.text.size() - 2);
            std::size_t sign = inner.find_first_of("+-");
            int transpose = 0;
            if (sign != std::string::npos) {
                Word amount{inner.substr(sign), w.line, w.column + 1 + static_cast<int>(sign)};
                transpose = integer(amount, -95, 95, "transposition");
                inner = inner.substr(0, sign);
            }
            auto it = phrases_.find(inner);
            if (it == phrases_.end()) fail(w, "unknown phrase \"" + inner + "\"");
            for (SourceCell c : expand(it->second, w)) {
                if (c.cell.note >= 1 && c.cell.note <= 96) {
                    int n = c.cell.note + transpose;
                    if (n < 1 || n > 96)
                        fail(w, "the transposition takes a note of \"" + inner + "\" outside C-0..B-7");
                    c.cell.note = static_cast<std::uint8_t>(n);
                }
                out.push_back(c);
            }
        } else {
            std::string count_text;
            SourceCell c = parse_cell(w, count_text);
            if (!c.instrument_given && c.cell.note >= 1 && c.cell.note <= 96 && !is_tone_portamento(c.cell) &&
                phrase.instrument) {
                c.cell.instrument = static_cast<std::uint8_t>(phrase.instrument);
                c.instrument_given = true;
            }
            int n = 1;
            if (!count_text.empty() || w.text.back() == '*') {
                std::size_t star = w.text.find('*');
                n = integer(Word{count_text, w.line, w.column + static_cast<int>(star) + 1}, 1, 256,
                            "repeat count");
            }
            for (int r = 0; r < n; ++r) out.push_back(c);
        }
        if (out.size() > 256) fail(w, "phrase \"" + phrase.name + "\" is longer than 256 rows");
    }
}

const std::vector<SourceCell>& Parser::expand(Phrase& phrase, const Word& used_at) {
    if (phrase.expanded) return phrase.cells;
    if (phrase.expanding) fail(used_at, "phrase \"" + phrase.name + "\" includes itself");
    phrase.expanding = true;
    std::vector<SourceCell> cells;
    expand_words(phrase, 0, phrase.words.size(), cells);
    // notes of an inserted phrase without an instrument of their own take this one's
    if (phrase.instrument)
        for (SourceCell& c : cells)
            if (!c.instrument_given && c.cell.note >= 1 && c.cell.note <= 96 && !is_tone_portamento(c.cell)) {
                c.cell.instrument = static_cast<std::uint8_t>(phrase.instrument);
                c.instrument_given = true;
            }
    phrase.cells = cells;
    phrase.expanding = false;
    phrase.expanded = true;
    return phrase.cells;
}

std::size_t Parser::parse_pattern(const std::vector<Line>& lines, std::size_t at) {
    const Line& head = lines[at];
    expect_count(head, 3, 3, "pattern NAME ROWS");
    const Word& name = name_word(head, 1, "pattern name");
    if (pattern_index_.count(name.text)) fail(name, "pattern \"" + name.text + "\" is defined twice");
    if (song_.patterns.size() == 256) fail(name, "more than 256 patterns");
    SongPattern p;
    p.name = name.text;
    p.rows = integer(head.words[2], 1, 256, "row count");
    std::size_t end = find_end(lines, at, "pattern");
    pattern_index_[p.name] = static_cast<int>(song_.patterns.size());
    song_.patterns.push_back(p);
    std::vector<Word> body;
    for (std::size_t i = at + 1; i < end; ++i) {
        // a marker word keeps the lines apart
        body.push_back(Word{"\n", lines[i].number, 0});
        for (const Word& w : lines[i].words) body.push_back(w);
    }
    pattern_lines_.push_back(body);
    return end;
}

// The song's top-level statements, by keyword. Each reads its line (a block:
// its lines up to "end") and returns the index of the last line it took.
const Parser::Statement Parser::statements[] = {
    {"title", true,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) {
         expect_count(lines[at], 2, 2, "title \"Name\"");
         p.song_.title = quoted(lines[at].words[1], 20, "the title");
         p.have_title_ = true;
         return at;
     }},
    {"channels", true,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) {
         expect_count(lines[at], 2, 2, "channels N");
         p.song_.channels = integer(lines[at].words[1], 1, 32, "channels");
         return at;
     }},
    {"speed", true,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) {
         expect_count(lines[at], 2, 2, "speed N");
         p.song_.speed = integer(lines[at].words[1], 1, 31, "speed");
         return at;
     }},
    {"bpm", true,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) {
         expect_count(lines[at], 2, 2, "bpm N");
         p.song_.bpm = integer(lines[at].words[1], 32, 255, "bpm");
         return at;
     }},
    {"restart", true,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) {
         // checked once the order list is complete
         expect_count(lines[at], 2, 2, "restart N");
         p.restart_word_ = lines[at].words[1];
         p.have_restart_ = true;
         return at;
     }},
    {"instrument", false,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) { return p.parse_instrument(lines, at); }},
    {"phrase", false,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) { return p.parse_phrase(lines, at); }},
    {"pattern", false,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) { return p.parse_pattern(lines, at); }},
    {"order", false,
     [](Parser& p, const std::vector<Line>& lines, std::size_t at) {
         const Line& line = lines[at];
         if (line.words.size() < 2) fail(line.words[0], "order needs at least one pattern name");
         for (std::size_t j = 1; j < line.words.size(); ++j) p.order_words_.push_back(line.words[j]);
         return at;
     }},
    {"end", false,
     [](Parser&, const std::vector<Line>& lines, std::size_t at) -> std::size_t {
         fail(lines[at].words[0], "\"end\" without an instrument, phrase or pattern to close");
     }},
};

void Parser::run(const std::vector<Line>& lines) {
    std::set<std::string> settings_seen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Word& key = lines[i].words[0];
        const Statement* statement =
            std::find_if(std::begin(statements), std::end(statements),
                         [&](const Statement& candidate) { return key.text == candidate.keyword; });
        if (statement == std::end(statements)) fail(key, "unknown statement \"" + key.text + "\"");
        if (statement->once && !settings_seen.insert(key.text).second)
            fail(key, "\"" + key.text + "\" is given twice");
        i = statement->read(*this, lines, i);
    }
    if (!have_title_) fail_at(1, 1, "the song has no title");
    if (song_.instruments.empty()) fail_at(1, 1, "the song has no instruments");
    if (order_words_.empty()) fail_at(1, 1, "the song has no order list");

    // pattern bodies: now that channels and all phrases are known
    for (std::size_t pi = 0; pi < song_.patterns.size(); ++pi) {
        SongPattern& p = song_.patterns[pi];
        p.cells.assign(static_cast<std::size_t>(p.rows) * song_.channels, SongCell{});
        std::set<int> used;
        const std::vector<Word>& body = pattern_lines_[pi];
        for (std::size_t i = 0; i < body.size();) {
            std::size_t j = i + 1;
            while (j < body.size() && body[j].text != "\n") ++j;
            if (j > i + 1) place_channel(p, body, i, j, used);
            i = j;
        }
    }
    for (const Word& w : order_words_) {
        auto it = pattern_index_.find(w.text);
        if (it == pattern_index_.end()) fail(w, "unknown pattern \"" + w.text + "\" in the order list");
        if (song_.order.size() == 256) fail(w, "the order list is longer than 256 entries");
        song_.order.push_back(it->second);
    }
    if (have_restart_)
        song_.restart =
            integer(restart_word_, 0, static_cast<long>(song_.order.size()) - 1, "restart position");
}

// One line of a pattern's body, CHANNEL PHRASE [options]: the words after
// its marker body[i], up to the next line's marker body[j] (or the end). The
// phrase fills the channel.
void Parser::place_channel(SongPattern& p, const std::vector<Word>& body, std::size_t i, std::size_t j,
                           std::set<int>& used) {
    const int channels = song_.channels;
    const Word& ch = body[i + 1];
    int channel = integer(ch, 1, channels, "channel");
    if (used.count(channel)) fail(ch, "channel " + ch.text + " is given twice in pattern \"" + p.name + "\"");
    used.insert(channel);
    if (i + 2 >= j) fail(ch, "expected: CHANNEL PHRASE [+N|-N] [>N] [@INSTRUMENT] [%N]");
    const Word& phrase_word = body[i + 2];
    auto it = phrases_.find(phrase_word.text);
    if (it == phrases_.end()) fail(phrase_word, "unknown phrase \"" + phrase_word.text + "\"");
    int transpose = 0, shift = 0, instrument = -1, scale = 100;
    for (std::size_t o = i + 3; o < j; ++o) {
        const Word& w = body[o];
        Word rest{w.text.substr(1), w.line, w.column + 1};
        if (w.text[0] == '+' || w.text[0] == '-')
            transpose = integer(w, -95, 95, "transposition");
        else if (w.text[0] == '>')
            shift = integer(rest, 0, 255, "shift");
        else if (w.text[0] == '@')
            instrument = find_instrument(rest, rest.text);
        else if (w.text[0] == '%')
            scale = integer(rest, 0, 400, "volume scale");
        else
            fail(w, "unknown channel option \"" + w.text + "\" (+N -N >N @INSTRUMENT %N)");
    }
    const std::vector<SourceCell>& cells = expand(it->second, phrase_word);
    const int length = static_cast<int>(cells.size());
    if (length > p.rows)
        fail(phrase_word, "phrase \"" + phrase_word.text + "\" has " + std::to_string(length) +
                              " rows, more than the pattern's " + std::to_string(p.rows));
    // a repeated phrase that does not fit a whole number of times is
    // nearly always a miscounted row
    if (p.rows % length != 0)
        fail(phrase_word, "phrase \"" + phrase_word.text + "\" has " + std::to_string(length) +
                              " rows, which do not divide the pattern's " + std::to_string(p.rows));
    for (int row = 0; row < p.rows; ++row) {
        int source_row = ((row - shift) % length + length) % length;
        SongCell c = cells[static_cast<std::size_t>(source_row)].cell;
        if (c.note >= 1 && c.note <= 96) {
            int n = c.note + transpose;
            if (n < 1 || n > 96)
                fail(phrase_word,
                     "the transposition takes a note of \"" + phrase_word.text + "\" outside C-0..B-7");
            c.note = static_cast<std::uint8_t>(n);
        }
        if (instrument >= 0 && c.instrument) c.instrument = static_cast<std::uint8_t>(instrument);
        if (scale != 100) {
            if (c.volume >= 0x10 && c.volume <= 0x50) {
                c.volume = static_cast<std::uint8_t>(0x10 + std::min(64, (c.volume - 0x10) * scale / 100));
            } else if (c.instrument && c.volume == 0) {
                int v = song_.instruments[c.instrument - 1].volume;
                c.volume = static_cast<std::uint8_t>(0x10 + std::min(64, v * scale / 100));
            }
            // a set-volume effect is a volume too: a phrase of accents follows the scale
            if (c.effect == 0xC)
                c.parameter = static_cast<std::uint8_t>(std::min(64, c.parameter * scale / 100));
        }
        p.cells[static_cast<std::size_t>(row) * channels + (channel - 1)] = c;
    }
}

}  // namespace

bool song_parse(const std::string& text, Song& song, SongError& error) {
    song = Song{};
    try {
        Parser parser(song);
        parser.run(split_lines(text));
    } catch (const ParseFailure& failure) {
        error = failure.error;
        return false;
    }
    return true;
}
