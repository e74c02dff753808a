#!/usr/bin/env bash
# format_check.sh GIT CLANG_FORMAT SOURCE_DIR -- fails naming every C++ and
# JavaScript file (and its first differing lines) that clang-format would
# change.
set -euo pipefail
git=$1 clang_format=$2 root=$3
cd "$root"
mapfile -d '' files < <("$git" ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.js' '*.mjs')
if [ ${#files[@]} -eq 0 ]; then
  echo "format_check: no C++ or JavaScript files found under $root" >&2
  exit 1
fi
if ! "$clang_format" --dry-run -Werror "${files[@]}"; then
  echo "format_check: the files above stray from .clang-format; clang-format -i FILE mends one" >&2
  exit 1
fi
echo "format_check: ${#files[@]} files as .clang-format writes them"
