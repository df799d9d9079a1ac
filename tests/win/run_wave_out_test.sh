#!/bin/sh
# Runs wave_out_test.exe under Wine twice: once with a temporary HOME whose
# .asoundrc makes ALSA's default device a file capture (over a null device),
# so the test can compare what was played with what was rendered; once with
# no ALSA device at all, where the engine must run silently.
set -e
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(dirname "$0")
. "$here/sound_homes.sh"
sound_homes "$work"
HOME="$work/sound" "$here/../../cmake/wine-run.sh" "$exe" "$(winepath -w "$work/capture.raw" 2>/dev/null || echo "$work/capture.raw")"
HOME="$work/nosound" "$here/../../cmake/wine-run.sh" "$exe" none
