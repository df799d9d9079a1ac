#!/bin/sh
# Runs the black-box driver against the distribution folder's Quillomat.exe
# under Wine on a private X display (Xvfb): first with a HOME whose
# .asoundrc makes ALSA's default device a file capture, so the driver can
# hear what the program said; then with no ALSA device at all, for the
# program's no-sound-device path. The release zip is unzipped into a fresh
# folder, from which the driver starts the program as a user would.
# usage: run_ui_driver.sh DRIVER.exe QUILLOMAT.exe ROMS-FOLDER QUILLRUN.exe RELEASE.zip
#        [gtest flags]
set -e
driver="$1"
exe="$2"
roms="$3"
quillrun="$4"
release=$(realpath "$5")
shift 5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

. "$here/sound_homes.sh"
sound_homes "$work"
mkdir "$work/release"
(cd "$work/release" && cmake -E tar xf "$release")

# The Windows name of a file: Wine's Z: drive is the root folder. (Asking
# winepath would start a wine server and desktop without the X display.)
winepath() { printf 'Z:%s' "$(realpath -m "$1")" | tr / '\\'; }

run() {
    # A wine server left over from a run without a display would serve
    # this one without its desktop; wait until it has gone.
    wineserver -w || true
    home="$1"
    shift
    HOME="$home" xvfb-run -a ${QUILL_XVFB_ARGS:-} -s "-screen 0 1280x1024x24" wine "$driver" \
        --exe "$(winepath "$exe")" --roms "$(winepath "$roms")" \
        --capture "$(winepath "$work/capture.raw")" --quillrun "$(winepath "$quillrun")" \
        --release "$(winepath "$work/release/Quillomat")" "$@"
}

status=0
run "$work/sound" "--gtest_filter=-NoSoundDevice.*" "$@" || status=1
run "$work/nosound" "--gtest_filter=NoSoundDevice.*" "$@" || status=1
exit $status
