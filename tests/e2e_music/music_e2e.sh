#!/usr/bin/env bash
# music_e2e.sh -- the real program's sound, end to end:
#   music_e2e.sh PROGRAM COMPARE
# Starts PROGRAM in a private Xvfb server with SDL's disk audio driver and
# answers the start-up question with No. Once more than 5 seconds have been
# played, it skips the splash with a click and switches the music off with
# F11 (the device closes, the recording stops growing) and on again (the
# device opens anew and the driver starts a new recording), lets that play
# for 5 seconds too and leaves with ESC. Both recordings must hold the song
# from its beginning: their first 5 seconds equal the offline render of the
# embedded module (COMPARE).
set -euo pipefail
program="$1" compare="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../e2e/xvfb.sh"
work="$(mktemp -d /tmp/music-e2e.XXXXXX)"
seconds=5
wanted_bytes=$(( (seconds + 1) * 44100 * 4 ))
sound="$work/sound.raw"

cleanup() {
    xvfb_stop
    rm -rf "$work"
}

fail() {
    echo "FAIL (music): $*" >&2
    [ -f "$work/out" ] && cat "$work/out" >&2
    exit 1
}

recorded() { stat -c %s "$sound" 2>/dev/null || echo 0; }

# The disk driver writes at the pace of a real device.
wait_for_recording() {
    local end=$((SECONDS + 30))
    while [ "$(recorded)" -lt "$wanted_bytes" ]; do
        [ "$SECONDS" -le "$end" ] || fail "only $(recorded) bytes recorded in 30 s ($1)"
        kill -0 "$pid" 2>/dev/null || fail "the program ended early ($1)"
        sleep 0.2
    done
}

xvfb_start 24 1024x768 || fail "no X server"
trap cleanup EXIT

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound" "$program" >"$work/out" 2>&1 &
pid=$!
xvfb_answer_prompt QUORVANE no || fail "no start-up question"
window="$(xvfb_find_window QUORVANE 10)" || fail "no window"
wait_for_recording "at start"
cp "$sound" "$work/first.raw"

# The keyboard is read once the splash is over; a held click skips it.
xdotool mousemove --window "$window" 400 300 mousedown 1
sleep 0.2
xdotool mouseup 1
sleep 0.5
xvfb_hold_key "$window" F11 0.2
end=$((SECONDS + 10))
before=-1
while [ "$(recorded)" != "$before" ]; do
    [ "$SECONDS" -le "$end" ] || fail "F11 did not switch the music off"
    before="$(recorded)"
    sleep 0.5
done
xvfb_hold_key "$window" F11 0.2
wait_for_recording "after switching the music on again"

xvfb_hold_key "$window" Escape 0.3
xvfb_wait_exit "$pid" 15
[ "$xvfb_exit_code" = 0 ] || fail "exit code $xvfb_exit_code"
"$compare" "$work/first.raw" "$seconds" || fail "the sound at start is not the song"
"$compare" "$sound" "$seconds" || fail "the sound after F11 twice is not the song from its beginning"
