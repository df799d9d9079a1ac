#!/bin/sh
# Rebuilds the open speech ROM (firmware/cm72010.u3) and its symbol file
# (firmware/words.inc) from firmware/words.txt: a speech synthesizer speaks
# each word (scripts/source-voice.sh: 8000 Hz, no dither), and the project's
# LPC encoder packs it.
#
#   VOICE        the source voice (default espeak-ng:en-us+klatt2:200); also
#                flite:NAME[:STRETCH] or festival:NAME, see
#                scripts/source-voice.sh. To choose another, score it first
#                with scripts/speech_score.py --source VOICE (its own audio,
#                no chip), then rebuild with it and score the ROM with
#                scripts/speech_score.py. The words must fit in 4096 bytes;
#                speechrom says what is left.
#   SOUNDS       a folder to keep each word's source sound in (SYMBOL.wav)
#   WORD_VOICES  words another voice says, as SYMBOL=VOICE separated by
#                spaces. With the default voice: the words it says too
#                quickly to be understood through the chip, said slower
#                (two, seventeen, January, December, first, thirtieth,
#                thirty, March); one from flite's slt, whose W comes
#                through, and seven slower, which were heard as five and as
#                nothing; and the words whose S or F was heard as another
#                consonant as the clock says them (through the firmware and
#                its 48 kHz output): second and seventeenth with the same
#                voice's British rules, fifteen, sixteen, sixth and
#                sixteenth with its British rules and the klatt4 variant;
#                fourteen and April at 180 words a minute and June with the
#                British rules (said by the default voice each is a whisker
#                over a whole number of frames, and played a little faster
#                to fit them fourteen was heard as forty, and April and June
#                were lost in the free word loop).
#                Measured with speech_score.py --path firmware. Empty with
#                any other voice.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh speech
if [ -z "$VOICE" ]; then
    VOICE=espeak-ng:en-us+klatt2:200
    slower=espeak-ng:en-us+klatt2:160
    british=espeak-ng:en+klatt2:200
    WORD_VOICES="${WORD_VOICES-WORD_TWO=$slower WORD_JANUARY=$slower WORD_DECEMBER=$slower
WORD_SEVENTEEN=$slower WORD_SIXTEEN=espeak-ng:en+klatt4:160 WORD_FIRST=$slower
WORD_THIRTIETH=$slower WORD_SIXTH=espeak-ng:en+klatt4:140
WORD_SIXTEENTH=espeak-ng:en+klatt4:160 WORD_ONE=flite:slt
WORD_SEVEN=espeak-ng:en-us+klatt2:150 WORD_THIRTY=espeak-ng:en-us+klatt2:170
WORD_FIFTEEN=espeak-ng:en+klatt4:200 WORD_SECOND=$british WORD_SEVENTEENTH=$british
WORD_MARCH=espeak-ng:en-us+klatt2:180 WORD_FOURTEEN=espeak-ng:en-us+klatt2:180
WORD_APRIL=espeak-ng:en-us+klatt2:180 WORD_JUNE=$british}"
fi

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/native -j2 --target speechrom

if [ -n "$SOUNDS" ]; then
    sounds="$SOUNDS"  # kept: scripts/speech_score.py --lengths "$SOUNDS" compares with them
    mkdir -p "$sounds"
else
    sounds=$(mktemp -d)
    trap 'rm -rf "$sounds"' EXIT
fi
grep -v '^[[:space:]]*#' firmware/words.txt | while read -r symbol text; do
    [ -n "$symbol" ] || continue
    voice="$VOICE"
    for choice in $WORD_VOICES; do
        [ "${choice%%=*}" != "$symbol" ] || voice="${choice#*=}"
    done
    scripts/source-voice.sh "$voice" "$text" "$sounds/$symbol.wav"
done
build/native/speechrom --words firmware/words.txt --sounds "$sounds" \
    -o firmware/cm72010.u3 --symbols firmware/words.inc
