#!/bin/sh
# Runs a Windows test program under Wine with a private prefix in the build
# tree, so that tests never touch the user's own Wine set-up.
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
