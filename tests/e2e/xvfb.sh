#!/usr/bin/env bash
# xvfb.sh -- a private X server for end-to-end tests: start it, run and drive a
# program in it like a reader would, look at the screen, stop it.
#
# Needs Xvfb (xvfb), xdotool, xwininfo and xprop (x11-utils), xwd (x11-apps).
# Every server is its own: Xvfb picks a free display number and reports it
# through -displayfd, so tests can run in parallel. There is no window
# manager: a window's geometry is exactly what the program asked for.
#
# As a library, `source tests/e2e/xvfb.sh`, then:
#   xvfb_start [DEPTH] [WIDTHxHEIGHT]  start a server (default 24 bits, 1024x768)
#                                      and export DISPLAY; it sets an EXIT trap
#                                      that stops the server (a script with its
#                                      own EXIT trap sets it afterwards and calls
#                                      xvfb_stop in it)
#   xvfb_stop                          stop it now
#   xvfb_find_window NAME [SECONDS] [KIND]
#                                      wait (default 10 s) for a viewable window
#                                      titled NAME and print its id; KIND
#                                      "dialog" takes only message boxes,
#                                      "normal" (the default) only other windows
#   xvfb_wait_gone WINDOW [SECONDS]    wait until WINDOW is no longer viewable
#   xvfb_geometry WINDOW               print "WIDTH HEIGHT X Y" (X, Y on the screen)
#   xvfb_key WINDOW KEY...             focus WINDOW and tap the keys (xdotool
#                                      names: Escape, Return, F1, Up, Home ...)
#   xvfb_hold_key WINDOW KEY SECONDS   focus WINDOW, hold KEY for SECONDS, release
#   xvfb_click WINDOW X Y [BUTTON]     click at (X, Y) inside WINDOW (button 1)
#   xvfb_answer_prompt NAME yes|no [SECONDS]
#                                      wait for the start-up question titled
#                                      NAME, answer it (Return is Yes, Escape
#                                      No) and wait until it has gone
#   xvfb_screenshot FILE [WINDOW]      the whole screen, or only WINDOW, as an
#                                      xwd file; the xwd_to_png tool of this
#                                      folder turns it into PNG and reads single
#                                      pixels. Take a window for exact pixel
#                                      values: on a screen of fewer than 24 bits
#                                      the whole-screen image passes through
#                                      a colour map and is a little off
#   xvfb_wait_exit PID [SECONDS]       wait (default 10 s) for a program started
#                                      in the background by this shell and put
#                                      its exit code in $xvfb_exit_code (124
#                                      after a timeout, when it is killed); call
#                                      it directly, not in $(...)
#
# For a test of the reader itself, the session every such test opens with:
#   xvfb_reader_begin TAG              a scratch folder $work (/tmp/TAG.XXXXXX),
#                                      fail MESSAGE (says FAIL$fail_context:
#                                      MESSAGE, shows the reader's output
#                                      $work/out, exits 1), and a 24-bit
#                                      1024 x 768 server; the EXIT trap ends
#                                      the reader ($viewer_pid), the server and
#                                      the folder
#   xvfb_reader_open PROGRAM [ARGS...] starts PROGRAM (no sound device) with
#                                      its output in $work/out, answers its
#                                      question No and puts its process in
#                                      $viewer_pid and its window in $window
#   xvfb_reader_skip_splash COMPARE X Y
#                                      clicks the splash away (again, up to ten
#                                      times, on a busy machine) until COMPARE
#                                      (tests/e2e_viewer's text_window_compare)
#                                      finds the interface in the window at
#                                      (X, Y) on the screen
#
# As a command, for a program that needs only a screen:
#   xvfb.sh [--depth N] [--size WxH] -- COMMAND [ARGS...]
# runs COMMAND in a fresh server and exits with its exit code.

xvfb_pid=""

xvfb_start() {
    local depth="${1:-24}" size="${2:-1024x768}" fifo number
    fifo="$(mktemp -u /tmp/xvfb-fd.XXXXXX)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
    xvfb_pid=$!
    if ! read -r -t 20 number <"$fifo"; then
        rm -f "$fifo"
        echo "xvfb.sh: Xvfb did not start (depth $depth, size $size)" >&2
        xvfb_stop
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=":$number"
    trap xvfb_stop EXIT
}

xvfb_stop() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

fail() {
    echo "FAIL${fail_context:-}: $*" >&2
    [ -n "${work:-}" ] && cat "$work/out" >&2 2>/dev/null
    exit 1
}

_xvfb_reader_cleanup() {
    [ -n "${viewer_pid:-}" ] && kill "$viewer_pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}

xvfb_reader_begin() {
    work="$(mktemp -d "/tmp/$1.XXXXXX")"
    viewer_pid=""
    xvfb_start 24 1024x768 || fail "no X server"
    trap _xvfb_reader_cleanup EXIT
}

xvfb_reader_open() {
    SDL_AUDIODRIVER=dummy "$@" >"$work/out" 2>&1 &
    viewer_pid=$!
    xvfb_answer_prompt QUORVANE no 15 || fail "no start-up question"
    window="$(xvfb_find_window QUORVANE 15)" || fail "no window"
}

# The splash takes clicks after its first second. The button is a level the
# frame reads, so it stays down for a few frames; a busy machine may need
# another click.
xvfb_reader_skip_splash() {
    local compare="$1" x="$2" y="$3" attempt
    sleep 1.2
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove --window "$window" 400 300 mousedown 1 sleep 0.2 mouseup 1
        xdotool mousemove --window "$window" 790 300
        sleep 0.3
        xvfb_screenshot "$work/interface.xwd"
        "$compare" "$work/interface.xwd" "$x" "$y" interface && return 0
    done
    fail "the splash did not go on a click"
}

# Ids of the viewable windows titled exactly $1.
_xvfb_windows_named() {
    local id
    xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" '$2 == name { print $1 }' |
        while read -r id; do
            if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then echo "$id"; fi
        done
}

_xvfb_is_dialog() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG
}

xvfb_find_window() {
    local name="$1" seconds="${2:-10}" kind="${3:-normal}" id end
    end=$((SECONDS + seconds))
    while [ "$SECONDS" -le "$end" ]; do
        for id in $(_xvfb_windows_named "$name"); do
            if [ "$kind" = dialog ] && _xvfb_is_dialog "$id"; then echo "$id"; return 0; fi
            if [ "$kind" = normal ] && ! _xvfb_is_dialog "$id"; then echo "$id"; return 0; fi
        done
        sleep 0.1
    done
    echo "xvfb.sh: no $kind window \"$name\" within $seconds s" >&2
    return 1
}

xvfb_wait_gone() {
    local window="$1" seconds="${2:-10}" end info
    end=$((SECONDS + seconds))
    while [ "$SECONDS" -le "$end" ]; do
        # read whole before it is searched: a pipe into grep -q can fail on a
        # window that is still there
        info="$(xwininfo -id "$window" 2>/dev/null)" || return 0
        [[ "$info" == *"Map State: IsViewable"* ]] || return 0
        sleep 0.1
    done
    echo "xvfb.sh: window $window still there after $seconds s" >&2
    return 1
}

xvfb_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $4 }
        /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 }
        /Height:/ { h = $2 }
        END { print w, h, x, y }'
}

# Keys go to the focused window.
_xvfb_focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

xvfb_key() {
    local window="$1"
    shift
    _xvfb_focus "$window"
    xdotool key --delay 60 "$@"
}

xvfb_hold_key() {
    _xvfb_focus "$1"
    xdotool keydown "$2"
    sleep "$3"
    xdotool keyup "$2"
}

xvfb_click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

xvfb_answer_prompt() {
    local name="$1" answer="$2" seconds="${3:-10}" box key
    box="$(xvfb_find_window "$name" "$seconds" dialog)" || return 1
    case "$answer" in
        yes) key=Return ;;
        no) key=Escape ;;
        *) echo "xvfb.sh: answer yes or no, not '$answer'" >&2; return 1 ;;
    esac
    xvfb_key "$box" "$key"
    xvfb_wait_gone "$box" "$seconds"
}

xvfb_screenshot() {
    if [ -n "${2:-}" ]; then
        xwd -id "$2" -silent -out "$1"
    else
        xwd -root -silent -out "$1"
    fi
}

xvfb_exit_code=""

xvfb_wait_exit() {
    local pid="$1" seconds="${2:-10}" end
    end=$((SECONDS + seconds))
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$SECONDS" -gt "$end" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            xvfb_exit_code=124
            return 0
        fi
        sleep 0.1
    done
    xvfb_exit_code=0
    wait "$pid" || xvfb_exit_code=$?
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    depth=24
    size=1024x768
    while [ $# -gt 0 ]; do
        case "$1" in
            --depth) depth="$2"; shift 2 ;;
            --size) size="$2"; shift 2 ;;
            --) shift; break ;;
            *) break ;;
        esac
    done
    if [ $# -eq 0 ]; then
        echo "usage: xvfb.sh [--depth N] [--size WxH] -- COMMAND [ARGS...]" >&2
        exit 2
    fi
    xvfb_start "$depth" "$size"
    code=0
    "$@" || code=$?
    exit "$code"
fi
