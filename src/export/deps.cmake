# The video export stands on FFmpeg's libraries (H.264 through libx264, AAC, MP4/Matroska) and
# libsndfile for the music alone.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
if(NOT SNDFILE_FOUND)
  message(FATAL_ERROR "The audio export needs libsndfile: apt-get install libsndfile1-dev")
endif()
target_link_libraries(prismar_core PUBLIC PkgConfig::LIBAV PkgConfig::SNDFILE)
# PNG frames are deflated with libdeflate (whole buffers, several times zlib's speed).
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(prismar_core PUBLIC PkgConfig::LIBDEFLATE)
