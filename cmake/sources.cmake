# Sources are found by folder (with its sub-folders) and chosen by platform suffix, so that adding a
# file needs no edit here:
#   *_win32.cpp  only on Windows        *_posix.cpp  everywhere but Windows
#   *_x11.cpp    only on Linux (X11)    *_nowin.cpp  everywhere but Windows (same as _posix, for
#                                                    "not Windows" fallbacks that are not POSIX code)
#   *_macos.cpp  only on macOS          *_wayland.cpp only on Linux (Wayland)
#   *_linux.cpp  only on Linux (X11 or Wayland: code that serves or chooses between both)
# A header that only one platform's sources use (one that includes that platform's own headers)
# carries the same suffix, so that it is checked only where it compiles.

# Keeps from the list in `var` the files that this platform builds.
function(quenderlin_platform_filter var)
  set(files ${${var}})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_(posix|x11|wayland|linux|nowin|macos)\\.(cpp|hpp)$")
  else()
    list(FILTER files EXCLUDE REGEX "_win32\\.(cpp|hpp)$")
    if(APPLE)
      list(FILTER files EXCLUDE REGEX "_(x11|wayland|linux)\\.(cpp|hpp)$")
    else()
      list(FILTER files EXCLUDE REGEX "_macos\\.(cpp|hpp)$")
    endif()
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# quenderlin_collect_sources(<out> <folder>...): the .cpp files of src/<folder> for this platform.
function(quenderlin_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  quenderlin_platform_filter(result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# quenderlin_collect_headers(<out> <folder>): the .hpp files of src/<folder> for this platform,
# relative to src/<folder>.
function(quenderlin_collect_headers out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src/${folder}
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.hpp)
  quenderlin_platform_filter(found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
