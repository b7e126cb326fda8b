# The app's folder: the two programs with their resources beside them. The build tree's app/ folder
# and an installed copy (PREFIX/lib/vantle, with PREFIX/bin/vantle-desktop linking to it) share the
# same layout, so the host finds its sounds and its helper next to its own executable in both.
set(VANTLE_APP_DIR ${CMAKE_BINARY_DIR}/app)
set(VANTLE_INSTALL_APP_DIR lib/vantle)
set(VANTLE_SOUNDS ${CMAKE_SOURCE_DIR}/sounds/bell.wav ${CMAKE_SOURCE_DIR}/sounds/break.wav)

set(_vantle_sound_copies)
foreach(_sound ${VANTLE_SOUNDS})
  get_filename_component(_name ${_sound} NAME)
  add_custom_command(
    OUTPUT ${VANTLE_APP_DIR}/sounds/${_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTLE_APP_DIR}/sounds
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_sound} ${VANTLE_APP_DIR}/sounds/${_name}
    DEPENDS ${_sound}
    COMMENT "Copying sounds/${_name} into the app folder")
  list(APPEND _vantle_sound_copies ${VANTLE_APP_DIR}/sounds/${_name})
endforeach()
add_custom_target(vantle_app_resources ALL DEPENDS ${_vantle_sound_copies})
if(EXISTS ${CMAKE_SOURCE_DIR}/icons)
  add_custom_command(TARGET vantle_app_resources POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/icons ${VANTLE_APP_DIR}/icons)
endif()

# `make install` (cmake --install BUILD --prefix PREFIX): the same folder under PREFIX/lib/vantle.
foreach(_program vantle-desktop vantle-apple)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${VANTLE_INSTALL_APP_DIR})
  endif()
endforeach()
if(TARGET EGL_nogl)
  install(TARGETS EGL_nogl LIBRARY DESTINATION ${VANTLE_INSTALL_APP_DIR})
endif()
# The speech synthesizer's stand-ins for WebKit's processes (cmake/FliteStandins.cmake), in their folder.
get_property(_vantle_flite_standins GLOBAL PROPERTY VANTLE_FLITE_STANDIN_FILES)
foreach(_file ${_vantle_flite_standins})
  install(FILES ${CMAKE_BINARY_DIR}/app/flite-standins/${_file} DESTINATION ${VANTLE_INSTALL_APP_DIR}/flite-standins)
endforeach()
# The installed programs carry no debug information: the folder is what an update downloads. The debug
# information goes to BUILD/debug/<program>.debug instead, which the installed program names through a
# debug link (gdb: `set debug-file-directory` or `symbol-file`).
foreach(_program vantle-desktop vantle-apple EGL_nogl)
  if(TARGET ${_program})
    set(_file ${_program})
    if(_program STREQUAL "EGL_nogl")
      set(_file libEGL_nogl.so)
    endif()
    install(CODE "
      set(_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VANTLE_INSTALL_APP_DIR}/${_file}\")
      set(_debug \"${CMAKE_BINARY_DIR}/debug/${_program}.debug\")
      file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/debug\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${_installed}\" \"\${_debug}\" RESULT_VARIABLE _kept)
      if(NOT _kept EQUAL 0)
        message(FATAL_ERROR \"Could not keep the debug information of ${_program}\")
      endif()
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded \"--add-gnu-debuglink=\${_debug}\" \"\${_installed}\"
                      RESULT_VARIABLE _stripped)
      if(NOT _stripped EQUAL 0)
        message(FATAL_ERROR \"Could not strip ${_program}\")
      endif()
      message(STATUS \"Stripped: \${_installed} (debug information in \${_debug})\")
    ")
  endif()
endforeach()
install(FILES ${VANTLE_SOUNDS} DESTINATION ${VANTLE_INSTALL_APP_DIR}/sounds)
if(EXISTS ${CMAKE_SOURCE_DIR}/icons)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/icons/ DESTINATION ${VANTLE_INSTALL_APP_DIR}/icons)
endif()
if(TARGET vantle-desktop)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK ../${VANTLE_INSTALL_APP_DIR}/vantle-desktop \"\${_bin}/vantle-desktop\" SYMBOLIC)
    message(STATUS \"Linking: \${_bin}/vantle-desktop\")
  ")
endif()

# The layout of both copies, checked by ctest once everything is built.
if(TARGET vantle-desktop AND TARGET vantle-apple)
  add_test(NAME app_folder_layout
           COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSCRATCH=${CMAKE_BINARY_DIR}/app-folder-check
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckAppFolder.cmake)
endif()
