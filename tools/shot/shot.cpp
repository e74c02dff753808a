// quorvane-shot -- runs the real frame loop on the headless display and
// writes chosen frames as PNG
//
//   quorvane-shot [--out DIR] [--frames N] (--script FILE | --exec TEXT | FILE)
//
//   --script FILE  read the script from FILE ("-" reads standard input)
//   --exec TEXT    the script itself, e.g. "frame 200: mouse 600 25; frame 230: key F3 down"
//   --out DIR      where the shots' files go (default: the current folder)
//   --frames N     stop after N frames at the latest
//
// The script language (frames, mouse, buttons, keys, shots) is described in
// tools/shot/shot_script.h and printed by --help. Example: skip the splash,
// open page 7, scroll it and keep three frames:
//
//   frame 0: mouse 400 300
//   frame 70: left down; frame 71: left up
//   frame 72: mouse 790 300; shot interface.png
//   frame 80: tap F7
//   frame 90: key DOWN down
//   frame 150: key DOWN up; shot page7.png
//   frame 151: end
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "display/headless.h"
#include "tools/shot/shot_script.h"

namespace {

constexpr const char* usage =
    R"(usage: quorvane-shot [--out DIR] [--frames N] (--script FILE | --exec TEXT | FILE)

Runs the viewer on the headless display (1/60 s per frame, the start-up
question answered No) and writes the frames the script asks for as PNG.

Script: statements separated by newlines or ";", "#" starts a comment.
  frame N:          the following statements act in frame N (0 = the first)
  mouse X Y         the mouse moves to (X, Y), pixels of the 800 x 600 frame
  left down|up      the left button        right down|up   the right button
  click             the left button goes down and up before frame N reads it
  key NAME down|up  a key: ESC, F1 .. F11, UP, DOWN, HOME, END, PGUP, PGDN,
                    SPACE, SHIFT, 0 .. 9, P, ENTER, BACKSPACE, CTRL, C, F
  tap NAME          the key goes down and up before frame N reads it
  type TEXT         TEXT (UTF-8, up to the next ";" or line end) is typed
  drag N            a finger moves the text N pixels (positive: further in)
  fling N           a finger lets go: the text glides on N pixels
  motion reduced|full  no dots and no glides, or the full motion
  ticker pause      the ticker stands, or moves on again
  shot FILE         write frame N, as presented, to DIR/FILE
  end               stop after frame N
Input for frame N is read by frame N; its effect shows in frame N + 1. The
run ends at "end", when the viewer leaves (ESC, the quit mark), or after the
last frame the script names.
Example: --exec "frame 70: left down; frame 71: left up; frame 80: tap F3; frame 81: shot page3.png"
)";

bool read_file(const std::string& path, std::string* text) {
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string text, out_dir = ".";
    bool have_script = false;
    long max_frames = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--exec" && has_value) {
            text = argv[++i];
            have_script = true;
        } else if (arg == "--script" && has_value) {
            if (!read_file(argv[++i], &text)) {
                std::fprintf(stderr, "quorvane-shot: cannot read %s\n", argv[i]);
                return 2;
            }
            have_script = true;
        } else if (arg == "--out" && has_value) {
            out_dir = argv[++i];
        } else if (arg == "--frames" && has_value) {
            max_frames = std::strtol(argv[++i], nullptr, 10);
        } else if (!arg.empty() && arg[0] != '-' && !have_script) {
            if (!read_file(arg, &text)) {
                std::fprintf(stderr, "quorvane-shot: cannot read %s\n", arg.c_str());
                return 2;
            }
            have_script = true;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!have_script) {
        std::fputs(usage, stderr);
        return 2;
    }

    ShotScript script;
    std::string error;
    if (!shot_parse(text, &script, &error)) {
        std::fprintf(stderr, "quorvane-shot: %s\n", error.c_str());
        return 2;
    }
    int failures = 0;
    ShotRunEnd end;
    const int code = shot_run(
        script, max_frames,
        [&](long frame, const uint32_t* pixels, const std::string& name) {
            const std::string path = out_dir + "/" + name;
            if (pixels == nullptr || !headless_write_png(path, pixels, headless_width(), headless_height())) {
                std::fprintf(stderr, "quorvane-shot: frame %ld: cannot write %s\n", frame, path.c_str());
                ++failures;
                return;
            }
            std::printf("frame %ld: %s\n", frame, path.c_str());
        },
        &end);
    if (code != 0) {
        std::fprintf(stderr, "quorvane-shot: the display could not be opened\n");
        return 1;
    }
    // A shot the run never reached is a failure too: the script asked for a
    // picture and there is none.
    for (const ShotStatement& s : script.statements) {
        if (s.kind != ShotStatement::shot || s.frame <= end.last_frame) continue;
        if (end.viewer_left)
            std::fprintf(stderr,
                         "quorvane-shot: the viewer left after frame %ld (ESC or the quit mark), "
                         "before frame %ld: no %s\n",
                         end.last_frame, s.frame, s.path.c_str());
        else
            std::fprintf(stderr, "quorvane-shot: the run stopped after frame %ld, before frame %ld: no %s\n",
                         end.last_frame, s.frame, s.path.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
