#!/usr/bin/env bash
# Builds build-windows/quenderlin.exe (and the test receiver) with the MinGW-w64 cross compiler.
#
# Installs the cross compiler and Wine, builds the libraries that Debian does not ship for MinGW
# (OpenSSL's libcrypto and libcurl, both static) from Debian's own source packages into a cache
# outside the work tree, and reuses that cache on the next run.
#
#   scripts/build-windows.sh            install, build the libraries if needed, build the program
#   scripts/build-windows.sh --deps     only install and build the libraries
#   QUENDERLIN_WIN_CACHE=DIR            the cache (default: ~/.cache/quenderlin-win)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${QUENDERLIN_WIN_CACHE:-$HOME/.cache/quenderlin-win}
prefix=$cache/prefix
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
host=x86_64-w64-mingw32

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }

install_packages() {
  local pkgs=(cmake make dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
              libboost-dev nlohmann-json3-dev wine wine64 xvfb python3 python3-cryptography)
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  apt update -qq
  apt install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# `apt-get source` needs a deb-src entry; add one for the archive that apt already uses.
enable_sources() {
  if grep -rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  local main=/etc/apt/sources.list.d/debian.sources
  [ -f "$main" ] || { echo "no deb-src entry and no $main to copy one from" >&2; exit 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$main" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quenderlin-deb-src.sources >/dev/null
  apt update -qq
}

# Runs a build step with its output in $cache/$1.log, shown only when the step fails.
logged() {
  local log=$cache/$1.log
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "failed: $* (whole output in $log)" >&2
    return 1
  fi
}

# Unpacks Debian's source package $1 into $cache/src and prints the directory.
fetch_source() {
  local pkg=$1
  mkdir -p "$cache/src"
  local dir
  dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  if [ -z "$dir" ]; then
    # The archive may list a version whose files a mirror no longer holds: newest first, the
    # first one that downloads wins.
    local v
    for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -V -r -u); do
      (cd "$cache/src" && apt-get source -qq "$pkg=$v" >/dev/null 2>&1) && break
      rm -rf "${cache:?}/src/$pkg"[-_]*
    done
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "cannot fetch Debian's source package $pkg" >&2; exit 1; }
  echo "$dir"
}

build_openssl() {
  [ -f "$prefix/lib64/libcrypto.a" ] || [ -f "$prefix/lib/libcrypto.a" ] && return
  local src
  src=$(fetch_source openssl)
  echo "Building OpenSSL (libcrypto) from $src"
  (cd "$src" &&
   logged openssl-configure ./Configure mingw64 no-shared no-tests --prefix="$prefix" --libdir=lib \
                                       --cross-compile-prefix=$host- &&
   logged openssl-build make -j "$jobs" build_libs &&
   logged openssl-install make install_dev)
}

# HTTP only, TLS through the Windows certificate store (Schannel), no optional compression or
# name libraries: the updater fetches one manifest and one installer.
build_curl() {
  [ -f "$prefix/lib/libcurl.a" ] && return
  local src
  src=$(fetch_source curl)
  echo "Building libcurl from $src"
  rm -rf "$cache/curl-build"
  logged curl-configure cmake -S "$src" -B "$cache/curl-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF
  logged curl-build cmake --build "$cache/curl-build" -j "$jobs"
  logged curl-install cmake --install "$cache/curl-build"
  rm -rf "$cache/curl-build"
}

# The header-only libraries come from Debian's own packages, seen through a prefix of their own so
# that the cross compiler never sees the host's C headers in /usr/include.
link_header_libraries() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  ln -sfn /usr/include/boost "$prefix/include/boost"
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
  rm -rf "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"
}

build_program() {
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DQUENDERLIN_WIN_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQUENDERLIN_GUI=OFF -DQUENDERLIN_TESTS=OFF >/dev/null
  cmake --build build-windows -j "$jobs"
}

install_packages
enable_sources
export QUENDERLIN_WIN_DEPS=$prefix
link_header_libraries
build_openssl
build_curl
[ "${1:-}" = --deps ] && exit 0
build_program
echo "built build-windows/quenderlin.exe"
