# Sourced by the Windows test scripts. sound_homes WORK makes two HOME
# folders for Wine's ALSA sound driver: WORK/sound, whose default device is
# a file capture (over a null device) into WORK/capture.raw, so a test can
# hear exactly what was played; and WORK/nosound, with no device at all.
# The capture goes through a pipe that appends, so that a program that
# closes the device while it is quiet and opens it again adds to the file
# rather than starting it afresh.
sound_homes() {
    mkdir -p "$1/sound" "$1/nosound"
    cat > "$1/sound/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "| cat >> '$1/capture.raw'"
    format "raw"
}
ASOUND
    cat > "$1/nosound/.asoundrc" <<ASOUND
pcm.!default {
    type hw
    card 99
}
ctl.!default {
    type hw
    card 99
}
ASOUND
}
