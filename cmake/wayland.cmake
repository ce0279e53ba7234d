# Client code for the Wayland protocols kept in protocols/, made by wayland-scanner at build time.
# quenderlin_wayland_protocols(target) adds the generated sources and their include folder.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)  # the RemoteDesktop portal over GDBus
pkg_get_variable(WAYLAND_SCANNER_FROM_PKG wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS ${WAYLAND_SCANNER_FROM_PKG} REQUIRED)

function(quenderlin_wayland_protocols target)
  set(out_dir ${CMAKE_BINARY_DIR}/protocols)
  file(MAKE_DIRECTORY ${out_dir})
  set(generated)
  foreach(name virtual-keyboard-unstable-v1 wlr-data-control-unstable-v1)
    set(xml ${CMAKE_SOURCE_DIR}/protocols/${name}.xml)
    add_custom_command(
      OUTPUT ${out_dir}/${name}-client.h ${out_dir}/${name}.c
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out_dir}/${name}-client.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out_dir}/${name}.c
      DEPENDS ${xml} VERBATIM)
    list(APPEND generated ${out_dir}/${name}-client.h ${out_dir}/${name}.c)
  endforeach()
  target_sources(${target} PRIVATE ${generated})
  set_source_files_properties(${generated} PROPERTIES LANGUAGE C)
  target_include_directories(${target} PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT PkgConfig::GIO)
endfunction()
