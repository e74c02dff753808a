#!/usr/bin/env bash
# music_e2e.sh -- the real program's sound, end to end:
#   music_e2e.sh PROGRAM COMPARE
# Starts PROGRAM in a private Xvfb server with SDL's disk audio driver, answers
# the start-up question with No, lets it play until the recording holds more
# than 5 seconds, leaves with ESC and holds the first 5 seconds of what was
# played to the offline render of the embedded module (COMPARE).
set -euo pipefail
program="$1" compare="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/xvfb.sh"
work="$(mktemp -d /tmp/music-e2e.XXXXXX)"
seconds=5
wanted_bytes=$(( (seconds + 1) * 44100 * 4 ))

cleanup() {
    xvfb_stop
    rm -rf "$work"
}

fail() {
    echo "FAIL (music): $*" >&2
    [ -f "$work/out" ] && cat "$work/out" >&2
    exit 1
}

xvfb_start 24 1024x768 || fail "no X server"
trap cleanup EXIT

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$program" >"$work/out" 2>&1 &
pid=$!
xvfb_answer_prompt QUORVANE no || fail "no start-up question"
window="$(xvfb_find_window QUORVANE 10)" || fail "no window"

# The disk driver writes at the pace of a real device.
end=$((SECONDS + 30))
while [ "$(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0)" -lt "$wanted_bytes" ]; do
    [ "$SECONDS" -le "$end" ] || fail "only $(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0) bytes recorded in 30 s"
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.2
done

xvfb_hold_key "$window" Escape 0.3
xvfb_wait_exit "$pid" 15
[ "$xvfb_exit_code" = 0 ] || fail "exit code $xvfb_exit_code"
"$compare" "$work/sound.raw" "$seconds" || fail "the recorded sound is not the song"
