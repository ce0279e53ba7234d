# Client code for the Wayland protocols kept in protocols/, made by wayland-scanner at build time.
# quenderlin_wayland_protocols(target) adds the generated code and its include folder.
#
# The scanner writes C. Each file is compiled as C++ inside `extern "C"`, after its header (whose
# declarations give the interface objects external linkage there), so that the project needs no
# C compiler of its own next to the C++ one (a second compiler would bring its own sanitizer
# runtime into the sanitizer builds).
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)  # the RemoteDesktop portal over GDBus
pkg_get_variable(WAYLAND_SCANNER_FROM_PKG wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS ${WAYLAND_SCANNER_FROM_PKG} REQUIRED)

function(quenderlin_wayland_protocols target)
  set(out_dir ${CMAKE_BINARY_DIR}/protocols)
  file(MAKE_DIRECTORY ${out_dir})
  set(generated)
  foreach(name virtual-keyboard-unstable-v1 wlr-data-control-unstable-v1 wlr-foreign-toplevel-management-unstable-v1)
    set(xml ${CMAKE_SOURCE_DIR}/protocols/${name}.xml)
    add_custom_command(
      OUTPUT ${out_dir}/${name}-client.h ${out_dir}/${name}-code.inc
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out_dir}/${name}-client.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out_dir}/${name}-code.inc
      DEPENDS ${xml} VERBATIM)
    file(CONFIGURE OUTPUT ${out_dir}/${name}-code.cpp CONTENT
      "#include \"${name}-client.h\"\nextern \"C\" {\n#include \"${name}-code.inc\"\n}\n")
    set_source_files_properties(${out_dir}/${name}-code.cpp PROPERTIES
      OBJECT_DEPENDS "${out_dir}/${name}-client.h;${out_dir}/${name}-code.inc" COMPILE_OPTIONS "-w")
    list(APPEND generated ${out_dir}/${name}-client.h ${out_dir}/${name}-code.cpp)
  endforeach()
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT PkgConfig::GIO)
endfunction()
