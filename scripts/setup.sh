#!/usr/bin/env bash
# setup.sh -- installs the Debian packages that building and running, or
# testing, need:
#   setup.sh run    scripts/packages/run.txt: the compiler, CMake, Ninja,
#                   pkg-config, SDL2 and zlib (what scripts/run.sh needs)
#   setup.sh test   every list in scripts/packages/ (what scripts/test.sh and
#                   scripts/package.sh need); the default
#   setup.sh web    scripts/packages/web.txt (what scripts/web.sh needs)
# For test and web, node and npm too, but only where the machine has none:
# another build of node may be installed that Debian's packages conflict with.
# A list holds one package a line, "#" starts a comment. As root the missing
# packages are installed with apt-get; otherwise the exact command is printed
# and the script stops.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

case "${1:-test}" in
  run) lists=("$here/packages/run.txt") ;;
  test) lists=("$here"/packages/*.txt) ;;
  web) lists=("$here/packages/web.txt") ;;
  *) echo "usage: setup.sh [run|test|web]" >&2; exit 2 ;;
esac

wanted=$(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
if [ "${1:-test}" != run ]; then
  command -v node >/dev/null 2>&1 || wanted="$wanted nodejs"
  command -v npm >/dev/null 2>&1 || wanted="$wanted npm"
fi
missing=()
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
command="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; run as root:" >&2
  echo "  apt-get update && $command" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
$command
