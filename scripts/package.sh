#!/usr/bin/env bash
# package.sh -- builds the Debian package of the reader and checks it:
#   build-package/        the program and quorvane-xm, without tests or
#                         benchmarks, with Debian's hardening flags
#   build-package/package/quorvane_VERSION+issueN_ARCH.deb
# then runs lintian on it (errors fail the script) and prints the package's
# path. Needs what scripts/setup.sh run installs, plus dpkg-dev, file and
# lintian (scripts/packages/package.txt; scripts/setup.sh test installs them).
#
# The package is reproducible: built from the same sources in any folder, on
# any day, it is the same bytes. Its date is the last commit's
# (SOURCE_DATE_EPOCH, unless the caller sets one), and no path of the
# checkout reaches the programs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$root/build-package"
jobs="${QV_JOBS:-$(nproc)}"

# what the package's making needs besides the build (scripts/packages/package.txt)
for tool in dpkg-buildflags dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null ||
    { echo "package.sh: $tool is missing: apt-get install dpkg-dev file (scripts/packages/package.txt)" >&2; exit 1; }
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct)"
fi
[ -n "${SOURCE_DATE_EPOCH:-}" ] && export SOURCE_DATE_EPOCH

# the flags Debian builds its own packages with, every hardening feature on
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# cmake reads CFLAGS and CXXFLAGS, not CPPFLAGS (where _FORTIFY_SOURCE is);
# the checkout's own path is "." in the debug information (which makes the
# build id) and in every file name compiled in
export CFLAGS="$CPPFLAGS $CFLAGS -ffile-prefix-map=$root=." CXXFLAGS="$CPPFLAGS $CXXFLAGS -ffile-prefix-map=$root=."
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
