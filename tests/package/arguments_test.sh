#!/usr/bin/env bash
# arguments_test.sh -- the reader's arguments: --help and --version print and
# exit 0, every other argument is an error with exit 2 and nothing on
# standard output, --text N prints page N as the build's UTF-8 copy has it
# (without the "<END>" line), and without an argument, or with --page and
# --line, the reader starts (and, with no display, ends with -1).
#   arguments_test.sh QUORVANE PAGES_DIR ISSUE_TXT
set -uo pipefail
program="$1" pages="$2" issue="$3"
work="$(mktemp -d /tmp/arguments-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run ARGS...: sets $code, $out, $err
run() {
  "$program" "$@" >"$work/out" 2>"$work/err"
  code=$?
  out="$(cat "$work/out")" err="$(cat "$work/err")"
}

number="$(sed -n 's/^number:[[:space:]]*//p' "$issue")"
# the issue's pages, as its shape (written beside the page copies) counts them
last="$(grep -c '^row [0-9]' "$pages/issue.shape")"
beyond=$((last + 1))
run --help
[ "$code" = 0 ] && [[ "$out" == "usage: quorvane "* ]] && [[ "$out" == *"--text PAGE"* ]] && [ -z "$err" ] &&
  [[ "$out" == *"--page PAGE"* ]] && [[ "$out" == *"--line LINE"* ]] && [[ "$out" == *"count from 0"* ]] ||
  fail "--help: exit $code, out '${out:0:60}', err '$err'"
run --version
[ "$code" = 0 ] && [[ "$out" =~ ^quorvane\ [0-9]+\.[0-9]+\.[0-9]+ ]] && [[ "$out" == *"issue $number,"* ]] ||
  fail "--version: exit $code, out '$out'"

# arguments | what the message must say
while IFS='|' read -r arguments message; do
  read -r -a words <<<"$arguments"
  [ "$arguments" = "''" ] && words=("")
  run "${words[@]}"
  [ "$code" = 2 ] || fail "'$arguments': exit $code, not 2"
  [ -z "$out" ] || fail "'$arguments': wrote to standard output: ${out:0:60}"
  [[ "$err" == *"$message"* ]] || fail "'$arguments': message '$err' does not say '$message'"
done <<CASES
--bogus|unknown argument "--bogus"
-v|unknown argument "-v"
-h|unknown argument "-h"
page3|unknown argument "page3"
''|unknown argument ""
--text|--text needs a page number
--text 0|no page "0"; the pages are 1 to $last
--text $beyond|no page "$beyond"
--text -1|no page "-1"
--text 3x|no page "3x"
--text 3 4|too many arguments
--help me|too many arguments
--version --help|too many arguments
--page|--page needs a page number, 1 to $last
--page 0|--page: no page "0"; the pages are 1 to $last
--page $beyond|--page: no page "$beyond"; the pages are 1 to $last
--page four|--page: no page "four"
--page 4 --line -1|--line: no line "-1"; lines count from 0
--page 4 --line 1.5|--line: no line "1.5"
--page 4 --line|--line needs a line number
--line 120|--line needs --page
--page 4 --page 5|--page given twice
--page 4 --line 1 --line 2|--line given twice
--page 4 --text 3|too many arguments
--text 3 --page 4|too many arguments
--page 4 --bogus|unknown argument "--bogus"
CASES

# an argument's control codes and broken UTF-8 are named, never sent to the terminal
while IFS='|' read -r argument message; do
  run --page "$(printf "$argument")"
  [ "$code" = 2 ] && [[ "$err" == *"$message"* ]] || fail "--page '$argument': exit $code, message '$err'"
  LC_ALL=C grep -q '[[:cntrl:]]' <<<"$err" && fail "--page '$argument': a control code on the terminal"
done <<'CASES'
4\033[2J|no page "4\x1B[2J"
\007\010\177|no page "\x07\x08\x7F"
4\302\233|no page "4\xC2\x9B"
\377é|no page "\xFFé"
CASES

for n in $(seq -f %02g 1 "$last"); do
  run --text "$n"
  copy="$pages/page$n.txt"
  # the copy without its "<END>" line; $(...) drops the empty lines before it
  expected="$(sed '/^<END>$/,$d' "$copy")"
  [ "$code" = 0 ] && [ -z "$err" ] || { fail "--text $n: exit $code, err '$err'"; continue; }
  [ "$out" = "$expected" ] || fail "--text $n differs from $copy"
  [ "$(tail -c 1 "$work/out" | od -An -c | tr -d ' ')" = '\n' ] || fail "--text $n: the last line has no end"
  iconv -f UTF-8 -t UTF-8 "$work/out" >/dev/null 2>&1 || fail "--text $n: not UTF-8"
done
run --text 1
grep -q '[^[:print:][:space:]]' <<<"$(LC_ALL=C tr -d '\200-\377' <"$work/out")" && fail "--text 1: control characters"
run --text "$last"
[ "$(head -c 20 "$work/out")" != "$(head -c 20 "$pages/page01.txt")" ] || fail "--text $last shows page 1"

# a full standard output is an error, not a silent loss
"$program" --text 2 >/dev/full 2>"$work/err"
code=$?
[ "$code" = 1 ] && grep -q 'cannot write to standard output' "$work/err" || fail "--text into /dev/full: exit $code"

# no argument: the reader itself, which without a display ends with -1
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 20 "$program" >/dev/null 2>&1
code=$?
[ "$code" = 255 ] || fail "no argument and no display: exit $code, not 255 (-1)"
# a view to open is no error, a line past the page's end neither (it opens
# the end): the reader starts
for arguments in "--page 4" "--line 120 --page 4" "--page 10 --line 0" "--page 2 --line 99999999999999999999"; do
  read -r -a words <<<"$arguments"
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 20 "$program" "${words[@]}" \
    >/dev/null 2>"$work/err"
  code=$?
  [ "$code" = 255 ] && grep -q 'no display' "$work/err" || fail "'$arguments' and no display: exit $code, not 255 (-1)"
done

[ "$failures" = 0 ] || exit 1
echo "arguments: all cases pass"
