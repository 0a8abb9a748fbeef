#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and checks it as apt would see it:
# the control fields, a Depends line that names the package of every shared library the program
# links plus what it only loads at run time (the Wayland platform plugin, a Chinese font), no
# maintainer scripts or conffiles (so removing it leaves nothing behind), and a data part holding
# exactly the installed files under /usr, owned by root, with a stripped program that carries no
# path of the build or source tree; a Debian changelog for this version; a metainfo whose
# screenshot is the committed picture; the manual page; and lintian, Debian's own checker, finds no error in it
# (its warnings are listed).
# Usage: test_desktop_package.sh <build dir> <scratch dir> <desktop-expected-files> <version>
#                                <source dir>
set -euo pipefail
build=${1:?} dest=${2:?} expected_files=${3:?} version=${4:?} source=${5:?}
# shellcheck source=SCRIPTDIR/desktop_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/desktop_checks.sh"
dest=$(fresh_scratch "$dest")
build=$(cd "$build" && pwd)
source=$(cd "$source" && pwd)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dest/out" >"$dest/cpack.log" 2>&1 ||
    { cat "$dest/cpack.log" >&2; exit 1; }
debs=("$dest"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] ||
    { echo "FAIL: expected one package, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "headset-check_${version}_${arch}.deb" ] ||
    fail "package file is named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = headset-check ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
for name in Maintainer Description Section Installed-Size; do
    [ -n "$(field "$name")" ] || fail "no $name field"
done

# One entry per line, alternatives as written; a version constraint is dropped per alternative.
depends=$(field Depends)
entries=$(tr ',' '\n' <<<"$depends" | sed -E 's/ *\([^)]*\)//g; s/^ +//; s/ +$//')
has_entry() { grep -qxF "$1" <<<"$entries"; }

# Debian names the package of a shared library after its soname, so the entry to expect is
# whatever package owns the library the dynamic linker finds for each NEEDED soname.
program=$build/app/headset-check
declare -A found
while read -r soname path; do
    found[$soname]=$path
done < <(ldd "$program" | awk '$2 == "=>" {print $1, $3}')
needed=0
while read -r soname; do
    needed=$((needed + 1))
    path=${found[$soname]:-}
    [ -n "$path" ] || { fail "no library found for $soname"; continue; }
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null) ||
        { fail "no package owns $path"; continue; }
    package=${owner%%:*}
    has_entry "$package" || fail "Depends lacks $package (for $soname)"
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ $needed -gt 0 ] || fail "found no NEEDED entry in $program"
for wanted in qt6-wayland "fonts-wqy-microhei | fonts-noto-cjk"; do
    has_entry "$wanted" || fail "Depends lacks '$wanted'"
done
# Every library entry carries the minimum version dpkg-shlibdeps found.
grep -q 'libpulse0 (>= ' <<<"$depends" || fail "libpulse0 has no minimum version"

control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | LC_ALL=C sort | xargs)
[ "$control" = "control md5sums" ] || fail "control part holds: $control"

dpkg-deb -c "$deb" >"$dest/contents.txt"
if ! diff -u <("$expected_files" "$(
    sed -n 's|.*\./usr/share/metainfo/\(.*\)\.metainfo\.xml$|\1|p' "$dest/contents.txt"
)" | sed 's|^|usr/|') \
    <(awk '$1 !~ /^d/ {print $NF}' "$dest/contents.txt" | sed 's|^\./||' | LC_ALL=C sort) \
    >"$dest/files.diff"; then
    fail "packaged files differ from the expected list (- expected, + packaged):"
    cat "$dest/files.diff" >&2
fi
awk '$NF != "./" && $NF !~ /^\.\/usr\// {print}' "$dest/contents.txt" | grep . &&
    fail "entries outside /usr"
awk '$2 != "root/root" {print}' "$dest/contents.txt" | grep . && fail "entries not owned by root"
awk '$NF == "./usr/bin/headset-check" && $1 != "-rwxr-xr-x" {print}
     $1 ~ /^-/ && $NF != "./usr/bin/headset-check" && $1 != "-rw-r--r--" {print}' \
    "$dest/contents.txt" | grep . && fail "unexpected file modes"

dpkg-deb -x "$deb" "$dest/root"
packaged=$dest/root/usr/bin/headset-check
file -b "$packaged" | grep -q ', stripped' || fail "the packaged program is not stripped"
readelf -d "$packaged" | grep -E 'R(UN)?PATH' && fail "the packaged program keeps a library search path"
for tree in "$build" "$source"; do
    if grep -rlF "$tree" "$dest/root"; then
        fail "packaged files name $tree"
    fi
done

# The metainfo's screenshot is the picture committed as docs/screenshot.png, at the size stated.
size=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)".*/\1 x \2/p' \
    "$dest"/root/usr/share/metainfo/*.metainfo.xml)
grep -q '<image type="source"[^>]*>https://[^<]*/docs/screenshot\.png</image>' \
    "$dest"/root/usr/share/metainfo/*.metainfo.xml || fail "the metainfo names no docs/screenshot.png"
file -b "$source/docs/screenshot.png" | grep -q "^PNG image data, ${size:-no size}," ||
    fail "docs/screenshot.png is $(file -b "$source/docs/screenshot.png"), the metainfo says $size"

# The changelog is Debian's, for the version packaged: its newest entry names that version.
gzip -dc "$dest/root/usr/share/doc/headset-check/changelog.gz" | sed -n 1p |
    grep -qF "headset-check ($version) " || fail "the changelog's newest entry is not $version"

if ! lintian --fail-on error "$deb" >"$dest/lintian.txt" 2>"$dest/lintian.err"; then
    fail "lintian found errors (or could not run):"
    cat "$dest/lintian.txt" "$dest/lintian.err" >&2
fi
warnings=$(sed -n 's/^W: [^:]*: //p' "$dest/lintian.txt")
# The program has its manual page, and lintian (which renders it with man) finds nothing wrong
# with it.
grep -E '^(no-manual-page|manpage-|groff-message)' <<<"$warnings" &&
    fail "lintian warns about the manual page"

finish_checks
[ -z "$warnings" ] || printf 'lintian warnings:\n%s\n' "$warnings"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(field Installed-Size) KiB"
echo "Depends: $depends"
