#!/usr/bin/env bash
# run_fuzz.sh FUZZER WORK SOURCE CORPUS SECONDS -- one bounded fuzzing run
#
# Starts from the committed seeds and past findings, plus the smallest real
# modules of the corpus and the first kilobytes of a few larger ones (when the
# corpus is there), and fuzzes for SECONDS. New inputs go to WORK/corpus, a
# finding to WORK/findings; the exit status is the fuzzer's, so any finding
# fails the test. Copy a finding into SOURCE/regressions to keep it.
set -euo pipefail
fuzzer="$1" work="$2" source="$3" corpus="$4" seconds="$5"

rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
cp "$source"/seeds/* "$work/seeds/"
find "$source/regressions" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$work/seeds/" \;
if [ -d "$corpus" ]; then
  for module in walk vodovod cerror-bomberclone_numero_2 mario_is_a_weenie; do
    [ -f "$corpus/$module.xm" ] && cp "$corpus/$module.xm" "$work/seeds/"
  done
  for module in heroes02 flobopuyo_menu zb-tnt intro; do
    [ -f "$corpus/$module.xm" ] && head -c 6000 "$corpus/$module.xm" > "$work/seeds/$module-head.xm"
  done
fi

cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -max_len=32768 \
  -dict="$source/xm.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus" "$work/seeds"
