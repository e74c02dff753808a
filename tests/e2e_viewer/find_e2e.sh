#!/usr/bin/env bash
# find_e2e.sh -- the real quorvane in a private Xvfb server, opened with
# --page 2 --line 40: Ctrl+C must put exactly the lines in view on the
# clipboard (page 2's lines 40 .. 72, as --text prints them); the find line
# must take what xdotool types and go to a match of it; ESC must then close
# only the find line, and a second ESC leave with exit code 0.
#   find_e2e.sh QUORVANE TEXT_WINDOW_COMPARE CLIPBOARD_PROBE
set -euo pipefail
program="$1" compare="$2" probe="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/xvfb.sh"
xvfb_reader_begin find-e2e
xvfb_reader_open "$program" --page 2 --line 40
read -r width height x y < <(xvfb_geometry "$window")

xvfb_reader_skip_splash "$compare" "$x" "$y"

# the clipboard once the copy has arrived (a frame or two)
copied() {
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.2
        "$probe" >"$work/clipboard" 2>/dev/null || true
        [ -s "$work/clipboard" ] && ! cmp -s "$work/clipboard" "${1:-/dev/null}" && return 0
    done
    return 1
}

xvfb_key "$window" ctrl+c
copied || fail "Ctrl+C put nothing on the clipboard"
"$program" --text 2 | sed -n 41,73p >"$work/expected"
cmp -s "$work/clipboard" "$work/expected" ||
    fail "the clipboard is not page 2's lines 40 to 72: $(diff "$work/expected" "$work/clipboard" | head -5)"
cp "$work/clipboard" "$work/first"

_xvfb_focus "$window"
xdotool type --delay 60 "/nullWAVE"
xvfb_key "$window" Return ctrl+c
copied "$work/first" || fail "the find moved nowhere (the clipboard shows the same lines)"
grep -qi nullwave "$work/clipboard" || fail "the view after the find holds no \"Nullwave\""

xvfb_hold_key "$window" Escape 0.2
sleep 0.5
kill -0 "$viewer_pid" 2>/dev/null || fail "ESC with the find line open left the reader"
xvfb_hold_key "$window" Escape 0.2
xvfb_wait_exit "$viewer_pid" 15
viewer_pid=""
[ "$xvfb_exit_code" = 0 ] || fail "exit code $xvfb_exit_code"
echo "find end to end: ok"
