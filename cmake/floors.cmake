# The floors of src/: one static library per folder, each linking only the floors below it.
#
# A floor's headers are reached as "<folder>/name.hpp" through an include root of its own in the
# build tree (build/floors/<folder>/<folder> is a link to src/<folder>), and a library sees only
# its own root and those of the floors it links. So an include that runs up a floor finds no
# file and fails to build, instead of compiling and waiting for a link error.
#
#   base < security, input < net ; base, security < system ; all of them < app < ui

set(QUENDERLIN_FLOOR_ROOT ${CMAKE_BINARY_DIR}/floors)

function(quenderlin_floor_include_root folder out)
  set(root ${QUENDERLIN_FLOOR_ROOT}/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# quenderlin_floor(<folder> [DEPENDS <floor libraries and third-party targets>...])
# makes quenderlin_<folder> from src/<folder>/*.cpp, chosen by platform suffix.
function(quenderlin_floor folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  quenderlin_collect_sources(sources ${folder})
  list(FILTER sources EXCLUDE REGEX "/src/app/main\\.cpp$")
  quenderlin_floor_include_root(${folder} root)
  add_library(quenderlin_${folder} STATIC ${sources})
  target_include_directories(quenderlin_${folder} PUBLIC ${root})
  target_link_libraries(quenderlin_${folder} PUBLIC ${arg_DEPENDS})
  quenderlin_warnings(quenderlin_${folder})
endfunction()
