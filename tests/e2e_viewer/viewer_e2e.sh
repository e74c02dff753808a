#!/usr/bin/env bash
# viewer_e2e.sh -- the real quorvane in a private Xvfb server, read like a
# reader would: the question answered No, the splash clicked away, the mouse
# parked outside the text window, the key of the issue's longest page pressed
# (whichever issue the tree carries: a page longer than a window, so that it
# scrolls). The text window on the screen must then be exactly the headless
# viewer's page at its top; holding Down must move it, and so must the
# keypad's Page Down and a turn of the wheel, each from the page's top again;
# ESC must leave with exit code 0.
#   viewer_e2e.sh QUORVANE TEXT_WINDOW_COMPARE
set -euo pipefail
program="$1" compare="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/xvfb.sh"
page=1 most=0
for n in 1 2 3 4 5 6 7 8 9 10; do
    lines="$("$program" --text "$n" | wc -l)"
    if [ "$lines" -gt "$most" ]; then page=$n most=$lines; fi
done
xvfb_reader_begin viewer-e2e
xvfb_reader_open "$program"
read -r width height x y < <(xvfb_geometry "$window")
[ "$width $height" = "800 600" ] || fail "window of $width x $height"

xvfb_reader_skip_splash "$compare" "$x" "$y"
sleep 0.3
xvfb_key "$window" "F$page"
sleep 0.5
xvfb_screenshot "$work/top.xwd"
"$compare" "$work/top.xwd" "$x" "$y" "$page" same || fail "the text window is not page $page at its top"

xvfb_hold_key "$window" Down 0.7
sleep 0.2
xvfb_screenshot "$work/scrolled.xwd"
"$compare" "$work/scrolled.xwd" "$x" "$y" "$page" differ || fail "holding Down did not move the page"

# The keypad's Page Down (Num Lock off) as the main block's, and the wheel
# towards the reader (button 5).
for way in "key KP_Next" "click 5"; do
    xvfb_key "$window" "F$page"
    sleep 0.5
    xvfb_screenshot "$work/top.xwd"
    "$compare" "$work/top.xwd" "$x" "$y" "$page" same || fail "F$page did not bring page $page back to its top"
    if [ "$way" = "key KP_Next" ]; then xvfb_key "$window" KP_Next; else xdotool mousemove --window "$window" 790 300 click 5; fi
    sleep 1.5
    xvfb_screenshot "$work/moved.xwd"
    "$compare" "$work/moved.xwd" "$x" "$y" "$page" differ || fail "$way did not move the page"
done

xvfb_hold_key "$window" Escape 0.2
xvfb_wait_exit "$viewer_pid" 15
viewer_pid=""
[ "$xvfb_exit_code" = 0 ] || fail "exit code $xvfb_exit_code"
echo "viewer end to end: ok"
