#!/usr/bin/env bash
# Compiles every Windows-only source with the MinGW-w64 cross compiler (syntax and types only),
# so that Windows code that this machine cannot run still has to build.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || cxx=x86_64-w64-mingw32-g++
shopt -s nullglob globstar
files=()
# The desktop's Windows files need Qt built for MinGW, which exists only when the Windows libraries
# could be built: then the real Windows build compiles them, and this check leaves them out.
for f in "$src"/**/*_win32.cpp; do
  case "$f" in "$src"/ui/*) continue ;; esac
  files+=("$f")
done
[ ${#files[@]} -gt 0 ] || { echo "no Windows sources"; exit 0; }
# Header-only libraries that the Windows build shares with this one, without the host's C headers.
inc=$(mktemp -d)
trap 'rm -rf "$inc"' EXIT
ln -s /usr/include/nlohmann "$inc/nlohmann"
ln -s /usr/include/boost "$inc/boost"
for curl in /usr/include/curl /usr/include/*/curl; do
  [ -d "$curl" ] && { ln -s "$curl" "$inc/curl"; break; }
done
# The product header that CMake generates from the project's version.
version=$(sed -n 's/^  set(QUENDERLIN_VERSION \([0-9.]*\))$/\1/p' "$src/../CMakeLists.txt")
mkdir -p "$inc/base"
sed -e "s/@PROJECT_VERSION@/$version/g" -e 's/@QUENDERLIN_[A-Z_]*_URL@//g' "$src/base/product.hpp.in" >"$inc/base/product.hpp"
status=0
for f in "${files[@]}"; do
  if ! "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 \
      -I"$src" -I"$inc" -isystem "$inc" "$f"; then
    echo "FAILED: ${f#$src/}"
    status=1
  fi
done
[ $status -eq 0 ] && echo "${#files[@]} Windows sources compile"
exit $status
