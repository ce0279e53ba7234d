# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, so that
# std::thread and std::mutex work). The libraries that Debian does not ship for MinGW live in one
# prefix: QUENDERLIN_WIN_DEPS (environment or cache variable), by default the cache that
# scripts/build-windows.sh fills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

if(NOT QUENDERLIN_WIN_DEPS)
  if(DEFINED ENV{QUENDERLIN_WIN_DEPS})
    set(QUENDERLIN_WIN_DEPS $ENV{QUENDERLIN_WIN_DEPS})
  else()
    set(QUENDERLIN_WIN_DEPS $ENV{HOME}/.cache/quenderlin-win/prefix)
  endif()
endif()
# Qt 6 for MinGW (DLLs, built by scripts/build-windows.sh) and the static libqrencode each live in
# a prefix of their own beside that one; Qt's moc, rcc and uic are the host's (same version).
get_filename_component(quenderlin_win_cache ${QUENDERLIN_WIN_DEPS} DIRECTORY)
if(NOT QUENDERLIN_WIN_QT)
  set(QUENDERLIN_WIN_QT ${quenderlin_win_cache}/qt6)
endif()
set(quenderlin_win_qrencode ${quenderlin_win_cache}/qrencode)
# try_compile projects read this file again; hand the prefixes on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENDERLIN_WIN_DEPS QUENDERLIN_WIN_QT)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${QUENDERLIN_WIN_DEPS} ${QUENDERLIN_WIN_QT} ${quenderlin_win_qrencode})
if(EXISTS ${QUENDERLIN_WIN_QT}/lib/cmake/Qt6)
  set(QT_HOST_PATH /usr)
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE host_multiarch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${host_multiarch}/cmake)
endif()
# pkg-config looks at the cross prefixes alone: the host's .pc files describe Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${quenderlin_win_qrencode}/lib/pkgconfig:${QUENDERLIN_WIN_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 API level, wide-character Win32 calls, and every library linked in statically.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Static OpenSSL and the Boost headers from the prefix, not from a system that has none.
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(OPENSSL_ROOT_DIR ${QUENDERLIN_WIN_DEPS})
set(Boost_NO_BOOST_CMAKE ON)
set(BOOST_INCLUDEDIR ${QUENDERLIN_WIN_DEPS}/include)

# -O2 as in the native RelWithDebInfo build. GCC 12 for MinGW reports a false -Wrestrict inside
# std::string's operator+ with a literal on the left (GCC bug 105329); that one warning is off.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-restrict")
