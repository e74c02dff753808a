#!/usr/bin/env bash
# check-content.sh -- runs every content tool over content/ and lists every
# fault in one pass, each as "file:line:column: error: ...", with a summary
# last. Exits with 1 when anything is wrong, 0 when the issue builds.
#
#   scripts/check-content.sh [BUILD_TREE]      (default: build/)
#
# The steps are the build's own content commands (taken from the tree's
# ninja file, so a new or changed step needs no change here), run directly
# one after another, each whatever the others found, with their outputs sent
# to a scratch folder: the build tree's resources are left as they are.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$(realpath -m "${1:-$root/build}")"

if [[ ! -f "$tree/build.ninja" ]]; then
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
fi

# the ninja file as the sources now are (CMake reruns when a content area changed)
if ! log="$(ninja -C "$tree" build.ninja 2>&1)"; then
  printf '%s\n' "$log" >&2
  exit 2
fi

# every step that makes a resource, in the build's order: "cd <dir> && <tool> ..."
mapfile -t steps < <(ninja -C "$tree" -t commands content_files | grep -E "^cd [^ ]+ && $tree/tools/")
if [[ ${#steps[@]} -eq 0 ]]; then
  echo "check-content: $tree has no content steps (is it a Ninja tree of this project?)" >&2
  exit 2
fi

# the tools themselves, quietly: a tool that does not compile is not a content fault
tools=()
for step in "${steps[@]}"; do
  tool="${step#* && }"
  tools+=("$(basename "${tool%% *}")")
done
mapfile -t tools < <(printf '%s\n' "${tools[@]}" | sort -u)
if ! log="$(cmake --build "$tree" --target "${tools[@]}" 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "check-content: the content tools do not build" >&2
  exit 2
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
gen="$tree/content/gen"
faults=0
warnings=0
failed=()
skipped=()
seen=""
# files a failed step should have made: a later step that reads one of them
# has nothing to check and would only repeat that step's fault
unmade=()
for step in "${steps[@]}"; do
  command="${step//"$gen"/"$scratch"}"
  tool="${step#* && }"
  name="$(basename "${tool%% *}")"
  rest="${tool#* }"
  [[ "$name" == artgen ]] && name="artgen ${rest%% *}"
  needs_unmade=0
  for file in "${unmade[@]}"; do
    [[ "$command" == *"$file"* ]] && needs_unmade=1
  done
  if [[ $needs_unmade -eq 1 ]]; then
    skipped+=("$name")
    continue
  fi
  if output="$(bash -c "$command" 2>&1)"; then
    status=0
  else
    status=$?
  fi
  # tools that read one source print its faults alike (the pictures and the
  # font share the glyph art): each line once
  while IFS= read -r line; do
    [[ -z "$line" ]] && continue
    if ! grep -qxF -- "$line" <<<"$seen"; then
      echo "$line"
      seen+="$line"$'\n'
      [[ "$line" == *": error: "* ]] && faults=$((faults + 1))
      [[ "$line" == *": warning: "* ]] && warnings=$((warnings + 1))
    fi
  done <<<"$output"
  if [[ $status -ne 0 ]]; then
    failed+=("$name")
    for file in $(grep -oE "$scratch/[^ ]+" <<<"$command"); do
      [[ -e "$file" ]] || unmade+=("$file")
    done
    # a tool that stopped without an error line still counts as a fault
    grep -q ': error: ' <<<"$output" || faults=$((faults + 1))
  fi
done

# the song the issue plays: an earlier issue's song again is worth a line
issue_number="$(sed -n 's/^number: *\([0-9]*\).*/\1/p' "$root/content/issue.txt" | head -n 1)"
for step in "${steps[@]}"; do
  [[ "$step" == *"/tools/songgen/songgen "* ]] || continue
  song="${step#*/tools/songgen/songgen }"
  song="${song%% *}"
  if [[ -n "$issue_number" && "$(basename "$song")" != "issue$issue_number.song" ]]; then
    echo "${song#"$root/"}: warning: issue $issue_number plays this earlier issue's song: there is no content/music/issue$issue_number.song"
    warnings=$((warnings + 1))
  fi
done

noted=""
[[ $warnings -gt 0 ]] && noted=", $warnings warning(s)"
if [[ ${#skipped[@]} -gt 0 ]]; then
  list="$(printf '%s, ' "${skipped[@]}")"
  echo "check-content: not run, for want of a failed step's output: ${list%, }"
fi
if [[ ${#failed[@]} -eq 0 ]]; then
  echo "check-content: ${#steps[@]} steps, no fault$noted: the issue's content builds"
  exit 0
fi
list="$(printf '%s, ' "${failed[@]}")"
echo "check-content: $faults fault(s)$noted, found by ${list%, } (${#steps[@]} steps run)"
exit 1
