#!/bin/sh
# Sets up the machine, builds Quillomat and makes the release files:
# build/Quillomat-VERSION.zip, the distribution folder (Quillomat.exe, roms/
# with the open ROM set, README.txt for users) as one Quillomat folder, and
# build/Quillomat-web-VERSION.zip, the browser clock as one static folder
# (Quillomat-web/) that any web server can host.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
version=$(sed -n 's/^project(Quillomat VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cp "build/win/Quillomat-$version.zip" "build/Quillomat-$version.zip"
scripts/web-build.sh
NODE_PATH=/usr/share/nodejs cmake --build build/web --target web_zip > /dev/null
cp "build/web/Quillomat-web-$version.zip" "build/Quillomat-web-$version.zip"
echo "build/Quillomat-$version.zip"
echo "build/Quillomat-web-$version.zip"
