#!/bin/sh
# Rebuilds the open speech ROM (firmware/cm72010.u3) and its symbol file
# (firmware/words.inc) from firmware/words.txt: a speech synthesizer speaks
# each word (scripts/source-voice.sh: 8000 Hz, no dither), and the project's
# LPC encoder packs it.
#
#   VOICE  the source voice (default espeak-ng:en-us+klatt2:200); also
#          flite:NAME[:STRETCH] or festival:NAME, see scripts/source-voice.sh.
#          To choose another, score it first with scripts/speech_score.py
#          --source VOICE (its own audio, no chip), then rebuild with it and
#          score the ROM with scripts/speech_score.py. The words must fit in
#          4096 bytes; speechrom says what is left.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh speech
VOICE="${VOICE:-espeak-ng:en-us+klatt2:200}"

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/native -j2 --target speechrom

sounds=$(mktemp -d)
trap 'rm -rf "$sounds"' EXIT
grep -v '^[[:space:]]*#' firmware/words.txt | while read -r symbol text; do
    [ -n "$symbol" ] || continue
    scripts/source-voice.sh "$VOICE" "$text" "$sounds/$symbol.wav"
done
build/native/speechrom --words firmware/words.txt --sounds "$sounds" \
    -o firmware/cm72010.u3 --symbols firmware/words.inc
