#!/bin/sh
# Runs wave_out_test.exe under Wine twice: once with a temporary HOME whose
# .asoundrc makes ALSA's default device a file capture (over a null device),
# so the test can compare what was played with what was rendered; once with
# no ALSA device at all, where the engine must run silently.
set -e
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
cat > "$work/home/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "$work/capture.raw"
    format "raw"
}
ASOUND
here=$(dirname "$0")
HOME="$work/home" "$here/../../cmake/wine-run.sh" "$exe" "$(winepath -w "$work/capture.raw" 2>/dev/null || echo "$work/capture.raw")"

mkdir -p "$work/nosound"
cat > "$work/nosound/.asoundrc" <<ASOUND
pcm.!default {
    type hw
    card 99
}
ctl.!default {
    type hw
    card 99
}
ASOUND
HOME="$work/nosound" "$here/../../cmake/wine-run.sh" "$exe" none
