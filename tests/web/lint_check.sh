#!/usr/bin/env bash
# lint_check.sh GIT NODE NODE_MODULES SOURCE_DIR -- ESLint, with the rules of
# the root's eslint.config.mjs, over every JavaScript file git knows; fails
# naming each problem as file, line:column and rule.
set -euo pipefail
git=$1 node=$2 modules=$3 root=$4
cd "$root"
if [ ! -f "$modules/eslint/bin/eslint.js" ]; then
  echo "lint_check: no ESLint in $modules (scripts/web.sh installs it from tests/web/package-lock.json)" >&2
  exit 1
fi
mapfile -d '' files < <("$git" ls-files -z --cached --others --exclude-standard -- '*.js' '*.mjs')
if [ ${#files[@]} -eq 0 ]; then
  echo "lint_check: no JavaScript files found under $root" >&2
  exit 1
fi
if ! QV_NODE_MODULES="$modules" "$node" "$modules/eslint/bin/eslint.js" --max-warnings 0 "${files[@]}"; then
  echo "lint_check: the files above break eslint.config.mjs's rules; $modules/.bin/eslint --fix FILE mends some" >&2
  exit 1
fi
echo "lint_check: ${#files[@]} files pass ESLint"
