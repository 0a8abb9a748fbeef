#!/usr/bin/env bash
# Fails when a text marked in the code has no finished translation in some catalogue, or when a
# catalogue is behind the code: lupdate brings copies of the committed .ts files up to date with
# the sources (the committed ones are left alone), and lrelease reports what is unfinished. The
# English catalogue may hold no Chinese, so none can leak into the English window.
# Usage: check_translations.sh <lupdate> <lrelease> <work dir> <lupdate options...> -- <ts files...>
#        -- <sources...>
set -euo pipefail
lupdate=$1 lrelease=$2 work=$3
shift 3
options=()
while [ "$1" != -- ]; do options+=("$1"); shift; done
shift
ts_files=()
while [ "$1" != -- ]; do ts_files+=("$1"); shift; done
shift
rm -rf "$work" && mkdir -p "$work"
printf '%s\n' "$@" >"$work/sources.lst"
status=0
for ts in "${ts_files[@]}"; do
    copy=$work/$(basename "$ts")
    cp "$ts" "$copy"
    report=$("$lupdate" "${options[@]}" "@$work/sources.lst" -ts "$copy" 2>&1)
    if ! grep -q "(0 new and" <<<"$report"; then
        echo "$(basename "$ts") is behind the code: run cmake --build <tree> --target update_translations and translate the new texts" >&2
        echo "$report" >&2
        status=1
    fi
    if ! cmp -s "$ts" "$copy"; then
        echo "$(basename "$ts") differs from what lupdate makes of the code:" >&2
        diff "$ts" "$copy" >&2 || true
        status=1
    fi
    release=$("$lrelease" "$copy" -qm "$work/out.qm" 2>&1)
    if ! grep -q " 0 unfinished)" <<<"$release" || grep -q "untranslated" <<<"$release"; then
        echo "$(basename "$ts") has unfinished translations:" >&2
        echo "$release" >&2
        grep -B3 'type="unfinished"' "$copy" | grep '<source>' >&2 || true
        status=1
    fi
    echo "$(basename "$ts"): $(grep -o 'Generated [0-9]* translation(s)[^)]*)' <<<"$release")"
done
# Chinese characters and their punctuation in an English translation.
for ts in "${ts_files[@]}"; do
    case $(basename "$ts") in headset-check_zh*) continue ;; esac
    if leaked=$(grep -P '<translation>.*[\x{3000}-\x{303F}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]' "$ts"); then
        echo "$(basename "$ts") translates into Chinese:" >&2
        echo "$leaked" >&2
        status=1
    fi
done
exit $status
