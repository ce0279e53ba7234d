# Qt's DLLs and plugins beside the Windows program, where Qt looks for them: the program links
# Qt dynamically, so that a user can replace Qt's libraries (LGPL).
function(quenderlin_deploy_qt target)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
  endif()
  get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
  get_filename_component(qt_prefix ${qt_bin} DIRECTORY)
  set(out $<TARGET_FILE_DIR:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/platforms ${out}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_prefix}/plugins/platforms/qwindows.dll ${out}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_prefix}/plugins/styles/qwindowsvistastyle.dll ${out}/styles
    VERBATIM)
endfunction()
