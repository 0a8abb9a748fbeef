#!/usr/bin/env bash
# Installs the build tree under a prefix of its own and checks what a desktop finds there: the
# exact file list, a menu entry and AppStream metainfo that their validators accept without a
# remark, one name (headset-check) shared by the program, the entry, its icon and the metainfo's
# launchable, every icon at the size its folder promises, and a program that carries no path of
# the build tree.
# Usage: test_desktop_install.sh <build dir> <scratch dir> <desktop-expected-files>
set -euo pipefail
build=${1:?} dest=${2:?} expected_files=${3:?}
# shellcheck source=SCRIPTDIR/desktop_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/desktop_checks.sh"
dest=$(fresh_scratch "$dest")
prefix=$dest/prefix
cmake --install "$build" --prefix "$prefix" >"$dest/install.log" ||
    { cat "$dest/install.log" >&2; exit 1; }

# The metainfo names the component ID that its file name has to repeat.
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] ||
    { echo "FAIL: expected one metainfo file, found: ${metainfo[*]}" >&2; exit 1; }
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
[ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] ||
    fail "metainfo file $(basename "${metainfo[0]}") does not carry the component ID '$id'"

if ! diff -u <("$expected_files" "$id") \
    <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$dest/files.diff"; then
    fail "installed files differ from the expected list (- expected, + installed):"
    cat "$dest/files.diff" >&2
fi

# Hints count too: each one is something a desktop shows wrongly (a second menu entry, say).
entry=$prefix/share/applications/headset-check.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net --explain "${metainfo[0]}" >"$dest/appstream.log" 2>&1 ||
    { fail "appstreamcli validate:"; cat "$dest/appstream.log" >&2; }
appstreamcli validate-tree --no-net "$prefix" >"$dest/appstream-tree.log" 2>&1 ||
    { fail "appstreamcli validate-tree:"; cat "$dest/appstream-tree.log" >&2; }

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = headset-check ] || fail "Exec=$(key Exec), not the installed program"
[ "$(key Icon)" = headset-check ] || fail "Icon=$(key Icon), not the installed icon's name"
# Wayland matches a window to its entry by app_id, X11 by WM_CLASS: both are the entry's name.
[ "$(key StartupWMClass)" = headset-check ] || fail "StartupWMClass=$(key StartupWMClass)"
grep -q '^Name\[zh_CN\]=' "$entry" || fail "no Chinese name in the desktop entry"
grep -q '^Comment\[zh_CN\]=' "$entry" || fail "no Chinese comment in the desktop entry"
grep -q '<launchable type="desktop-id">headset-check.desktop</launchable>' "${metainfo[0]}" ||
    fail "the metainfo does not launch headset-check.desktop"
grep -q '<binary>headset-check</binary>' "${metainfo[0]}" ||
    fail "the metainfo does not provide the binary headset-check"

for png in "$prefix"/share/icons/hicolor/*/apps/headset-check.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    want=${size%x*}
    file -b "$png" | grep -q "^PNG image data, $want x $want," ||
        fail "$size icon is $(file -b "$png")"
done
svg=$prefix/share/icons/hicolor/scalable/apps/headset-check.svg
file -b "$svg" | grep -q 'SVG' || fail "scalable icon is $(file -b "$svg")"

program=$prefix/bin/headset-check
[ -x "$program" ] || fail "the program is not executable"
if readelf -d "$program" | grep -E 'R(UN)?PATH'; then
    fail "the installed program keeps a library search path"
fi

finish_checks
echo "installed under $prefix: $(cd "$prefix" && find . -type f | wc -l) files, all valid"
