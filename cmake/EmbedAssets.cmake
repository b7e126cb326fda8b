# Compresses every file of the built web UI into a generated C++ table compiled into a target.
#
#   vantle_embed_assets(TARGET vantle_app DIST ${VANTLE_UI_DIST} FUNCTION vantle::app::embedded_assets)
#
# The generated source (and the compressed blobs it pulls in) live in the build tree only. The file
# list is re-read on every build, so a new page build is picked up without reconfiguring by hand.
function(vantle_embed_assets)
  cmake_parse_arguments(EA "" "TARGET;DIST;FUNCTION" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets)
  set(files)
  if(IS_DIRECTORY ${EA_DIST})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${EA_DIST}/*)
  else()
    message(WARNING "No built web UI at ${EA_DIST}: the host will embed an empty page table (run `make ui`).")
  endif()
  list(SORT files)
  # A manifest of the file list, so removing a file re-runs the generator too.
  string(JOIN "\n" listing ${files})
  file(CONFIGURE OUTPUT ${out}/manifest.txt CONTENT "${listing}\n")
  add_custom_command(
    OUTPUT ${out}/embedded_assets.cpp
    COMMAND vantle_embed_assets ${EA_DIST} ${out} ${EA_FUNCTION}
    DEPENDS vantle_embed_assets ${out}/manifest.txt ${files}
    COMMENT "Compressing the web UI into the host"
    VERBATIM)
  target_sources(${EA_TARGET} PRIVATE ${out}/embedded_assets.cpp)
endfunction()
