#!/usr/bin/env bash
# package.sh -- builds the Debian package of the reader and checks it:
#   build-package/        the program and quorvane-xm, without tests or
#                         benchmarks, with Debian's hardening flags
#   build-package/package/quorvane_VERSION+issueN_ARCH.deb
# then runs lintian on it (errors fail the script) and prints the package's
# path. Needs what scripts/setup.sh run installs, plus dpkg-dev and lintian
# (scripts/packages/package.txt; scripts/setup.sh test installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$root/build-package"
jobs="${QV_JOBS:-$(nproc)}"

# the flags Debian builds its own packages with, every hardening feature on
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# cmake reads CFLAGS and CXXFLAGS, not CPPFLAGS (where _FORTIFY_SOURCE is)
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$tree" -j "$jobs"
rm -f "$tree"/package/*.deb
(cd "$tree" && cpack -G DEB >/dev/null)
deb="$(ls "$tree"/package/*.deb)"
if command -v lintian >/dev/null; then
  # errors fail; warnings and notes are shown
  lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' >&2 || true
  lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "package.sh: lintian reports errors" >&2; exit 1; }
fi
echo "$deb"
