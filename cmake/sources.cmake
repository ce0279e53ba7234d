# Sources are found by folder (with its sub-folders) and chosen by platform suffix, so that adding a
# file needs no edit here:
#   *_win32.cpp  only on Windows        *_posix.cpp  everywhere but Windows
#   *_x11.cpp    only on Linux (X11)    *_nowin.cpp  everywhere but Windows (same as _posix, for
#                                                    "not Windows" fallbacks that are not POSIX code)
#   *_macos.cpp  only on macOS          *_wayland.cpp only on Linux (Wayland)
function(quenderlin_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  if(WIN32)
    list(FILTER result EXCLUDE REGEX "_(posix|x11|wayland|nowin|macos)\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "_win32\\.cpp$")
    if(APPLE)
      list(FILTER result EXCLUDE REGEX "_(x11|wayland)\\.cpp$")
    else()
      list(FILTER result EXCLUDE REGEX "_macos\\.cpp$")
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
