#!/usr/bin/env bash
# install_test.sh -- `cmake --install` of the build tree into a temporary
# DESTDIR: exactly the listed files, and each of them what it claims to be:
# programs that run from there, a desktop entry that starts the program
# with its icon, icons of their theme size with an alpha channel, AppStream
# metadata that validates, manual pages that read, the text edition equal
# to what the installed program prints, and every file the README links.
#   install_test.sh BUILD_DIR FILE_LIST
set -uo pipefail
build="$1" list="$2"
work="$(mktemp -d /tmp/install-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
usr="$work/root/usr"
(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/found"
# the list, its {NN} line once for each page of the issue's shape
pages="$(grep -c '^row [0-9]' "$build/content/gen/pages/issue.shape")"
sed 's/#.*//; /^$/d' "$list" | while read -r line; do
  if [[ "$line" == *'{NN}'* ]]; then
    for n in $(seq -f %02g 1 "$pages"); do echo "${line//\{NN\}/$n}"; done
  else
    echo "$line"
  fi
done | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/found" >&2 || fail "the installed files are not the list (- missing, + extra)"

# the programs run from where they are installed
"$usr/bin/quorvane" --version >/dev/null || fail "the installed quorvane does not run"
xm_version="$("$usr/bin/quorvane-xm" --version 2>&1)" || fail "the installed quorvane-xm does not run: $xm_version"
[[ "$xm_version" == "quorvane-xm "* ]] || fail "the installed quorvane-xm does not say its version: $xm_version"
[ -x "$usr/bin/quorvane" ] && [ -x "$usr/bin/quorvane-xm" ] || fail "the programs are not executable"

# the menu entry starts the installed program with the installed icon
desktop="$usr/share/applications/org.quorvane.Quorvane.desktop"
grep -qx 'Exec=quorvane' "$desktop" && grep -qx 'Icon=quorvane' "$desktop" && grep -qx 'Type=Application' "$desktop" ||
  fail "the desktop entry does not start quorvane with its icon"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -q '<launchable type="desktop-id">org.quorvane.Quorvane.desktop</launchable>' \
  "$usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml" || fail "the metadata does not launch the desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml" >"$work/as" 2>&1 ||
  { cat "$work/as" >&2; fail "appstreamcli validate"; }

# icons: PNG of the folder's size, 8-bit RGBA (IHDR: width, height, depth, type)
for icon in "$usr"/share/icons/hicolor/*/apps/quorvane.png; do
  size="$(basename "$(dirname "$(dirname "$icon")")")"
  side="${size%x*}"
  header="$(od -An -tx1 -j 16 -N 10 "$icon" | tr -d ' \n')"
  [ "$header" = "$(printf '%08x%08x0806' "$side" "$side")" ] || fail "$size icon: header $header"
done

# manual pages: gzip streams whose text names the program
for page in quorvane quorvane-xm; do
  file="$usr/share/man/man1/$page.1.gz"
  gzip -t "$file" || { fail "$page.1.gz is no gzip stream"; continue; }
  gzip -dc "$file" | grep -q "^\.TH $(tr a-z A-Z <<<"$page") 1" || fail "$page.1: no .TH line"
  if command -v man >/dev/null; then
    warnings="$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  fi
done
gzip -dc "$usr/share/doc/quorvane/changelog.gz" | head -1 | grep -q '^quorvane (' || fail "changelog"

# every file the installed README links is installed beside it
doc="$usr/share/doc/quorvane"
for link in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](//; s/)$//' | sort -u); do
  [ -f "$doc/$link" ] || fail "the installed README links $link, which is not installed"
done

# the text edition is what the program prints
for n in $(seq -f %02g 1 "$pages"); do
  "$usr/bin/quorvane" --text "$n" | cmp -s - "$usr/share/doc/quorvane/issue/page$n.txt" ||
    fail "issue/page$n.txt differs from quorvane --text $n"
done

[ "$failures" = 0 ] || exit 1
echo "install: $(wc -l <"$work/found") files, each as it should be"
