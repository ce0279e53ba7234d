#!/usr/bin/env bash
# Configures and builds into build/ (the program is build/quenderlin). Extra arguments go to CMake.
#
#   scripts/build.sh [--no-debug-info] [CMake arguments...]
#
# On a Debian machine the build carries Debian's hardening flags (dpkg-buildflags with
# hardening=+all), so that the program the tests run is the one that scripts/package-deb.sh
# packages from this same build/.
#
# --no-debug-info builds the same optimised code without debug information, with a fifth less
# compile time: GCC's -g never changes the code it makes, and the package strips it anyway.
# The test command builds this way; keep the default for a build whose crash log addr2line reads.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type_flags="-O2 -g -DNDEBUG"
if [ "${1:-}" = --no-debug-info ]; then
  build_type_flags="-O2 -DNDEBUG"
  export DEB_CXXFLAGS_MAINT_STRIP=-g
  shift
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$build_type_flags")
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  flags+=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
          -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
          -DCMAKE_MODULE_LINKER_FLAGS="$ldflags")
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" "$@" >/dev/null
cmake --build build -j "$jobs"
