#!/bin/sh
# Speaks a text with a speech synthesizer and makes it an 8000 Hz, 16-bit
# mono WAV file as the speech ROM's words are made from: no dither, so every
# run gives the same bytes, and scaled so the resampler does not clip.
#   scripts/source-voice.sh VOICE "text" out.wav
# VOICE is one of
#   espeak-ng:NAME:SPEED   e.g. espeak-ng:en-us+klatt2:200  (espeak-ng -v NAME -s SPEED)
#   flite:NAME[:STRETCH]   e.g. flite:rms:0.8   (flite -lv lists them; STRETCH
#                          scales the durations, below 1 is faster)
#   festival:NAME          e.g. festival:kal_diphone         (text2wave, voice_NAME)
set -e
voice="$1" text="$2" out="$3"
raw="$out.source.wav"
kind="${voice%%:*}"
rest="${voice#*:}"
case "$kind" in
espeak-ng)
    name="${rest%%:*}"
    speed="${rest#*:}"
    [ "$speed" != "$rest" ] || speed=175
    espeak-ng -v "$name" -s "$speed" -w "$raw" "$text"
    ;;
flite)
    name="${rest%%:*}"
    stretch="${rest#*:}"
    [ "$stretch" != "$rest" ] || stretch=1
    flite -voice "$name" --setf duration_stretch="$stretch" -t "$text" -o "$raw"
    ;;
festival)
    printf '%s\n' "$text" | text2wave -eval "(voice_$rest)" -o "$raw" >/dev/null
    ;;
*)
    echo "source-voice.sh: unknown voice $voice" >&2
    exit 2
    ;;
esac
sox "$raw" -D -b 16 -c 1 "$out" vol 0.7 rate 8000
rm -f "$raw"
