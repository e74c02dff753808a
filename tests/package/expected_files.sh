# expected_files.sh -- sourced by install_test.sh and deb_test.sh:
#   expected_files BUILD_DIR FILE_LIST
# prints the list's files sorted, its notes left out and its {NN} line once
# for each page of the build's issue shape (01, 02, ...); sets $pages.
expected_files() {
  local build="$1" list="$2" line n
  pages="$(grep -c '^row [0-9]' "$build/content/gen/pages/issue.shape")"
  sed 's/#.*//; /^$/d' "$list" | while read -r line; do
    if [[ "$line" == *'{NN}'* ]]; then
      for n in $(seq -f %02g 1 "$pages"); do echo "${line//\{NN\}/$n}"; done
    else
      echo "$line"
    fi
  done | LC_ALL=C sort
}
