#!/usr/bin/env bash
# Builds build-windows/quenderlin.exe (and the test receiver) with the MinGW-w64 cross compiler.
#
# Installs the cross compiler and Wine, builds the libraries that Debian does not ship for MinGW
# from Debian's own source packages into a cache outside the work tree, and reuses that cache on
# the next run: OpenSSL's libcrypto and libcurl (static, in prefix/), libqrencode (static, in
# qrencode/) and Qt 6 Core, Gui and Widgets (DLLs and the windows platform plugin, in qt6/).
#
#   scripts/build-windows.sh            install, build the libraries if needed, build the program
#   scripts/build-windows.sh --deps     only install and build the libraries
#   QUENDERLIN_WIN_CACHE=DIR            the cache (default: ~/.cache/quenderlin-win)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${QUENDERLIN_WIN_CACHE:-$HOME/.cache/quenderlin-win}
prefix=$cache/prefix
qt_prefix=$cache/qt6
qrencode_prefix=$cache/qrencode
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
host=x86_64-w64-mingw32

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }

install_packages() {
  local pkgs=(cmake make ninja-build dpkg-dev ccache g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
              libboost-dev nlohmann-json3-dev qt6-base-dev-tools wine wine64 xvfb python3
              python3-cryptography)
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

# Runs "$@" holding the lock $cache/$1.lock, so that two builds sharing the cache never build the
# same library at once; the second finds it present when its turn comes.
locked() {
  local name=$1
  shift
  mkdir -p "$cache"
  (
    flock 9
    "$@"
  ) 9>"$cache/$name.lock"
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
    # first one that downloads wins. When only Debian's packaging part is missing, the upstream
    # tarball that came with it is unpacked alone (the build needs no Debian patch).
    local v orig
    for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -V -r -u); do
      (cd "$cache/src" && apt-get source -qq "$pkg=$v" >/dev/null 2>&1) && break
      orig=$(find "$cache/src" -maxdepth 1 -name "${pkg}_$(echo "$v" | sed 's/^[0-9]*://; s/-[^-]*$//').orig.tar.*" ! -name '*.asc' | head -n1)
      if [ -n "$orig" ] && tar -xf "$orig" -C "$cache/src"; then break; fi
      rm -rf "${cache:?}/src/$pkg"[-_]*
    done
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "cannot fetch Debian's source package $pkg" >&2; exit 1; }
  echo "$dir"
}

# Copies a library staged under $1 (installed there with DESTDIR) into the shared prefix, once it
# is whole.
install_staged() {
  local stage=$1
  mkdir -p "$prefix"
  cp -a "$stage$prefix/." "$prefix/"
  rm -rf "$stage"
}

# libcrypto alone (the program's TLS is libcurl's, through Schannel), with the algorithms that
# nothing here uses left out; SHA-2, AES-GCM, X25519, HKDF and the random generator stay.
OPENSSL_OFF=(no-shared no-tests no-legacy no-engine no-comp no-ui-console no-aria no-bf no-camellia
             no-cast no-des no-idea no-md4 no-mdc2 no-rc2 no-rc4 no-rmd160 no-seed no-sm2 no-sm3
             no-sm4 no-whirlpool no-siphash no-dsa no-ec2m no-srp no-cms no-ts no-ocsp no-ct)

build_openssl() {
  [ -f "$prefix/lib64/libcrypto.a" ] || [ -f "$prefix/lib/libcrypto.a" ] && return
  local src stage=$cache/openssl-stage
  src=$(fetch_source openssl)
  echo "Building OpenSSL (libcrypto) from $src"
  rm -rf "$stage"
  (cd "$src" &&
   logged openssl-configure ./Configure mingw64 "${OPENSSL_OFF[@]}" --prefix="$prefix" --libdir=lib \
                                       --cross-compile-prefix=$host- &&
   logged openssl-headers make -j "$jobs" build_generated &&
   logged openssl-build make -j "$jobs" libcrypto.a)
  # make's install targets would build libssl too: the library and the headers are copied.
  mkdir -p "$stage$prefix/lib" "$stage$prefix/include/openssl"
  cp "$src/libcrypto.a" "$stage$prefix/lib/"
  cp "$src"/include/openssl/*.h "$stage$prefix/include/openssl/"
  install_staged "$stage"
}

# HTTP only, TLS through the Windows certificate store (Schannel), no optional compression or
# name libraries: the updater fetches one manifest and one installer.
build_curl() {
  [ -f "$prefix/lib/libcurl.a" ] && return
  local src
  src=$(fetch_source curl)
  echo "Building libcurl from $src"
  rm -rf "$cache/curl-build" "$cache/curl-stage"
  logged curl-configure cmake -S "$src" -B "$cache/curl-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF
  logged curl-build cmake --build "$cache/curl-build" -j "$jobs"
  DESTDIR=$cache/curl-stage logged curl-install cmake --install "$cache/curl-build"
  install_staged "$cache/curl-stage"
  rm -rf "$cache/curl-build"
}

# Static, no command-line tool: the pairing window's QR code. In a prefix of its own, like Qt.
build_qrencode() {
  [ -f "$qrencode_prefix/lib/libqrencode.a" ] && return
  local src
  src=$(fetch_source qrencode)
  echo "Building libqrencode from $src"
  local build=$cache/qrencode-build.$$ stage=$cache/qrencode-stage.$$
  rm -rf "$build" "$stage"
  logged qrencode-configure cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qrencode_prefix" -DBUILD_SHARED_LIBS=OFF \
    -DWITH_TOOLS=OFF -DWITH_TESTS=OFF -DWITHOUT_PNG=ON
  logged qrencode-build cmake --build "$build" -j "$jobs"
  DESTDIR=$stage logged qrencode-install cmake --install "$build"
  mv "$stage$qrencode_prefix" "$qrencode_prefix"
  rm -rf "$build" "$stage"
}

# Qt 6 for MinGW from Debian's qt6-base source: Core, Gui, Widgets and the windows platform plugin
# as DLLs (LGPL: a user can replace them), the C and C++ runtimes linked into each, so that nothing
# but Windows' own DLLs is needed beside them. moc, rcc and uic are the host's (qt6-base-dev-tools,
# the same version). Installed into a prefix of its own; the build tree (about 2 GB) is removed.
# Optimised for size, and without the modules, widgets and dialogs that the program never shows
# (QT_FEATURES_OFF below), which also makes the cold build a fifth shorter.
#   - with opengl off, dynamicgl (the choice of OpenGL library at run time) must go off too, or the
#     windows plugin asks for OpenGL classes that are not built;
#   - with direct2d off the windows plugin still reaches for the DirectWrite font database, which
#     is then not built: directwrite3 goes off too (GDI is the default font engine anyway);
#   - Debian's +dfsg tarball drops src/3rdparty/wintab, which the tablet support includes;
#   - mainwindow (for the toolbar, which Widgets' compatibility file includes), inputdialog and
#     textedit (for the vista style) and regularexpression (Qt's configure fails without it) stay.
QT_FEATURES_OFF=(
  network sql testlib printsupport concurrent xml dbus opengl dynamicgl vulkan icu jpeg gif zstd glib
  direct2d directwrite3 tabletevent
  system_zlib system_pcre2 system_png system_harfbuzz system_freetype system_doubleconversion
  # Core and Gui
  xmlstream xmlstreamreader xmlstreamwriter process sharedmemory systemsemaphore filesystemwatcher
  mimetype mimetype_database jalalicalendar hijricalendar islamiccivilcalendar
  pdf textodfwriter textmarkdownreader textmarkdownwriter movie filesystemmodel
  undocommand undostack undogroup
  # Widgets
  graphicsview graphicseffect mdiarea dockwidget toolbox statusbar calendarwidget datetimeedit dial
  lcdnumber splashscreen undoview columnview datawidgetmapper fontcombobox keysequenceedit
  syntaxhighlighter textbrowser style_stylesheet
  filedialog fscompleter colordialog fontdialog wizard errormessage progressdialog
)

# Leaves out of Qt's build what no Windows build of the program loads: the minimal and offscreen
# platform plugins with the framebuffer helpers, and HarfBuzz's font subsetter, which Qt never
# calls. HarfBuzz is compiled as one translation unit, as its own harfbuzz.cc is meant to be:
# its ~80 files each parse the same large template headers, and one unit takes a fifth of the
# processor time (33 s against 177 s). Run once on the unpacked source (a second run changes
# nothing).
trim_qt_source() {
  local src=$1 harfbuzz=$1/src/3rdparty/harfbuzz-ng/CMakeLists.txt
  sed -i -E '/^ *add_subdirectory\((minimal|offscreen)\)$/d' "$src/src/plugins/platforms/CMakeLists.txt"
  sed -i -E '/^ *add_subdirectory\((devicediscovery|fbconvenience)\)$/d' "$src/src/platformsupport/CMakeLists.txt"
  sed -i -E '/^ *src\/hb-subset[a-z0-9-]*\.cc( |$)/d' "$harfbuzz"
  grep -q UNITY_BUILD "$harfbuzz" ||
    echo 'set_target_properties(BundledHarfbuzz PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)' >>"$harfbuzz"
}

build_qt() {
  [ -f "$qt_prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] && return
  local src
  src=$(fetch_source qt6-base)
  echo "Building Qt 6 (Core, Gui, Widgets) from $src; this takes a few minutes"
  trim_qt_source "$src"
  # A fixed build directory (under the lock): a build that was stopped goes on where it was.
  local build=$cache/qt6-build stage=$cache/qt6-stage
  rm -rf "$stage"
  local features=()
  for f in "${QT_FEATURES_OFF[@]}"; do features+=("-DFEATURE_$f=OFF"); done
  logged qt6-configure cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_SHARED_LINKER_FLAGS=-static -DCMAKE_MODULE_LINKER_FLAGS=-static \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_optimize_size=ON -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_png=ON \
    "${features[@]}"
  logged qt6-build cmake --build "$build" -j "$jobs"
  DESTDIR=$stage logged qt6-install cmake --install "$build"
  # Moved into place whole, so that a build that fails half-way leaves no half prefix behind.
  mv "$stage$qt_prefix" "$qt_prefix"
  rm -rf "$build" "$stage"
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

# The program's objects go through ccache (its cache in $cache/ccache): the next release's build
# (scripts/package-windows.sh --next) differs from this one only in the files that hold the
# version, and takes the others from there.
build_program() {
  export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$root
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DQUENDERLIN_WIN_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DQUENDERLIN_GUI=ON -DQUENDERLIN_TESTS=OFF -DQUENDERLIN_HEADER_CHECKS=OFF >/dev/null
  cmake --build build-windows -j "$jobs"
}

install_packages
enable_sources
export QUENDERLIN_WIN_DEPS=$prefix
# Every step that writes into the cache holds its lock: the source tree, build tree and staging
# directory of a library are fixed names, which a second build would otherwise remove or
# rebuild under the first.
locked headers link_header_libraries
# The libraries do not need one another, so they build side by side: their configure steps,
# libcurl's and Qt's above all, run on one core, and the others' compilers take the rest.
pids=()
for lib in openssl:build_openssl curl:build_curl qrencode:build_qrencode qt6:build_qt; do
  locked "${lib%%:*}" "${lib#*:}" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
[ "${1:-}" = --deps ] && exit 0
build_program
echo "built build-windows/quenderlin.exe"
