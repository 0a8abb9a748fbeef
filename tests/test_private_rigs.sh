#!/usr/bin/env bash
# The private sound rigs started from inside a desktop session whose own PulseAudio holds
# org.PulseAudio1 on the session bus (tests/fixtures/desktop-session): two PulseAudio rigs and a
# PipeWire rig come up side by side, each answers on its own socket with its own devices, each
# PulseAudio daemon holds the name on its own bus, nothing of theirs appears on the desktop's bus,
# and the desktop's server is left exactly as it was.
# Usage: test_private_rigs.sh WORK-DIR
set -uo pipefail
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/fixtures" && pwd)
work=${1:?usage: test_private_rigs.sh WORK-DIR}

if [ "${2:-}" != --inside ]; then
    rm -rf "$work"
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    exec "$fixtures/desktop-session" "$work/desktop" "${BASH_SOURCE[0]}" "$work" --inside
fi

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

names() { # the well-known names on the session bus the environment names
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null | tr -s ' ' '\n' | grep -E '^[a-zA-Z]' | grep -v '^array' | sort
}
desktop_names=$(names)

rigs=(pulseaudio-a:pulseaudio pulseaudio-b:pulseaudio pipewire:pipewire)
starters=()
for rig in "${rigs[@]}"; do
    "$fixtures/pulse-start" "$work/${rig%%:*}" "${rig#*:}" >"$work/${rig%%:*}.start.log" 2>&1 &
    starters+=($!)
done
for i in "${!rigs[@]}"; do
    name=${rigs[$i]%%:*}
    wait "${starters[$i]}" || fail "rig $name did not start: $(cat "$work/$name.start.log")"
done

for rig in "${rigs[@]}"; do
    name=${rig%%:*} kind=${rig#*:} dir=$work/${rig%%:*}
    (
        # A test's view of the rig: the desktop's variables are still set here, pulse-env's replace them.
        eval "$("$fixtures/pulse-env" "$dir" export)"
        info=$(pactl info 2>&1) || { echo "FAILED: rig $name does not answer: $info" >&2; exit 1; }
        grep -qxF "Server String: unix:$dir/native" <<<"$info" ||
            { echo "FAILED: rig $name: a client reached another server:"$'\n'"$info" >&2; exit 1; }
        grep -qx "Default Sink: speakers" <<<"$info" ||
            { echo "FAILED: rig $name: the default output is not its own speakers:"$'\n'"$info" >&2; exit 1; }
        sinks=$(pactl list short sinks | cut -f2 | sort | tr '\n' ' ')
        [ "$sinks" = "micsink speakers " ] || { echo "FAILED: rig $name has the sinks '$sinks'" >&2; exit 1; }
        if [ "$kind" = pulseaudio ]; then
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.GetNameOwner string:org.PulseAudio1 >/dev/null 2>&1 ||
                { echo "FAILED: rig $name's daemon holds no org.PulseAudio1 on its own bus" >&2; exit 1; }
        fi
    ) || failures=$((failures + 1))
    while read -r pid; do
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || fail "rig $name: process $pid has gone"
    done <"$dir/daemon.pid"
done

[ "$(names)" = "$desktop_names" ] ||
    fail "names appeared on the desktop's bus while the rigs ran:"$'\n'"$(diff <(echo "$desktop_names") <(names))"

for rig in "${rigs[@]}"; do
    "$fixtures/pulse-stop" "$work/${rig%%:*}"
done
[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "three private rigs ran inside the desktop session without touching it"
