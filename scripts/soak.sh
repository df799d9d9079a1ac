#!/bin/sh
# A long run of the open firmware, outside the test command: 25 emulated
# hours with both alarms on. Each alarm must ring once a day (and give up
# after its hour), and the clock must end on the mains' time to the second.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh > /dev/null
out=$(build/native/quillrun --roms build/native/roms --no-power-up-noise \
    --time 2026-12-16T06:59:50 --alarm 1@07:00 --alarm 2@19:30 \
    --seconds 90000 --watch 0x7F --ram-dump)
rings1=$(echo "$out" | grep -c "ram 7F: B" || true)
rings2=$(echo "$out" | grep -c "ram 7F: 7" || true)
time=$(echo "$out" | grep "^X0:" | awk '{print $9 $8 ":" $7 $6 ":" $5 $4}')
flags=$(echo "$out" | grep "^X0:" | awk '{print $12}')
echo "alarm 1 rang $rings1 times, alarm 2 $rings2 times; the clock ends at $time (flags $flags)"
# 06:59:50 + 25 h = 07:59:50 the next day: alarm 1 rings twice (7:00 on
# both days), alarm 2 once.
[ "$rings1" = 2 ] && [ "$rings2" = 1 ] && [ "$time" = "07:59:50" ] && [ "$flags" -lt 8 ] \
    && echo "Soak passed." && exit 0
echo "Soak failed."
exit 1
