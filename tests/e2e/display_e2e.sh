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
#   eight_bit   an 8-bit palette screen: exit code -1
#   no_display  no X11 or Wayland display at all: exit code -1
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

run_eight_bit() {
    start_server 8 1024x768
    "$program" >"$work/out" 2>&1 &
    local pid=$!
    expect_exit "$pid" 255
}

run_no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" >"$work/out" 2>&1 &
    local pid=$!
    expect_exit "$pid" 255
}

trap cleanup EXIT
case "$case_name" in
    window) run_window 24 ;;
    window16) run_window 16 ;;
    window15) run_window 15 ;;
    full_screen) run_full_screen ;;
    eight_bit) run_eight_bit ;;
    no_display) run_no_display ;;
    *) fail "unknown case" ;;
esac
echo "ok ($case_name)"
