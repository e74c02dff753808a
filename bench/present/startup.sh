#!/usr/bin/env bash
# startup.sh -- start to first present, the reader beside the floor:
#   startup.sh QUORVANE PRESENT_FLOOR BUILD_BENCH_PRESENT [RUNS]
# BUILD_BENCH_PRESENT is the folder of startup_launch and libfirst_present.so
# (build/bench/present). Each run starts the reader and the floor program
# once each, in turn (the order alternating from run to run), every start in
# a fresh private Xvfb (24 bits, 1024 x 768), the reader's music going to
# SDL's dummy sound driver. first_present.cpp answers the start-up question
# No without showing it and ends each program at its first present; its
# times count from just before the exec. The run's figure is the reader's
# time over the floor's; after RUNS runs (default 11) it prints both programs'
# median and range, the ratio's median and range, and each program's median
# time of each phase.
#
# With "show" after RUNS the reader shows its question box and the script
# answers it No as soon as it sees it; the phases then show when the answer
# came, and the reader's figure is its time to the first present less the
# time from asking to the answer (the box's making, the script's polling and
# its key press, all of them left out).
set -euo pipefail
reader="$1" floor="$2" tools="$3" runs="${4:-11}" question="${5:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tests/e2e/xvfb.sh"
work="$(mktemp -d /tmp/startup.XXXXXX)"
trap 'xvfb_stop; rm -rf "$work"' EXIT

# start NAME RUN PROGRAM [ARGS...]: one start, its times in $work/NAME.RUN
start() {
    local name="$1" run="$2"
    shift 2
    xvfb_start 24 1024x768 || exit 1
    if [ "$name" = reader ] && [ "$question" = show ]; then
        QV_QUESTION=show QV_STARTUP_OUT="$work/$name.$run" LD_PRELOAD="$tools/libfirst_present.so" \
            SDL_AUDIODRIVER=dummy "$tools/startup_launch" "$@" >"$work/$name.log" 2>&1 &
        local pid=$!
        xvfb_answer_prompt QUORVANE no 20 >/dev/null || true
        wait "$pid" || true
    else
        QV_STARTUP_OUT="$work/$name.$run" LD_PRELOAD="$tools/libfirst_present.so" SDL_AUDIODRIVER=dummy \
            "$tools/startup_launch" "$@" >"$work/$name.log" 2>&1 || true
    fi
    xvfb_stop
    grep -q '^first_present ' "$work/$name.$run" 2>/dev/null ||
        { echo "startup.sh: $name presented nothing" >&2; cat "$work/$name.log" >&2; exit 1; }
}

for run in $(seq 1 "$runs"); do
    if [ $((run % 2)) = 1 ]; then
        start reader "$run" "$reader"
        start floor "$run" "$floor" 5
    else
        start floor "$run" "$floor" 5
        start reader "$run" "$reader"
    fi
    # less the time the box was up, when it was shown
    r="$(awk '{ t[$1] = $2 } END { printf "%.2f", t["first_present"] - (t["answered"] ? t["answered"] - t["question"] : 0) }' \
        "$work/reader.$run")"
    f="$(awk '$1 == "first_present" { print $2 }' "$work/floor.$run")"
    echo "run $run: reader $r ms, floor $f ms, ratio $(awk -v r="$r" -v f="$f" 'BEGIN { printf "%.3f", r / f }')"
    echo "$r $f" >>"$work/pairs"
done

summary() {  # summary LABEL: median and range of the numbers on standard input
    sort -n | awk -v label="$1" '{ v[NR] = $1 } END {
        median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s over %d runs: median %.3f, range %.3f .. %.3f\n", label, NR, median, v[1], v[NR] }'
}
awk '{ print $1 }' "$work/pairs" | summary "reader, ms"
awk '{ print $2 }' "$work/pairs" | summary "floor, ms "
awk '{ printf "%.4f\n", $1 / $2 }' "$work/pairs" | summary "reader / floor"
echo "median ms from the exec, phase by phase:"
for name in reader floor; do
    for phase in $(awk '{ print $1 }' "$work/$name.1"); do
        printf '  %-7s %-14s %s\n' "$name" "$phase" \
            "$(cat "$work/$name".* | awk -v p="$phase" '$1 == p { print $2 }' | summary x | sed 's/.*median \([0-9.]*\).*/\1/')"
    done
done
