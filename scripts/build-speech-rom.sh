#!/bin/sh
# Rebuilds the open speech ROM (firmware/cm72010.u3) and its symbol file
# (firmware/words.inc) from firmware/words.txt: espeak-ng speaks each word,
# sox resamples it to 8000 Hz, and the project's LPC encoder packs it.
#
#   VOICE  espeak-ng voice (default en-us+klatt2)
#   SPEED  words a minute (default 200)
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
VOICE="${VOICE:-en-us+klatt2}"
SPEED="${SPEED:-200}"

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/native -j2 --target speechrom

sounds=$(mktemp -d)
trap 'rm -rf "$sounds"' EXIT
grep -v '^[[:space:]]*#' firmware/words.txt | while read -r symbol text; do
    [ -n "$symbol" ] || continue
    espeak-ng -v "$VOICE" -s "$SPEED" -w "$sounds/$symbol.raw.wav" "$text"
    # No dither, so every build gives the same bytes; scaled so the
    # resampler does not clip.
    sox "$sounds/$symbol.raw.wav" -D -b 16 -c 1 "$sounds/$symbol.wav" vol 0.7 rate 8000
done
build/native/speechrom --words firmware/words.txt --sounds "$sounds" \
    -o firmware/cm72010.u3 --symbols firmware/words.inc
