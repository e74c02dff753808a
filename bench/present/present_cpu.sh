#!/usr/bin/env bash
# present_cpu.sh -- the reader's CPU beside the floor's, under Xvfb:
#   present_cpu.sh QUORVANE PRESENT_FLOOR [RUNS] [SECONDS] [bare]
# Each run starts two private Xvfb servers (24 bits, 1024 x 768, so both show
# their frame 1:1) and, at the same time, the reader in one (the question
# answered No, the splash clicked away, the mouse parked over the text, the
# music playing into SDL's dummy sound driver) and the floor program in the
# other. Once both are settled, the CPU time of each whole process (every
# thread, user and system) is read over the same SECONDS of wall-clock time
# (default 10); the run's figure is the reader's CPU over the floor's. After
# RUNS runs (default 5) it prints each ratio, then their median and range.
# "bare" runs the floor without its clear of every frame (see floor.cpp).
# The X servers' own CPU is printed beside, for the record.
#
# Needs what tests/e2e/xvfb.sh needs. Run it on a machine as quiet as can be;
# both programs share whatever noise there is, since they run side by side.
set -euo pipefail
reader="$1" floor="$2" runs="${3:-5}" seconds="${4:-10}" floor_mode="${5:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
xvfb="$here/../../tests/e2e/xvfb.sh"
work="$(mktemp -d /tmp/present-cpu.XXXXXX)"
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT

# utime + stime of PID in clock ticks, every thread included.
cpu_ticks() {
    # The command name in field 2 is in parentheses: count from after it.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Starts PROGRAM in a server of its own and brings it to its steady state;
# writes "PID XVFB_PID" to $work/NAME.ready, then waits for $work/stop.
settle() {
    local name="$1" pid window
    (
        source "$xvfb"
        xvfb_start 24 1024x768 || exit 1
        if [ "$name" = reader ]; then
            SDL_AUDIODRIVER=dummy "$reader" >"$work/$name.out" 2>&1 &
            pid=$!
            xvfb_answer_prompt QUORVANE no 20 || exit 1
            window="$(xvfb_find_window QUORVANE 20)" || exit 1
            sleep 1.5
            # The splash takes a click after its first second; the button is
            # a level the frame reads, so it stays down a little.
            for _ in 1 2 3; do
                xdotool mousemove --window "$window" 400 300 mousedown 1 sleep 0.2 mouseup 1
                sleep 0.3
            done
            xdotool mousemove --window "$window" 300 400
        else
            "$floor" 100000 $floor_mode >"$work/$name.out" 2>&1 &
            pid=$!
            xvfb_find_window floor 20 >/dev/null || exit 1
        fi
        sleep 2  # settled: caches warm, the music's ring full
        echo "$pid $xvfb_pid" >"$work/$name.ready"
        while [ ! -e "$work/stop" ]; do sleep 0.2; done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        xvfb_stop
    ) &
}

ratios=()
for run in $(seq 1 "$runs"); do
    rm -f "$work"/*.ready "$work/stop"
    settle reader
    settle floor
    for _ in $(seq 1 300); do
        [ -e "$work/reader.ready" ] && [ -e "$work/floor.ready" ] && break
        sleep 0.1
    done
    if [ ! -e "$work/reader.ready" ] || [ ! -e "$work/floor.ready" ]; then
        echo "present_cpu.sh: run $run did not settle" >&2
        cat "$work"/*.out >&2 2>/dev/null || true
        exit 1
    fi
    read -r reader_pid reader_x <"$work/reader.ready"
    read -r floor_pid floor_x <"$work/floor.ready"
    r0=$(cpu_ticks "$reader_pid") f0=$(cpu_ticks "$floor_pid")
    rx0=$(cpu_ticks "$reader_x") fx0=$(cpu_ticks "$floor_x")
    sleep "$seconds"
    r1=$(cpu_ticks "$reader_pid") f1=$(cpu_ticks "$floor_pid")
    rx1=$(cpu_ticks "$reader_x") fx1=$(cpu_ticks "$floor_x")
    touch "$work/stop"
    wait
    hz=$(getconf CLK_TCK)
    ratio=$(awk -v r=$((r1 - r0)) -v f=$((f1 - f0)) 'BEGIN { printf "%.3f", (f > 0 ? r / f : 0) }')
    ratios+=("$ratio")
    awk -v r=$((r1 - r0)) -v f=$((f1 - f0)) -v rx=$((rx1 - rx0)) -v fx=$((fx1 - fx0)) \
        -v hz="$hz" -v s="$seconds" -v n="$run" -v q="$ratio" 'BEGIN {
        printf "run %d: reader %.1f %% of a core, floor %.1f %%, ratio %s   (X servers: %.1f %%, %.1f %%)\n",
            n, 100 * r / hz / s, 100 * f / hz / s, q, 100 * rx / hz / s, 100 * fx / hz / s }'
done
grep -h 'renderer' "$work"/*.out 2>/dev/null | head -1 || true
printf '%s\n' "${ratios[@]}" | sort -n | awk '
    { v[NR] = $1 }
    END {
        median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "reader / floor CPU over %d runs: median %.3f, range %.3f .. %.3f\n", NR, median, v[1], v[NR]
    }'
