# Qt's DLLs and the plugins that it loads beside the Windows program, where Qt looks for them: the
# program links Qt dynamically, so that a user can replace Qt's libraries (LGPL). The copies are
# stripped of their symbols (a third of their size).
function(quenderlin_deploy_qt target)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
  endif()
  get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
  get_filename_component(qt_prefix ${qt_bin} DIRECTORY)
  set(out $<TARGET_FILE_DIR:${target}>)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/platforms ${out}/styles)
  foreach(file IN ITEMS bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll plugins/platforms/qwindows.dll
                        plugins/styles/qwindowsvistastyle.dll)
    string(REGEX REPLACE "^(bin|plugins)/?" "" place ${file})
    list(APPEND commands COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${out}/${place} ${qt_prefix}/${file})
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
endfunction()
