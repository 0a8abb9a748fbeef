# shellcheck shell=bash
# Sourced by the desktop tests: a tally of failed checks, and the scratch folder every test starts
# from. Each test ends with `finish_checks`.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Empties the folder (making it if needed) and prints its absolute path.
fresh_scratch() {
    rm -rf "$1"
    mkdir -p "$1"
    (cd "$1" && pwd)
}

# Exits with 1 when any check failed.
finish_checks() {
    [ $failures -eq 0 ] || exit 1
}
