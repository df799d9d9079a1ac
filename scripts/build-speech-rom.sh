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
#                spaces. With the default voice, chosen word by word by
#                what the recognizer heard of the clock (speech_score.py
#                --path firmware --only WORD, the free word loop and the
#                phrase grammar, cut to 8000 Hz and at 48000 Hz as written):
#                - said slower, as it says them too quickly to be understood
#                  through the chip: seventeen, January, December,
#                  first, thirty, March, April;
#                - its British rules: second, seventeenth and June, and
#                  sixteen, two, thirteen, thirtieth and fourth with the
#                  klatt4 variant (two at 160 words a minute, said slower
#                  in the default voice heard as nothing in 5 % of its uses
#                  with the grammar cut to 8 kHz; thirteen and thirtieth at
#                  180 words a minute:
#                  in the default voice, at 48 kHz, thirteen was heard as
#                  thirty in a third of its uses and thirtieth, said
#                  slower, as twentieth in a quarter; fourth
#                  slower, its th after the R no longer lost: heard as
#                  four in 4 to 12 % of its uses in the free loop, 4 to
#                  25 % in the American voice);
#                - the klatt4 variant at 180 words a minute, whose vowels
#                  and final th come through: eight, ten, fourteen, fifteen,
#                  forty, eleventh, fifteenth, sixteenth;
#                - faster, oh, which said slowly was heard as "oh oh";
#                - flite's voices, whose consonants came through where the
#                  default voice's did not: one (its W; the default voice's
#                  was heard as "on"), five (heard as "chime"), six (as
#                  "eighth"), seven (as "oh"), eleven (as "seven"), third,
#                  fifth and February (as "every"), and eighth, said a
#                  little faster (in the klatt4 variant heard as eight in
#                  25 to 38 % of its uses in the free loop cut to 8000 Hz,
#                  now in up to 12 %, and at 48000 Hz in 29 to 46 %, 62 to
#                  67 % before); six said a little
#                  slower, five and third a little faster, which also keeps
#                  them within 5 % of their source's length through the
#                  chip (six slower was no longer heard as nothing at 48 kHz).
#                Sixth keeps the British klatt4 voice at 140 words a
#                minute: none was heard better. Empty with any other voice.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh speech
if [ -z "$VOICE" ]; then
    VOICE=espeak-ng:en-us+klatt2:200
    slower=espeak-ng:en-us+klatt2:160
    british=espeak-ng:en+klatt2:200
    klatt4=espeak-ng:en-us+klatt4:180
    WORD_VOICES="${WORD_VOICES-WORD_TWO=espeak-ng:en+klatt4:160 WORD_JANUARY=$slower WORD_DECEMBER=$slower
WORD_SEVENTEEN=$slower WORD_FIRST=$slower WORD_THIRTIETH=espeak-ng:en+klatt4:180
WORD_THIRTY=espeak-ng:en-us+klatt2:170 WORD_MARCH=espeak-ng:en-us+klatt2:180
WORD_APRIL=espeak-ng:en-us+klatt2:180 WORD_SECOND=$british WORD_SEVENTEENTH=$british
WORD_JUNE=$british WORD_THIRTEEN=espeak-ng:en+klatt4:180 WORD_SIXTEEN=espeak-ng:en+klatt4:160
WORD_FOURTH=espeak-ng:en+klatt4:160 WORD_SIXTH=espeak-ng:en+klatt4:140
WORD_EIGHT=$klatt4 WORD_TEN=espeak-ng:en-us+klatt4:185 WORD_FOURTEEN=$klatt4 WORD_FIFTEEN=$klatt4
WORD_FORTY=$klatt4 WORD_EIGHTH=flite:rms:0.85 WORD_ELEVENTH=$klatt4 WORD_FIFTEENTH=$klatt4
WORD_SIXTEENTH=$klatt4 WORD_OH=espeak-ng:en-us+klatt2:240 WORD_ONE=flite:awb
WORD_FIVE=flite:kal16:0.9 WORD_SIX=flite:awb:1.05 WORD_SEVEN=flite:rms
WORD_ELEVEN=flite:kal16 WORD_THIRD=flite:kal16:0.95 WORD_FIFTH=flite:awb
WORD_FEBRUARY=flite:rms}"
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
