#!/usr/bin/env bash
# latch_e2e.sh -- presses shorter than a frame, on the real program in a
# private Xvfb server:
#   latch_e2e.sh CASE QUORVANE TEXT_WINDOW_COMPARE
# Cases:
#   escape  six runs, each left by one ESC tap (xdotool keydown, keyup,
#           without xdotool's own delay after each) held 12 ms, 3 ms or not
#           at all: every tap must leave, with exit code 0
#   clicks  clicks of 4 ms, each followed at once by a move away: one ends
#           the splash, one on menu row 3 opens page 3, the keys 5 (main
#           block) and, with Num Lock on, the keypad's 2 open pages 5 and 2,
#           and one on the quit mark leaves with 0. The text window is
#           checked against the headless viewer's page each time.
set -euo pipefail
case_name="$1" program="$2" compare="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/xvfb.sh"
fail_context=" ($case_name)"
xvfb_reader_begin latch-e2e

# Starts the reader, answers No and sets $window, $x, $y.
start_reader() {
    xvfb_reader_open "$program"
    local width height
    read -r width height x y < <(xvfb_geometry "$window")
    [ "$width $height" = "800 600" ] || fail "window of $width x $height"
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}

expect_left() {
    xvfb_wait_exit "$viewer_pid" "$2"
    viewer_pid=""
    [ "$xvfb_exit_code" = 0 ] || fail "$1: exit code $xvfb_exit_code"
}

# A left click of 4 ms at (X, Y) in the window, the mouse moved away at once:
# the frame reads the click after both have happened.
short_click() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1 sleep 0.004 mouseup 1 \
        mousemove --window "$window" 790 300
}

# Waits up to 5 s for the screen to show it: a slow machine is given time,
# but a lost press never shows.
expect_text_window() {
    local end=$((SECONDS + 5))
    while :; do
        sleep 0.3
        xvfb_screenshot "$work/shot.xwd"
        "$compare" "$work/shot.xwd" "$x" "$y" "$@" >"$work/compare" 2>&1 && return 0
        [ "$SECONDS" -ge "$end" ] && break
    done
    cat "$work/compare"
    return 1
}

run_escape() {
    local hold
    for hold in 0.012 0.012 0.003 0.003 0 0; do
        start_reader
        sleep 0.5
        xdotool keydown --delay 0 Escape sleep "$hold" keyup --delay 0 Escape
        expect_left "an ESC tap of $hold s was lost" 5
    done
}

run_clicks() {
    start_reader
    sleep 2.5  # the splash takes clicks after its first second
    short_click 400 300
    expect_text_window interface || fail "the short click on the splash was lost"
    short_click 650 36
    expect_text_window 3 same || fail "the short click on menu row 3 was lost"
    xdotool key 5
    expect_text_window 5 same || fail "the key 5 did not open page 5"
    # The keypad's 2 key with Num Lock on. xdotool picks a key by the symbol
    # it is told and sets Num Lock itself to reach that symbol's level, so the
    # key is named by the symbol it carries with Num Lock off.
    xdotool key Num_Lock KP_Down Num_Lock
    expect_text_window 2 same || fail "the keypad's 2 with Num Lock on did not open page 2"
    short_click 4 4
    expect_left "the short click on the quit mark was lost" 10
}

case "$case_name" in
    escape) run_escape ;;
    clicks) run_clicks ;;
    *) fail "unknown case" ;;
esac
echo "ok ($case_name)"
