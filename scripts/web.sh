#!/bin/sh
# Builds the browser clock and serves it on 127.0.0.1 at a free port (or
# PORT), printing the address to open.
set -e
cd "$(dirname "$0")/.."
scripts/web-build.sh
exec node web/serve.mjs build/web/site "${PORT:-0}"
