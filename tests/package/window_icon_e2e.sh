#!/usr/bin/env bash
# window_icon_e2e.sh -- the real quorvane in a private Xvfb server carries
# its 64 x 64 icon on the window (the property the desktop's task bar reads),
# not blank: the icon resource reached SDL; and the window's class is the one
# the desktop entry names, so that a dock ties the window to its launcher.
#   window_icon_e2e.sh QUORVANE DESKTOP_ENTRY
set -euo pipefail
program="$1" desktop_entry="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/xvfb.sh"
xvfb_reader_begin window-icon-e2e
xvfb_reader_open "$program"
# 0x40 0x40: width and height, then 4096 ARGB words
xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon" || fail "no icon property"
words="$(tr -d ' \n' <"$work/icon" | sed 's/^_NET_WM_ICON=//' | tr ',' '\n')"
[ "$(sed -n 1,2p <<<"$words" | tr '\n' ' ')" = "64 64 " ] || fail "the icon is not 64 x 64: $(head -c 80 "$work/icon")"
[ "$(wc -l <<<"$words")" = $((2 + 64 * 64)) ] || fail "the icon has $(($(wc -l <<<"$words") - 2)) pixels"
[ "$(sed 1,2d <<<"$words" | sort -u | wc -l)" -gt 100 ] || fail "the icon is (nearly) one colour"
# WM_CLASS(STRING) = "instance", "class"
class="$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')"
wanted="$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")"
[ -n "$class" ] || fail "no WM_CLASS on the window"
[ "$class" = "$wanted" ] || fail "the window's class is \"$class\", the desktop entry's StartupWMClass \"$wanted\""
xvfb_hold_key "$window" Escape 0.2
xvfb_wait_exit "$viewer_pid" 15
viewer_pid=""
[ "$xvfb_exit_code" = 0 ] || fail "exit code $xvfb_exit_code"
echo "window icon: 64 x 64 on the window; class $class as the desktop entry says"
