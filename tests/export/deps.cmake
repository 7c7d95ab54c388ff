# The export tests read the written videos back with libavformat/libavcodec (the H.264 and AAC
# decoders) and turn decoded pictures into RGB with libswscale; whole-program runs need prismar.
pkg_check_modules(EXPORT_TEST_LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_link_libraries(test_${suite} PRIVATE PkgConfig::EXPORT_TEST_LIBAV)
add_dependencies(test_${suite} prismar)
