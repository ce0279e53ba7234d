# The floors of src/: one static library per folder, each linking only the floors below it.
#
# A floor's headers are reached as "<folder>/name.hpp" through an include root of its own in the
# build tree (build/floors/<folder>/<folder> is a link to src/<folder>), and a library sees only
# its own root and those of the floors it links. So an include that runs up a floor finds no
# file and fails to build, instead of compiling and waiting for a link error.
#
#   base < security, input < net ; base, security < system ; all of them < app < ui

set(QUENDERLIN_FLOOR_ROOT ${CMAKE_BINARY_DIR}/floors)
# The sanitizer builds and the Windows build leave the header checks to the normal build: their
# headers are the same (no floor has a header of its own for Windows; one that comes would be
# checked only where it compiles, so the Windows build would then turn this back on).
option(QUENDERLIN_HEADER_CHECKS "Compile each header of src/ on its own, against its floor alone" ON)

function(quenderlin_floor_include_root folder out)
  set(root ${QUENDERLIN_FLOOR_ROOT}/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# quenderlin_floor_checks(<target> <folder> <include root> <sources>...)
# Headers obey their floor too: each header of src/<folder> is in the target's header set, and
# CMake compiles each one on its own (in a file that includes only it, with nothing but the
# target's usage requirements), as part of the normal build. A header that includes a floor
# above, or leans on an include it does not make itself, fails there. A build step also refuses
# any include that climbs with "../" (which would reach past the include roots).
function(quenderlin_floor_checks target folder root)
  quenderlin_collect_headers(headers ${folder})
  list(TRANSFORM headers PREPEND ${root}/${folder}/)
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${root} FILES ${headers})
  if(NOT TARGET quenderlin_header_checks)
    add_custom_target(quenderlin_header_checks ALL)
  endif()
  if(QUENDERLIN_HEADER_CHECKS)
    set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
    add_dependencies(quenderlin_header_checks ${target}_verify_interface_header_sets)
  endif()

  set(scanned ${ARGN})
  file(GLOB_RECURSE own_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.hpp)
  list(APPEND scanned ${own_headers})
  set(stamp ${CMAKE_BINARY_DIR}/floors/${folder}.includes-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} "-DFILES=${scanned}" -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${scanned} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of src/${folder}" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# quenderlin_floor(<folder> [DEPENDS <floor libraries and third-party targets>...])
# makes quenderlin_<folder> from src/<folder>/*.cpp, chosen by platform suffix.
function(quenderlin_floor folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  quenderlin_collect_sources(sources ${folder})
  # The entry points of the programs (quenderlin, and quenderlin.com on Windows).
  list(FILTER sources EXCLUDE REGEX "/src/app/(main|console_companion_win32)\\.cpp$")
  quenderlin_floor_include_root(${folder} root)
  add_library(quenderlin_${folder} STATIC ${sources})
  target_include_directories(quenderlin_${folder} PUBLIC ${root})
  target_link_libraries(quenderlin_${folder} PUBLIC ${arg_DEPENDS})
  quenderlin_warnings(quenderlin_${folder})
  quenderlin_floor_checks(quenderlin_${folder} ${folder} ${root} ${sources})
endfunction()
