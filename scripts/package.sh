#!/bin/sh
# Sets up the machine, builds Quillomat and makes the release file
# build/Quillomat-VERSION.zip: the distribution folder (Quillomat.exe, roms/
# with the open ROM set, README.txt for users) as one Quillomat folder.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
version=$(sed -n 's/^project(Quillomat VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cp "build/win/Quillomat-$version.zip" "build/Quillomat-$version.zip"
echo "build/Quillomat-$version.zip"
