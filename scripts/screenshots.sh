#!/bin/sh
# Screenshots of the main and Experiments windows at 96, 120 and 144 dpi on
# a 1366 x 768 screen, under Wine and Xvfb, into build/screenshots. For
# looking at the layout; not part of the tests. Installs xdotool and
# ImageMagick if missing.
#
#   scripts/screenshots.sh [DPI ...]
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh measure
dist="$(pwd)/build/win/dist/Quillomat"
out="$(pwd)/build/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for dpi in ${*:-96 120 144}; do
    export WINEPREFIX="$work/prefix-$dpi"
    cp -r "$dist" "$work/app-$dpi"
    printf '{\n  "power_up_garbage": false\n}\n' > "$work/app-$dpi/settings.json"
    xvfb-run -a -s "-screen 0 1366x768x24" sh -c "
        wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f > /dev/null 2>&1
        wineserver -w
        cd '$work/app-$dpi' && wine Quillomat.exe &
        for i in \$(seq 60); do
            xdotool search --name 'Quillomat - VoxClock 3' > /dev/null 2>&1 && break
            sleep 0.5
        done
        sleep 3
        import -window root '$out/main-$dpi.png'
        xdotool key alt+x || true
        sleep 3
        import -window root '$out/experiments-$dpi.png'
        # Shift+Tab from the first field to the last control: a window
        # taller than the screen scrolls it into view.
        xdotool key shift+Tab
        sleep 1
        import -window root '$out/experiments-last-$dpi.png'
        wineserver -k
    "
    echo "$out/main-$dpi.png $out/experiments-$dpi.png"
done
