#!/usr/bin/env bash
# Builds the Debian package with CPack: dist/quenderlin_<version>_amd64.deb.
#
# The package comes from a build of its own (build-deb/: Debian's hardening flags from
# dpkg-buildflags, no tests) and is checked with lintian, desktop-file-validate and
# appstreamcli validate --no-net (without --no-net the validator would fetch the home page).
#   scripts/package-deb.sh            build, package, check
#   scripts/package-deb.sh --no-check build and package only
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8

scripts/install-deps.sh build
pkgs=(dpkg-dev file lintian desktop-file-utils appstream)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=None -DQUENDERLIN_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-deb -j "$jobs"
(cd build-deb && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-deb/CMakeCache.txt)
deb=dist/quenderlin_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
echo "built $deb ($(stat -c %s "$deb") bytes)"

[ "${1:-}" = --no-check ] && exit 0
scripts/check-deb.sh "$deb"
