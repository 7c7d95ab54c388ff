# The video export stands on FFmpeg's libraries (H.264 through libx264, AAC, MP4/Matroska) and
# libsndfile for the music alone. FFmpeg is linked only into the export module
# (libprismar_export.so, export/module/), which the program opens by its full path when it
# exports: beside the program in the build tree, in the install's library folder.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
if(NOT SNDFILE_FOUND)
  message(FATAL_ERROR "The audio export needs libsndfile: apt-get install libsndfile1-dev")
endif()
target_link_libraries(prismar_core PUBLIC PkgConfig::SNDFILE)
add_library(prismar_export MODULE ${CMAKE_SOURCE_DIR}/src/export/module/encoder.cpp
  ${CMAKE_SOURCE_DIR}/src/export/module/host.cpp)
target_include_directories(prismar_export PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(prismar_export PRIVATE PkgConfig::LIBAV)
set_target_properties(prismar_export PROPERTIES PREFIX "lib"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The module keeps FFmpeg's threads' code: never unmapped while one could run.
target_link_options(prismar_export PRIVATE -Wl,-z,nodelete)
# clang's sanitizer runtimes live in the program, so a sanitized module leaves them unresolved.
if(NOT PRISMAR_SANITIZE AND NOT PRISMAR_TSAN)
  target_link_options(prismar_export PRIVATE -Wl,--no-undefined)
endif()
install(TARGETS prismar_export LIBRARY DESTINATION ${PRISMAR_INSTALL_LIB_DIR})
# PNG frames are deflated with libdeflate (whole buffers, several times zlib's speed).
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(prismar_core PUBLIC PkgConfig::LIBDEFLATE)
