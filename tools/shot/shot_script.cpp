// shot_script.cpp -- the script reader and the scripted run
#include "tools/shot/shot_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "display/display.h"
#include "display/headless.h"
#include "viewer/viewer.h"

namespace {

// Names are stored in upper case because shot_key_code upper-cases only the character it reads
// from the script.
struct KeyName {
    std::string_view name;
    int code;
};
// The function keys F1 .. F12 are read by their number (shot_key_code).
constexpr KeyName key_names[] = {
    {"ESC", vk_escape},   {"UP", vk_up},          {"DOWN", vk_down},    {"HOME", vk_home},   {"END", vk_end},
    {"PGUP", vk_page_up}, {"PGDN", vk_page_down}, {"SPACE", vk_space},  {"SHIFT", vk_shift}, {"0", vk_0},
    {"1", vk_0 + 1},      {"2", vk_0 + 2},        {"3", vk_0 + 3},      {"4", vk_0 + 4},     {"5", vk_0 + 5},
    {"6", vk_0 + 6},      {"7", vk_0 + 7},        {"8", vk_0 + 8},      {"9", vk_9},         {"P", vk_p},
    {"ENTER", vk_return}, {"BACKSPACE", vk_back}, {"CTRL", vk_control}, {"C", vk_c},         {"F", vk_f},
};

// Returns a view into the same buffer, so nothing is copied. It also drops the "\r" that CRLF text
// leaves, since statements are split at "\n" alone. The casts matter for UTF-8 text: isspace is
// undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The words are views into s, so the text behind s must outlive the result. Empty or blank text
// gives an empty vector.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    for (;;) {
        s = trim(s);
        if (s.empty()) return out;
        std::size_t end = 0;
        while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
        out.push_back(s.substr(0, end));
        s.remove_prefix(end);
    }
}

// The number must fill the whole word: "12x" stops early and fails, as do an empty word, a leading
// "+" and a value too large for long.
bool to_long(std::string_view s, long* value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool up_or_down(std::string_view s, int* down) {
    if (s == "down")
        *down = 1;
    else if (s == "up")
        *down = 0;
    else
        return false;
    return true;
}

// One statement (without a "frame N:" prefix) for frame `frame`.
bool parse_statement(std::string_view text, long frame, ShotScript* script) {
    const std::vector<std::string_view> w = words(text);
    // A blank statement counts as understood even before any frame is named, so comment lines,
    // empty lines and a bare "frame 3:" add nothing.
    if (w.empty()) return true;
    ShotStatement s;
    s.frame = frame;
    long x = 0, y = 0;
    if (w[0] == "type" && w.size() >= 2) {
        s.kind = ShotStatement::type;
        // Cut from the raw text rather than joined from w, so spacing inside survives: "type a  b"
        // keeps both blanks. The 4 is the length of "type".
        s.text = std::string(trim(trim(text).substr(4)));
    } else if (w[0] == "mouse" && w.size() == 3 && to_long(w[1], &x) && to_long(w[2], &y)) {
        s.kind = ShotStatement::mouse;
        s.a = static_cast<int>(x);
        s.b = static_cast<int>(y);
    } else if ((w[0] == "left" || w[0] == "right") && w.size() == 2 && up_or_down(w[1], &s.a)) {
        s.kind = w[0] == "left" ? ShotStatement::left : ShotStatement::right;
    } else if (w[0] == "key" && w.size() == 3 && (s.a = shot_key_code(w[1])) != 0 && up_or_down(w[2], &s.b)) {
        s.kind = s.b ? ShotStatement::key_down : ShotStatement::key_up;
    } else if (w[0] == "tap" && w.size() == 2 && (s.a = shot_key_code(w[1])) != 0) {
        s.kind = ShotStatement::tap;
    } else if (w[0] == "click" && w.size() == 1) {
        s.kind = ShotStatement::click;
    } else if ((w[0] == "drag" || w[0] == "fling") && w.size() == 2 && to_long(w[1], &x) && x >= -1000000 &&
               x <= 1000000) {
        s.kind = w[0] == "drag" ? ShotStatement::drag : ShotStatement::fling;
        // The range tested in the condition keeps this cast to int from losing digits.
        s.a = static_cast<int>(x);
    } else if (w[0] == "motion" && w.size() == 2 && (w[1] == "reduced" || w[1] == "full")) {
        s.kind = ShotStatement::motion;
        s.a = w[1] == "reduced";
    } else if (w[0] == "ticker" && w.size() == 2 && w[1] == "pause") {
        s.kind = ShotStatement::ticker_pause;
    } else if (w[0] == "shot" && w.size() == 2) {
        s.kind = ShotStatement::shot;
        s.path = std::string(w[1]);
    } else if (w[0] == "end" && w.size() == 1) {
        s.kind = ShotStatement::end;
    } else {
        return false;
    }
    if (frame < 0) return false;  // every statement needs a frame
    script->statements.push_back(std::move(s));
    return true;
}

// Scans the whole list for each frame, so a script may name frames in any order; statements for
// the same frame act in script order.
void apply_input(const ShotScript& script, long frame) {
    for (const ShotStatement& s : script.statements) {
        if (s.frame != frame) continue;
        switch (s.kind) {
        case ShotStatement::mouse: headless_mouse_move(s.a, s.b); break;
        case ShotStatement::left: headless_left_button(s.a); break;
        case ShotStatement::right: headless_right_button(s.a); break;
        case ShotStatement::key_down: headless_key_down(s.a); break;
        case ShotStatement::key_up: headless_key_up(s.a); break;
        case ShotStatement::tap:
            headless_key_down(s.a);
            headless_key_up(s.a);
            break;
        case ShotStatement::type: headless_type_text(s.text.c_str()); break;
        case ShotStatement::click:
            headless_left_button(1);
            headless_left_button(0);
            break;
        // The page's calls arrive between two frames, as these do.
        case ShotStatement::drag: viewer_drag_text(s.a); break;
        case ShotStatement::fling: viewer_fling_text(s.a); break;
        case ShotStatement::motion: viewer_set_reduced_motion(s.a); break;
        case ShotStatement::ticker_pause: viewer_toggle_ticker_pause(); break;
        // Not input: shot_run handles these two itself.
        case ShotStatement::shot:
        case ShotStatement::end: break;
        }
    }
}

}  // namespace

// Only stored statements count, so a trailing "frame 90:" with nothing after it does not lengthen
// the run.
long ShotScript::last_frame() const {
    long last = -1;
    for (const ShotStatement& s : statements) last = std::max(last, s.frame);
    return last;
}

int shot_key_code(std::string_view name) {
    if (name.size() >= 2 && name.size() <= 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'F' &&
        name.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        // At most two digits get here, so stoi can neither throw nor overflow. F5 gives vk_f1 + 4;
        // F0 and F13 fall through to the table, match nothing and return 0. A lone "F" is too
        // short for this branch and is found in the table as the letter key.
        const int number = std::stoi(std::string(name.substr(1)));
        if (number >= 1 && number <= 12) return vk_f1 + number - 1;
    }
    for (const KeyName& k : key_names) {
        // Equal lengths are required before std::equal, which takes the table name's length on
        // trust.
        if (k.name.size() != name.size()) continue;
        if (std::equal(name.begin(), name.end(), k.name.begin(),
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return k.code;
    }
    return 0;
}

bool shot_parse(std::string_view text, ShotScript* script, std::string* error) {
    script->statements.clear();
    // Carried from statement to statement until the next prefix: in "frame 3: click; shot a.png"
    // both act in frame 3. The initial -1 makes parse_statement refuse a statement that comes
    // before any prefix.
    long frame = -1;
    while (!text.empty()) {
        std::size_t end = text.find_first_of(";\n");
        std::string_view statement = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        statement = trim(statement.substr(0, statement.find('#')));
        if (statement.substr(0, 6) == "frame ") {
            // For "frame 3: click" the colon is at 7, so the number is the one character at 6 and
            // "click" is parsed below.
            const std::size_t colon = statement.find(':');
            if (colon == std::string_view::npos || !to_long(trim(statement.substr(6, colon - 6)), &frame) ||
                frame < 0) {
                if (error) *error = "bad frame number in \"" + std::string(statement) + "\"";
                return false;
            }
            statement = trim(statement.substr(colon + 1));
        }
        if (!parse_statement(statement, frame, script)) {
            if (error) *error = "not understood: \"" + std::string(statement) + "\"";
            return false;
        }
    }
    return true;
}

int shot_run(const ShotScript& script, long max_frames,
             const std::function<void(long, const uint32_t*, const std::string&)>& on_shot, ShotRunEnd* end) {
    ShotRunEnd ended;
    headless_reset();
    viewer_reset();
    headless_set_prompt_answer(0);
    // The script callback runs inside frame N's display_update: the input it
    // gives is what frame N + 1 reads.
    headless_set_script([&script](long frame) { apply_input(script, frame + 1); });
    // The run stops at the earliest "end", or else at the highest frame named, and the cap applies
    // last. With frames up to 90, "end" in 60 and max_frames 50, stop goes 90, 60, 49. An empty
    // script leaves -1: no frame is drawn without a cap, and max_frames frames with one.
    long stop = script.last_frame();
    for (const ShotStatement& s : script.statements)
        if (s.kind == ShotStatement::end) stop = std::min(stop, s.frame);
    if (max_frames > 0 && (stop < 0 || stop >= max_frames)) stop = max_frames - 1;

    if (viewer_start() == 0) {
        // The callback holds a reference to script, so it must be removed on every way out, before
        // the caller's script can go away.
        headless_set_script(nullptr);
        if (end) *end = ended;
        return -1;
    }
    // No earlier frame exists to run the callback for frame 0, so its input is given here.
    apply_input(script, 0);
    for (long frame = 0; frame <= stop; ++frame) {
        if (viewer_frame() == 0) {
            ended.viewer_left = true;
            break;
        }
        // Reached only when the viewer stays, so the frame in which it leaves is not counted and
        // its shots are not delivered.
        ended.last_frame = frame;
        for (const ShotStatement& s : script.statements)
            if (s.kind == ShotStatement::shot && s.frame == frame && on_shot)
                on_shot(frame, headless_last_frame(), s.path);
    }
    viewer_shutdown();
    headless_set_script(nullptr);
    if (end) *end = ended;
    return 0;
}
