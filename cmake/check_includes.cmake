# cmake -DSTAMP=<file> -DFILES=<a;b;...> -P check_includes.cmake
# Fails when a source or header of src/ includes a path that climbs with "../": a file reaches
# another folder's header as "<folder>/name.hpp", through the include roots that its floor may see.
set(bad)
foreach(file IN LISTS FILES)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND bad "${file}: ${line}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "an include climbs out of its folder with \"../\" (name it as \"<folder>/name.hpp\"):\n  ${text}")
endif()
file(TOUCH ${STAMP})
