#!/bin/sh
# The browser clock's tests: the native suite built for WebAssembly and run
# under Node, then the page in headless Chromium (tests/web).
set -e
cd "$(dirname "$0")/.."
scripts/web-build.sh

echo "== native tests in the web tree, under Node"
# Left out, for what the web platform lacks (each is covered natively):
# threads (the audio engine's thread; the page has none), a FIFO to stand
# for a file that cannot be read, and time zones set through TZ (the
# browser tests change the zone through the browser instead).
(cd build/web && ctest -j2 --output-on-failure -E \
    'AudioEngine.StartAndStopTwiceWithoutASoundDevice|AudioEngineThreads|AFileThatIsThereButCannotBeReadSaysSo|DaylightSavingChangesRingAnAlarmOnce')

if [ -d tests/web ]; then
    echo "== the page in headless Chromium"
    (cd tests/web && npm ci --no-audit --no-fund > /dev/null && node --test --test-concurrency=1)
fi
