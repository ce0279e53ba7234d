#!/usr/bin/env bash
# Configures and builds into build/ (the program is build/quenderlin). Extra arguments go to CMake.
#
# On a Debian machine the build carries Debian's hardening flags (dpkg-buildflags with
# hardening=+all), so that the program the tests run is the one that scripts/package-deb.sh
# packages from this same build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
flags=()
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  flags=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
         -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
         -DCMAKE_MODULE_LINKER_FLAGS="$ldflags")
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" "$@" >/dev/null
cmake --build build -j "$jobs"
