#!/usr/bin/env bash
# display_e2e.sh -- the display end to end, in a private Xvfb server:
#   display_e2e.sh CASE PROGRAM XWD_TO_PNG
# PROGRAM is the real quorvane or the display probe (which also reports its
# frame count and mouse, checked here). Cases:
#   window      24-bit screen: the question answered No gives a centred
#               800 x 600 window showing the frames; ESC held leaves with 0
#   window16    the same on a 16-bit (5-6-5) screen
#   window15    the same on a 15-bit (5-5-5) screen
#   full_screen 24-bit 1280 x 720 screen, answered Yes: the window covers the
#               screen, the picture is scaled with bars left and right, the
#               mouse is reported in frame pixels; ESC leaves with 0
#   eight_bit   an 8-bit palette screen: exit code -1 and one line of our own
#   no_display  no X11 or Wayland display at all, then a display that does
#               not answer: exit code -1 and one line of our own each time
#   large_screen 2560 x 1600: the window opens at twice the frame's size,
#               centred, sampled nearest (the probe's rows keep their exact
#               colours at the sharp 255 -> 256 edge); the mouse is reported
#               in frame pixels
#   alt_enter   1280 x 720: Alt+Enter takes the window to full screen (the
#               picture scaled with bars), Alt+keypad Enter brings it back
#   small_screen 640 x 480: the window fits the screen at 640 x 480, the
#               picture filtered and the mouse reported in frame pixels; the
#               real program is left by clicks on its quit mark
#   small_wide  1024 x 576, less than the frame's height: 768 x 576, the
#               aspect kept, centred
#   display_lost the X server ends while the music plays: exit code -1 and
#               one line of our own, no abort
#   question_lost the X server ends while the start-up question is up: the
#               same, said once although the question's helper lost it too
#   window_closed another program destroys the window (xdotool windowclose):
#               exit code -1 and one line of our own, no X error dump
#   question_term, question_int
#               SIGTERM or SIGINT while the start-up question is shown: the
#               program, the question's helper process and its box all go
#   leak_free   (sanitizer tree) the window case; the exit reports no leak
set -euo pipefail
case_name="$1" program="$2" xwd_to_png="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/xvfb.sh"
work="$(mktemp -d /tmp/display-e2e.XXXXXX)"
probe=0
[ "$(basename "$program")" = display_probe ] && probe=1

cleanup() {
    xvfb_stop
    rm -rf "$work"
}

start_server() {
    xvfb_start "$@" || fail "no X server"
    trap cleanup EXIT
}

fail() {
    echo "FAIL ($case_name): $*" >&2
    [ -f "$work/out" ] && cat "$work/out" >&2
    exit 1
}

expect_exit() {
    xvfb_wait_exit "$1" 15
    [ "$xvfb_exit_code" = "$2" ] || fail "exit code $xvfb_exit_code, expected $2"
}

# The probe paints blue 0x40 everywhere and green = row & 0xFF. On a screen
# of fewer bits the converter keeps the top bits of each channel (KEEP: 0xFC
# for six bits, 0xF8 for five) and drops the rest without rounding: row 303
# (green 0x2F) shows 0x2C or 0x28, never 0x30. The window's pixels are read
# in their top bits only, since a window that X keeps at 32 bits holds them
# widened again.
expect_window_pixel() {
    local shot="$1" x="$2" y="$3" keep="$4" pixel
    pixel="$("$xwd_to_png" "$shot" --pixel "$x" "$y")"
    [ $((pixel & keep)) -eq $((0x40)) ] || fail "pixel ($x, $y) is $pixel: not the frame"
    [ $(((pixel >> 8) & keep)) -eq $((y & 0xFF & keep)) ] ||
        fail "pixel ($x, $y) is $pixel: green not row $y kept to $keep"
}

# Waits up to 10 s for the probe's first frames to reach WINDOW (or the screen).
wait_for_frames() {
    local shot="$1" x="$2" y="$3" window="${4:-}" end=$((SECONDS + 10)) pixel
    while [ "$SECONDS" -le "$end" ]; do
        xvfb_screenshot "$shot" $window
        pixel="$("$xwd_to_png" "$shot" --pixel "$x" "$y")"
        [ $((pixel & 0xF0)) -eq $((0x40)) ] && return 0
        sleep 0.2
    done
    fail "no frame reached the screen"
}

# A scaled picture is filtered: only roughly the frame's blue.
expect_frame_pixel() {
    local shot="$1" x="$2" y="$3" pixel blue
    pixel="$("$xwd_to_png" "$shot" --pixel "$x" "$y")"
    blue=$((pixel & 0xFF))
    [ "$blue" -ge $((0x38)) ] && [ "$blue" -le $((0x48)) ] ||
        fail "pixel ($x, $y) is $pixel: no frame on the screen"
}

expect_probe_report() {
    local line frames seconds
    line="$(grep '^frames=' "$work/out")" || fail "no report"
    frames="$(sed 's/^frames=\([0-9]*\).*/\1/' <<<"$line")"
    seconds="$(sed 's/.*seconds=\([0-9.]*\).*/\1/' <<<"$line")"
    [ "$frames" -ge 1 ] || fail "no frame presented"
    # Xvfb has no vsync: an unpaced loop would run at hundreds of frames a second.
    awk -v f="$frames" -v s="$seconds" 'BEGIN { exit !(f <= 90 * s + 20) }' ||
        fail "$frames frames in $seconds s: not paced to 60 Hz"
    echo "$line"
}

run_window() {
    local depth="$1" window geometry
    start_server "$depth" 1024x768
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    xvfb_answer_prompt QUORVANE no || fail "no start-up question"
    window="$(xvfb_find_window QUORVANE 10)" || fail "no window"
    geometry="$(xvfb_geometry "$window")"
    [ "$geometry" = "800 600 112 84" ] || fail "window geometry $geometry, expected 800 x 600 at (112, 84)"
    if [ "$probe" = 1 ]; then
        wait_for_frames "$work/shot.xwd" 0 0 "$window"
        local keep=0xFF
        [ "$depth" = 16 ] && keep=0xFC
        [ "$depth" = 15 ] && keep=0xF8
        expect_window_pixel "$work/shot.xwd" 0 0 "$keep"
        expect_window_pixel "$work/shot.xwd" 799 303 "$keep"
        expect_window_pixel "$work/shot.xwd" 799 599 "$keep"
        xdotool mousemove --window "$window" 321 123
        sleep 0.2
    fi
    xvfb_hold_key "$window" Escape 0.5
    expect_exit "$pid" 0
    if [ "$probe" = 1 ]; then
        expect_probe_report
        grep -q 'mouse=321,123' "$work/out" || fail "mouse not at (321, 123) in frame pixels"
    fi
}

run_full_screen() {
    local window geometry pixel
    start_server 24 1280x720
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    xvfb_answer_prompt QUORVANE yes || fail "no start-up question"
    window="$(xvfb_find_window QUORVANE 10)" || fail "no window"
    geometry="$(xvfb_geometry "$window")"
    [ "$geometry" = "1280 720 0 0" ] || fail "full-screen geometry $geometry, expected the whole screen"
    if [ "$probe" = 1 ]; then
        wait_for_frames "$work/shot.xwd" 640 360
        # 800 x 600 scaled to 960 x 720, centred: bars of 160 pixels.
        expect_frame_pixel "$work/shot.xwd" 161 1
        expect_frame_pixel "$work/shot.xwd" 1118 718
        for x in 10 1270; do
            pixel="$("$xwd_to_png" "$work/shot.xwd" --pixel "$x" 360)"
            [ "$pixel" = 0x000000 ] || fail "bar at x $x is $pixel, not black"
        done
        # Screen (640, 360) is the middle of the picture: frame pixel (400, 300).
        xdotool mousemove 640 360
        sleep 0.2
    fi
    xvfb_hold_key "$window" Escape 0.5
    expect_exit "$pid" 0
    if [ "$probe" = 1 ]; then
        expect_probe_report
        grep -q 'mouse=400,300' "$work/out" || fail "mouse not mapped to frame pixel (400, 300)"
    fi
}

# The real program says why in exactly one line of its own.
expect_one_line() {
    [ "$probe" = 1 ] && return 0
    [ "$(wc -l <"$work/out")" = 1 ] || fail "not one line on the output"
    grep -q "^quorvane: $1" "$work/out" || fail "not the line 'quorvane: $1...'"
    echo "said: $(cat "$work/out")"
}

run_eight_bit() {
    start_server 8 1024x768
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    expect_exit "$pid" 255
    expect_one_line "the screen's pixel format cannot be shown"
}

run_no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" >"$work/out" 2>&1 &
    local pid=$!
    expect_exit "$pid" 255
    expect_one_line "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set"
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000 "$program" >"$work/out" 2>&1 &
    pid=$!
    expect_exit "$pid" 255
    expect_one_line "no display to open: DISPLAY=:65000"
}

run_large_screen() {
    local window geometry y pixel green
    start_server 24 2560x1600
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    xvfb_answer_prompt QUORVANE no || fail "no start-up question"
    window="$(xvfb_find_window QUORVANE 10)" || fail "no window"
    geometry="$(xvfb_geometry "$window")"
    [ "$geometry" = "1600 1200 480 200" ] || fail "window geometry $geometry, expected 1600 x 1200 at (480, 200)"
    if [ "$probe" = 1 ]; then
        wait_for_frames "$work/shot.xwd" 0 0 "$window"
        # Frame rows 255 and 256 (green 0xFF and 0x00) cover window rows
        # 510-511 and 512-513; a filter would blend them at the edge.
        for y in 508 509 510 511 512 513 514 515; do
            pixel="$("$xwd_to_png" "$work/shot.xwd" --pixel 801 "$y")"
            green=$(((pixel >> 8) & 0xFF))
            [ "$green" -eq $(((y / 2) & 0xFF)) ] || fail "window row $y has green $green: not frame row $((y / 2))"
        done
        xdotool mousemove --window "$window" 642 246
        sleep 0.2
    fi
    xvfb_hold_key "$window" Escape 0.5
    expect_exit "$pid" 0
    if [ "$probe" = 1 ]; then
        expect_probe_report
        grep -q 'mouse=321,123' "$work/out" || fail "mouse not at frame pixel (321, 123)"
    fi
}

# Waits up to 5 s for WINDOW to take GEOMETRY.
expect_geometry() {
    local window="$1" wanted="$2" end=$((SECONDS + 5)) geometry
    while [ "$SECONDS" -le "$end" ]; do
        geometry="$(xvfb_geometry "$window")"
        [ "$geometry" = "$wanted" ] && return 0
        sleep 0.1
    done
    fail "window geometry $geometry, expected $wanted"
}

run_alt_enter() {
    local window pixel
    start_server 24 1280x720
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    xvfb_answer_prompt QUORVANE no || fail "no start-up question"
    window="$(xvfb_find_window QUORVANE 10)" || fail "no window"
    expect_geometry "$window" "800 600 240 60"
    xvfb_key "$window" alt+Return
    expect_geometry "$window" "1280 720 0 0"
    if [ "$probe" = 1 ]; then
        sleep 0.3
        wait_for_frames "$work/shot.xwd" 640 360
        expect_frame_pixel "$work/shot.xwd" 161 1
        pixel="$("$xwd_to_png" "$work/shot.xwd" --pixel 10 360)"
        [ "$pixel" = 0x000000 ] || fail "bar at x 10 is $pixel, not black"
    fi
    xvfb_key "$window" alt+KP_Enter
    expect_geometry "$window" "800 600 240 60"
    xvfb_hold_key "$window" Escape 0.5
    expect_exit "$pid" 0
}

run_small_screen() {
    local size="$1" geometry="$2" window
    start_server 24 "$size"
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    xvfb_answer_prompt QUORVANE no || fail "no start-up question"
    window="$(xvfb_find_window QUORVANE 10)" || fail "no window"
    expect_geometry "$window" "$geometry"
    if [ "$probe" = 1 ]; then
        wait_for_frames "$work/shot.xwd" 0 0 "$window"
        local width="${geometry%% *}" height
        height="$(cut -d' ' -f2 <<<"$geometry")"
        expect_frame_pixel "$work/shot.xwd" $((width - 1)) $((height - 1))
        # The window's middle is the frame's.
        xdotool mousemove --window "$window" $((width / 2)) $((height / 2))
        sleep 0.2
        xvfb_hold_key "$window" Escape 0.5
        expect_exit "$pid" 0
        grep -q 'mouse=400,300' "$work/out" || fail "the window's middle is not the frame's"
        return
    fi
    # The first click ends the splash, a later one hits the quit mark.
    sleep 1.2
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$pid" 2>/dev/null || break
        xdotool mousemove --window "$window" 3 3 mousedown 1 sleep 0.2 mouseup 1 2>/dev/null || true
        sleep 0.3
    done
    expect_exit "$pid" 0
}

# The program in a fresh 24-bit server, its question answered No, within
# SECONDS (10): sets $reader_pid and $reader_window.
open_reader() {
    local seconds="${1:-10}"
    start_server 24 1024x768
    SDL_AUDIODRIVER=dummy "$program" >"$work/out" 2>&1 &
    reader_pid=$!
    xvfb_answer_prompt QUORVANE no "$seconds" || fail "no start-up question"
    reader_window="$(xvfb_find_window QUORVANE "$seconds")" || fail "no window"
}

run_display_lost() {
    open_reader
    sleep 1.5  # the music streams by now
    xvfb_stop
    expect_exit "$reader_pid" 255
    expect_one_line "lost the display: the X server of DISPLAY=$DISPLAY closed the connection"
}

# The X server ends while the start-up question is up: the question's helper
# and the program both lose their connection, and the program says so once.
run_question_lost() {
    start_server 24 1024x768
    SDL_AUDIODRIVER=dummy "$program" >"$work/out" 2>&1 &
    local pid=$!
    xvfb_find_window QUORVANE 10 dialog >/dev/null || fail "no start-up question"
    xvfb_stop
    expect_exit "$pid" 255
    expect_one_line "lost the display: the X server of DISPLAY=$DISPLAY closed the connection"
}

# Another program destroys the reader's window while it reads.
run_window_closed() {
    open_reader
    sleep 0.5
    xdotool windowclose "$reader_window"
    expect_exit "$reader_pid" 255
    expect_one_line "lost the display: the window on DISPLAY=$DISPLAY was closed by another program"
}

# The processes whose parent is $1. Other processes come and go while /proc is
# read: one that has gone before its line is read is skipped, not a failure.
children_of() {
    local parent="$1" stat fields ppid
    for stat in /proc/[0-9]*/stat; do
        { read -r fields <"$stat"; } 2>/dev/null || continue
        # the name in parentheses may hold spaces; the fields after it do not
        read -r _ ppid _ <<<"${fields##*) }"
        if [ "$ppid" = "$parent" ]; then
            stat="${stat#/proc/}"
            echo "${stat%/stat}"
        fi
    done
}

# Gone, or a zombie that only waits for a parent to collect it.
process_gone() {
    local state
    state="$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

run_question_signal() {
    local signal="$1" box helpers helper end
    start_server 24 1024x768
    # A shell without job control starts background programs with SIGINT
    # ignored; the program gets it as a terminal would deliver it.
    env --default-signal=INT "$program" >"$work/out" 2>&1 &
    local pid=$!
    box="$(xvfb_find_window QUORVANE 10 dialog)" || fail "no start-up question"
    helpers="$(children_of "$pid")"
    kill -"$signal" "$pid"
    xvfb_wait_exit "$pid" 10
    [ "$xvfb_exit_code" = 124 ] && fail "still running after SIG$signal"
    xvfb_wait_gone "$box" 5 || fail "the question's box stayed on the screen"
    for helper in $helpers; do
        end=$((SECONDS + 5))
        until process_gone "$helper"; do
            [ "$SECONDS" -gt "$end" ] && fail "the question's helper $helper outlived the program"
            sleep 0.1
        done
    done
    echo "helpers: ${helpers:-none} gone"
}

run_leak_free() {
    # Run as a developer runs it: everything must be freed but what the
    # program itself names to the leak checker (the D-Bus library's one
    # block, Mesa's software driver, which it keeps loaded to the end).
    open_reader 30
    sleep 2
    xvfb_hold_key "$reader_window" Escape 0.5
    xvfb_wait_exit "$reader_pid" 60
    if grep -q 'LeakSanitizer' "$work/out"; then fail "a leak report at exit"; fi
    [ "$xvfb_exit_code" = 0 ] || fail "exit code $xvfb_exit_code"
}

trap cleanup EXIT
case "$case_name" in
    window) run_window 24 ;;
    window16) run_window 16 ;;
    window15) run_window 15 ;;
    full_screen) run_full_screen ;;
    eight_bit) run_eight_bit ;;
    no_display) run_no_display ;;
    large_screen) run_large_screen ;;
    alt_enter) run_alt_enter ;;
    small_screen) run_small_screen 640x480 "640 480 0 0" ;;
    small_wide) run_small_screen 1024x576 "768 576 128 0" ;;
    display_lost) run_display_lost ;;
    question_lost) run_question_lost ;;
    window_closed) run_window_closed ;;
    question_term) run_question_signal TERM ;;
    question_int) run_question_signal INT ;;
    leak_free) run_leak_free ;;
    *) fail "unknown case" ;;
esac
echo "ok ($case_name)"
