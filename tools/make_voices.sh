#!/usr/bin/env bash
# Synthesises the three voice clips of the headphone test in one language and writes them as WAV
# files: left.wav (voice on the left channel, the right channel all zero), right.wav (the reverse)
# and both.wav (the voice on both channels, the right at 95 % of the left, sample for sample); in
# a language other than Chinese the names end in _<language> (left_en.wav).
#
# Each clip: canonical 44-byte RIFF/WAVE header, PCM 16-bit stereo at 44100 Hz, shorter than
# 800 ms (the step of the channel cycle, so clips never overlap), no silence at either end,
# about -16 dBFS RMS with peaks below 80 % of full scale.
#
# The voice is espeak-ng's of the language (Mandarin, American English); sox trims, speeds up,
# evens out and levels it. For given versions of both tools the output is the same on every run
# (sox runs without dither).
#
# Usage: tools/make_voices.sh <output directory> [zh|en]     (default zh)
set -euo pipefail

[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: make_voices.sh <output directory> [zh|en]" >&2; exit 2; }
out=$1
language=${2:-zh}
for tool in espeak-ng sox awk; do
    command -v "$tool" >/dev/null || { echo "make_voices: $tool is missing (scripts/setup assets)" >&2; exit 1; }
done

readonly rate_hz=44100
# A higher voice carries better over small speakers. The words name the side that sounds.
case $language in
zh) voice=cmn+f2; words_per_minute=260; suffix=""; words_left="左声道"; words_right="右声道"; words_both="双声道" ;;
en) voice=en-us+f2; words_per_minute=210; suffix=_en; words_left="Left channel"; words_right="Right channel"; words_both="Both channels" ;;
*) echo "make_voices: no voice for the language '$language' (zh, en)" >&2; exit 2 ;;
esac
readonly voice words_per_minute suffix words_left words_right words_both
# Per language: the English words take longer to say clearly than the Chinese syllables.
readonly target_rms_db=-16
readonly longest_s=0.72 # leaves room below the 800 ms step
readonly edge_fade_s=0.002
# Cuts leading and trailing stretches quieter than 0.5 % of full scale.
readonly trim_ends="silence 1 0.001 0.5% reverse silence 1 0.001 0.5% reverse"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the value of one line of `sox --stats` for a mono file ("RMS lev dB", "Pk lev dB").
stat_of() {
    sox "$1" -n stats 2>&1 | awk -v key="$2" 'index($0, key) == 1 { print $NF }'
}

# Prints the gain in dB that brings the mono file $1 to the target RMS level.
gain_to_target() {
    awk -v rms="$(stat_of "$1" "RMS lev dB")" -v t="$target_rms_db" 'BEGIN { printf "%.3f", t - rms }'
}

# Writes a little-endian unsigned integer of $2 bytes.
le() {
    local value=$1 bytes=$2 i
    for ((i = 0; i < bytes; i++)); do
        # shellcheck disable=SC2059
        printf "\\x$(printf %02x $(((value >> (8 * i)) & 0xFF)))"
    done
}

# Writes $2 (raw s16le stereo) as $3 behind a canonical 44-byte header. The header is built
# here rather than left to sox so that no LIST or other chunk can slip in.
write_wav() {
    local raw=$1 dest=$2 data_bytes
    data_bytes=$(stat -c %s "$raw")
    {
        printf 'RIFF'; le $((36 + data_bytes)) 4; printf 'WAVE'
        printf 'fmt '; le 16 4; le 1 2; le 2 2; le $rate_hz 4; le $((rate_hz * 4)) 4; le 4 2; le 16 2
        printf 'data'; le "$data_bytes" 4
        cat "$raw"
    } >"$dest"
}

# make_clip <name> <words> <remix spec for the two output channels>
make_clip() {
    local name=$1 words=$2 remix=$3
    local raw=$work/$name-espeak.wav
    espeak-ng -v "$voice" -s "$words_per_minute" -w "$raw" "$words"

    # 32-bit float in between so no step clips or rounds. Speech has a high crest factor, too
    # high for -16 dBFS RMS with peaks below 80 %: the compander evens out the syllables and the
    # all-pass chain spreads the sharp glottal pulses in time (phase only, inaudible), which
    # lowers the peaks by a few dB before a light limiter takes the rest.
    sox -D "$raw" -e floating-point -b 32 "$work/$name-shaped.wav" \
        rate -v "$rate_hz" highpass 90 \
        compand 0.0005,0.1 6:-70,-70,-30,-30,0,-20 0 -90 0.002 \
        allpass 200 1q allpass 400 1q allpass 800 1q allpass 1600 1q \
        $trim_ends

    local seconds factor
    seconds=$(sox --i -D "$work/$name-shaped.wav")
    factor=$(awk -v d="$seconds" -v max="$longest_s" 'BEGIN { printf "%.4f", (d > max ? d / max : 1) }')
    # Speech-tuned time stretch: shorter, same pitch. It can leave a few quiet samples at the
    # ends, so the clip is trimmed again.
    sox -D "$work/$name-shaped.wav" "$work/$name-timed.wav" tempo -s "$factor" $trim_ends

    sox -D "$work/$name-timed.wav" "$work/$name-limited.wav" \
        gain "$(gain_to_target "$work/$name-timed.wav")" \
        compand 0.0001,0.03 3:-90,-90,-7,-7,0,-6 0 -90 0.0002

    # The limiter costs a little loudness; a last plain gain restores the target level.
    local gain_db
    gain_db=$(gain_to_target "$work/$name-limited.wav")
    sox -D "$work/$name-limited.wav" -t raw -e signed-integer -b 16 -L "$work/$name.raw" \
        gain "$gain_db" fade t "$edge_fade_s" -0 "$edge_fade_s" remix $remix
    write_wav "$work/$name.raw" "$out/$name.wav"

    awk -v p="$(stat_of "$work/$name-limited.wav" "Pk lev dB")" -v g="$gain_db" \
        'BEGIN { exit !(p + g < 20 * log(0.8) / log(10)) }' || {
        echo "make_voices: $name peaks above 80 % of full scale" >&2
        exit 1
    }
}

mkdir -p "$out"
make_clip "left$suffix" "$words_left" "1 0"
make_clip "right$suffix" "$words_right" "0 1"
make_clip "both$suffix" "$words_both" "1 1v0.95"
