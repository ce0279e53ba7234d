#!/usr/bin/env bash
# Builds the Debian package with CPack: dist/quenderlin_<version>_amd64.deb.
#
# The package is made from build/ (scripts/build.sh, which carries Debian's hardening flags from
# dpkg-buildflags): the program that the tests run is the one packaged. It is checked with
# lintian, desktop-file-validate and appstreamcli validate --no-net (without --no-net the
# validator would fetch the home page).
#   scripts/package-deb.sh                 build, package, check
#   scripts/package-deb.sh --no-check      build and package only
#   scripts/package-deb.sh --no-debug-info build/ as scripts/build.sh --no-debug-info makes it
set -euo pipefail
cd "$(dirname "$0")/.."
check=on
build_args=()
for arg in "$@"; do
  case "$arg" in
    --no-check) check=off ;;
    --no-debug-info) build_args+=(--no-debug-info) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done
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

scripts/build.sh "${build_args[@]}"
(cd build && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/CMakeCache.txt)
deb=dist/quenderlin_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
echo "built $deb ($(stat -c %s "$deb") bytes)"

[ "$check" = off ] && exit 0
scripts/check-deb.sh "$deb"
