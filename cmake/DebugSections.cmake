# Whether linked programs keep their debug sections packed with zstd.
#
# Every test program links most of the app, so its debug sections come to over 100 MB; packed, a
# build tree takes a fifth of the disk, and gdb and objcopy read them as they are. Sanitizer and fuzz
# builds leave them unpacked: their reports name source lines through llvm-symbolizer, and Debian's
# cannot read zstd-packed sections (the report would show "??:0" for every frame).
#
# Include after VANTLE_FUZZ is defined; sets VANTLE_PACKS_DEBUG.
include(CheckLinkerFlag)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _vantle_config)
set(_vantle_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_${_vantle_config}} \
${CMAKE_CXX_FLAGS_${_vantle_config}} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}")
if(VANTLE_FUZZ OR _vantle_flags MATCHES "-fsanitize=")
  set(VANTLE_PACKS_DEBUG OFF)
  message(STATUS "Sanitizer or fuzz build: debug sections stay unpacked, for llvm-symbolizer")
else()
  check_linker_flag(CXX "-Wl,--compress-debug-sections=zstd" VANTLE_LINK_PACKS_DEBUG)
  set(VANTLE_PACKS_DEBUG ${VANTLE_LINK_PACKS_DEBUG})
endif()
if(VANTLE_PACKS_DEBUG)
  add_link_options("-Wl,--compress-debug-sections=zstd")
endif()
