#!/bin/sh
# What Quillomat costs the PC under Wine: the CPU time of Quillomat.exe and
# of the wine server over a minute, with the sound going to an ALSA file
# capture (a sound device that plays in real time to a file), on a private
# X display. Not a test: a measurement, for the developer.
#   scripts/idle_cpu.sh [idle|talking|alarm] [DIST-FOLDER] [SECONDS]
# idle: the program left alone; talking: Alt+T (Speak time) every 5 s;
# alarm: alarm 1 ringing through the minute (the clock set to 6:59:45 at
# start, Follow PC clock off, the alarm at 7:00).
# Prints the time of each of Quillomat's threads that ran: the window thread
# (marked; it runs the 200 ms tick), the audio thread, which starts next,
# and Wine's own behind the open sound device.
# Needs the Windows build (scripts/build.sh); installs xdotool if missing
# (scripts/setup.sh measure).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh measure
mode="${1:-idle}"
dist="${2:-$(pwd)/build/win/dist/Quillomat}"
seconds="${3:-60}"
here="$(pwd)"
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. tests/win/sound_homes.sh
sound_homes "$work"
cp -r "$dist" "$work/Quillomat"
if [ "$mode" = alarm ]; then
    offset=$(($(date -d "today 06:59:45" +%s) - $(date +%s)))
    printf '{\n  "follow_pc_clock": false,\n  "offset_seconds": %s,\n  "alarm1_hour": 7,\n  "alarm1_minute": 0,\n  "alarm1_on": true\n}\n' \
        "$offset" > "$work/Quillomat/settings.json"
fi
# A prefix of its own, so that the Windows tests find theirs as they made it.
export WINEPREFIX="${WINEPREFIX:-$here/build/win/measure-prefix}" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$work/sound"
wineserver -w || true
display=:$((120 + $$ % 50))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
sleep 2
(cd "$work/Quillomat" && wine Quillomat.exe >/dev/null 2>&1 &)
sleep 20 # start-up, and the first two seconds of silence

# User and system time of a process, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
program=$(pgrep -f 'Quillomat.exe' | head -1)
server=$(pgrep wineserver | head -1)
[ -n "$program" ] && [ -n "$server" ] || { echo "Quillomat did not start"; exit 1; }
p0=$(ticks "$program")
s0=$(ticks "$server")
threads() { for t in /proc/"$program"/task/*; do echo "${t##*/} $(ticks "$program/task/${t##*/}")"; done; }
threads | sort > "$work/threads0"
elapsed=0
pressed=0
while [ "$elapsed" -lt "$seconds" ]; do
    if [ "$mode" = talking ] && [ $((elapsed % 5)) -eq 0 ]; then
        if xdotool search --name "^Quillomat" windowfocus --sync key alt+t >/dev/null 2>&1; then
            pressed=$((pressed + 1))
        fi
    fi
    sleep 1
    elapsed=$((elapsed + 1))
done
p1=$(ticks "$program")
s1=$(ticks "$server")
threads | sort > "$work/threads1"
hz=$(getconf CLK_TCK)
awk -v mode="$mode" -v s="$seconds" -v p=$((p1 - p0)) -v w=$((s1 - s0)) -v hz="$hz" 'BEGIN {
    printf "%s, %d s: Quillomat.exe %.2f s, wineserver %.2f s, together %.2f s of CPU\n",
        mode, s, p / hz, w / hz, (p + w) / hz }'
# Threads that came and went in the minute (Wine's own, behind the sound
# device while it is open) are not listed: the rest of the process's time.
join -a 2 -e 0 -o 0,1.2,2.2 "$work/threads0" "$work/threads1" |
    awk -v program="$program" -v hz="$hz" -v total=$((p1 - p0)) '
    $3 > $2 { listed += $3 - $2
              printf "  thread %s%s: %.2f s\n", $1, ($1 == program ? " (window)" : ""), ($3 - $2) / hz }
    END { printf "  threads that ended within the minute: %.2f s\n", (total - listed) / hz }'
[ "$mode" != talking ] || echo "Speak time pressed $pressed times"
echo "sound played: $(($(stat -c %s "$work/capture.raw" 2>/dev/null || echo 0) / 96000)) s"
wineserver -k || true
